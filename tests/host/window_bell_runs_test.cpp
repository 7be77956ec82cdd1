// The window's bell rung again and again, heard through SDL's disk audio
// driver (the samples it would play, in a file): a run of bells is one
// tone, never louder than one bell, and bells at once no longer than one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/window_bell.h"
#include "support/game_run.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr size_t BELL_SAMPLES = 22050 / 5;  // a fifth of a second at the bell's rate
constexpr size_t HALF_WAVE = 22050 / (2 * 896);

// SDL's audio going to a file of the test's, for the life of the object.
class disk_audio {
public:
    explicit disk_audio(const std::string& file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~disk_audio() {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    disk_audio(const disk_audio&) = delete;
    disk_audio& operator=(const disk_audio&) = delete;
};

std::vector<int16_t> samples_of(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

// Each stretch of sound between silences, as its first sample and its end.
std::vector<std::pair<size_t, size_t>> sounds_in(const std::vector<int16_t>& samples) {
    std::vector<std::pair<size_t, size_t>> sounds;
    for (size_t i = 0; i < samples.size();) {
        if (samples[i] == 0) {
            ++i;
            continue;
        }
        const size_t first = i;
        while (i < samples.size() && samples[i] != 0) ++i;
        sounds.emplace_back(first, i);
    }
    return sounds;
}

// What is wrong with a stretch of sound as the bell's one tone: the square
// wave at full level and never beyond, every half-wave as long as the
// others but the last, which the tone's end may cut. "" when nothing is.
std::string tone_fault(const std::vector<int16_t>& samples, size_t first, size_t end) {
    size_t run = 0;
    for (size_t i = first; i < end; ++i) {
        if (samples[i] != 3000 && samples[i] != -3000)
            return "sample " + std::to_string(i - first) + " is " + std::to_string(samples[i]);
        ++run;
        const bool turns = i + 1 == end || samples[i + 1] != samples[i];
        if (!turns) continue;
        if (run != HALF_WAVE && i + 1 != end)
            return "a half-wave of " + std::to_string(run) + " samples at sample " + std::to_string(i - first);
        run = 0;
    }
    return "";
}

// Rings the bell at the given times (from now), then waits for the tone
// to end and closes the device; returns the samples, or nothing when
// there is no sound to be had. The times it rang at come back in rung.
std::vector<int16_t> ring_at(const std::vector<int>& ms, std::vector<clock_type::time_point>& rung, bool& sound) {
    temp_folder folder;
    const std::string file = folder.path() + "/bell.raw";
    {
        disk_audio audio(file);
        host::bell bell;
        const clock_type::time_point start = clock_type::now();
        sound = true;
        for (int at : ms) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(at));
            rung.push_back(clock_type::now());
            sound = bell.ring() && sound;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        bell.close();
    }
    return samples_of(file);
}

TEST(WindowBellRuns, BellsAtOnceAreOneBell) {
    std::vector<clock_type::time_point> rung;
    bool sound = false;
    const std::vector<int16_t> samples = ring_at({0, 0, 0, 0, 0, 0, 0, 0}, rung, sound);
    if (!sound) GTEST_SKIP() << "no disk audio driver in this SDL";
    const auto sounds = sounds_in(samples);
    ASSERT_EQ(sounds.size(), 1u) << "one tone";
    const auto [first, end] = sounds[0];
    EXPECT_EQ(tone_fault(samples, first, end), "");
    // A bell's length, and at most what the device took while they rang
    // (a buffer or two of 512 samples) besides.
    const auto ringing = std::chrono::duration_cast<std::chrono::microseconds>(rung.back() - rung.front()).count();
    EXPECT_GE(end - first, BELL_SAMPLES);
    EXPECT_LE(end - first, BELL_SAMPLES + 2 * 512 + static_cast<size_t>(ringing) * 22050 / 1000000);
}

TEST(WindowBellRuns, ARunOfBellsIsOneUnbrokenTone) {
    // Ten bells 40 ms apart, as the vote's count rings a name step by step.
    std::vector<int> ms;
    for (int k = 0; k < 10; ++k) ms.push_back(40 * k);
    std::vector<clock_type::time_point> rung;
    bool sound = false;
    const std::vector<int16_t> samples = ring_at(ms, rung, sound);
    if (!sound) GTEST_SKIP() << "no disk audio driver in this SDL";
    const auto sounds = sounds_in(samples);
    ASSERT_FALSE(sounds.empty());
    for (const auto& [first, end] : sounds) {
        EXPECT_EQ(tone_fault(samples, first, end), "") << "the sound from sample " << first;
        EXPECT_GE(end - first, BELL_SAMPLES);
    }
    // A machine too busy to ring within a bell of the one before may leave
    // a silence there; else the run is one tone.
    size_t late = 0;
    for (size_t k = 1; k < rung.size(); ++k) late += rung[k] - rung[k - 1] > std::chrono::milliseconds(150);
    if (late == 0) {
        EXPECT_EQ(sounds.size(), 1u) << "one tone";
    }
}

}  // namespace
