// The frame log: its CRC against zlib's, and every golden frame log read
// against what the game does at each of its waits (the loader's five ticks
// a candidate, message pauses of Wait x 5 + 1 ticks, the count's 81 steps,
// the winner's column flashed in six waits of ten ticks), the headless
// clock moved by exactly those ticks, and its last picture the golden
// screenshot.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/frame_log.h"
#include "host/host.h"
#include "pc/crc32.h"
#include "pc/image.h"
#include "support/game_run.h"

namespace {

uint32_t zlib_crc(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(FrameLogCrc, IsZlibsCrc32) {
    const char* check = "123456789";
    EXPECT_EQ(crc32_of(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(crc32_of(nullptr, 0), 0u);
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7919 >> 3);
    EXPECT_EQ(crc32_of(bytes.data(), bytes.size()), zlib_crc(bytes));
    // Carried on from the bytes before, as zlib's is.
    const uint32_t half = crc32_of(bytes.data(), 1234);
    EXPECT_EQ(crc32_of(bytes.data() + 1234, bytes.size() - 1234, half), zlib_crc(bytes));
}

TEST(FrameLogCrc, TakesTheScanlinesFromTheTopNotTheBanks) {
    struct Case {
        const char* what;
        int x, y;
    } cases[] = {{"top left", 0, 0},
                 {"the second scanline, in the odd bank", 0, 1},
                 {"the last pixel of the last scanline", 639, 199},
                 {"the middle", 321, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image(IMAGE_BYTES, 0);
        image[image_row_offset(c.y) + c.x / 8] = static_cast<uint8_t>(0x80 >> (c.x % 8));
        // Bytes of the banks that no scanline shows count for nothing.
        image[IMAGE_BANK_SHOWN_BYTES] = 0xFF;
        image[IMAGE_BANK_BYTES + IMAGE_BANK_SHOWN_BYTES + 5] = 0xFF;
        std::vector<uint8_t> rows(IMAGE_HEIGHT * IMAGE_ROW_BYTES, 0);
        rows[static_cast<size_t>(c.y) * IMAGE_ROW_BYTES + c.x / 8] = static_cast<uint8_t>(0x80 >> (c.x % 8));
        EXPECT_EQ(app::shown_picture_crc(image.data()), zlib_crc(rows));
    }
}

// One picture after another, each row read again only when its pixels
// changed: the CRC is still that of the whole picture.
TEST(FrameLogCrc, OfPicturesOneAfterAnotherRereadsOnlyTheRowsThatChanged) {
    std::vector<uint8_t> image(IMAGE_BYTES, 0);
    app::picture_crc_memo memo;
    uint32_t seed = 12345;
    auto random = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int step = 0; step < 60; ++step) {
        SCOPED_TRACE(step);
        // A few scanlines scribbled over.
        const int changes = step % 5 == 0 ? 0 : 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < changes; ++k) {
            const int y = static_cast<int>(random() % IMAGE_HEIGHT);
            for (int b = 0; b < IMAGE_ROW_BYTES; b += 1 + static_cast<int>(random() % 9))
                image[image_row_offset(y) + b] = static_cast<uint8_t>(random() >> 16);
        }
        // Now and then a scribble taken back: the row as it was before.
        if (step % 7 == 3) {
            const std::vector<uint8_t> before = image;
            image[image_row_offset(77) + 3] ^= 0x10;
            EXPECT_EQ(memo.crc(image.data()), app::shown_picture_crc(image.data()));
            image = before;
        }
        EXPECT_EQ(memo.crc(image.data()), app::shown_picture_crc(image.data()));
    }
}

TEST(FrameLogLines, SayTheTickTheEventTheTicksThePictureAndTheCursor) {
    const uint32_t crc = 0x0123abcd;
    const host::cursor_state shown{12, 24, true}, hidden{3, 4, false};
    EXPECT_EQ(app::frame_line(7, "wait", 6, &crc, hidden), "7 wait 6 0123abcd -\n");
    EXPECT_EQ(app::frame_line(4294967295u, "key", -1, &crc, shown), "4294967295 key 0123abcd 12,24\n");
    EXPECT_EQ(app::frame_line(0, "bell", -1, nullptr, hidden), "0 bell\n");
}

// ---------------------------------------------------------------------
// The golden frame logs

struct frame {
    uint32_t t = 0;
    std::string what;
    int n = -1;       // the ticks of a wait or a pace
    std::string crc;  // none for a bell
    std::string cursor;
};

// The lines after the first; a line that does not read as one fails.
std::vector<frame> read_frames(const std::string& text) {
    std::vector<frame> frames;
    std::istringstream in(text);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line == "kavotia frame log 1") << line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        frame f;
        std::string t;
        fields >> t >> f.what;
        EXPECT_FALSE(t.empty() || t.find_first_not_of("0123456789") != std::string::npos) << line;
        f.t = static_cast<uint32_t>(std::stoul(t));
        if (f.what == "wait" || f.what == "pace") fields >> f.n;
        if (f.what != "bell") fields >> f.crc >> f.cursor;
        std::string rest;
        fields >> rest;
        const bool known = f.what == "wait" || f.what == "pace" || f.what == "key" || f.what == "char" ||
                           f.what == "bell" || f.what == "end";
        EXPECT_TRUE(known && rest.empty() && !fields.bad()) << line;
        if (f.what != "bell") {
            EXPECT_EQ(f.crc.size(), 8u) << line;
            EXPECT_EQ(f.crc.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
            int col = -1, row = -1;
            EXPECT_TRUE(f.cursor == "-" || (std::sscanf(f.cursor.c_str(), "%d,%d", &col, &row) == 2 && col >= 0 &&
                                            col < 80 && row >= 0 && row < 25))
                << line;
        }
        frames.push_back(f);
    }
    return frames;
}

// The Wait setting the game takes from its options: 1 unless -wN, and 2
// for an N outside 0 to 3.
int wait_setting(const std::vector<std::string>& args) {
    int wait = 1;
    for (const std::string& a : args)
        if (a.size() >= 2 && (a[0] == '-' || a[0] == '/') && (a[1] == 'w' || a[1] == 'W')) {
            const int n = std::atoi(a.c_str() + 2);
            wait = n >= 0 && n <= 3 ? n : 2;
        }
    return wait;
}

class GoldenFrameLogs : public testing::TestWithParam<golden_case> {};

TEST_P(GoldenFrameLogs, ShowTheGamesTimingAndPictures) {
    const golden_case& c = GetParam();
    const std::string base = std::string(FIXTURE_DIR) + "/golden/" + c.name;
    ASSERT_TRUE(std::filesystem::exists(base + ".frames")) << base;
    const std::vector<frame> frames = read_frames(read_file(base + ".frames"));
    const std::string report = read_file(base + ".json");
    ASSERT_FALSE(frames.empty());

    // The run ends once, on its last line, on the picture of its screenshot.
    EXPECT_EQ(frames.back().what, "end");
    for (size_t i = 0; i + 1 < frames.size(); ++i) EXPECT_NE(frames[i].what, "end") << "line " << i + 2;
    EXPECT_EQ(frames.back().crc, png_picture_crc(base + ".png"));

    // The headless clock starts at 0 and moves by the ticks of the waits
    // and paces alone.
    EXPECT_EQ(frames.front().t, 0u);
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const uint32_t moved = frames[i].n > 0 ? static_cast<uint32_t>(frames[i].n) : 0;
        EXPECT_EQ(frames[i + 1].t, frames[i].t + moved) << "line " << i + 3;
    }

    // Every timed wait is the loader's 5 ticks, a message pause's
    // Wait x 5 + 1, or the flash's 10; the loader's come first, one for
    // each candidate, each showing one more name.
    const int pause = wait_setting(c.args) * 5 + 1;
    std::vector<size_t> loader;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].what != "wait") continue;
        const int n = frames[i].n;
        EXPECT_TRUE(n == 5 || n == 10 || n == pause) << "line " << i + 2 << ": a wait of " << n;
        if (n == 5 && pause != 5) loader.push_back(i);
    }
    for (size_t k = 1; k < loader.size(); ++k) {
        // Only the bell of a name being written comes between them.
        for (size_t i = loader[k - 1] + 1; i < loader[k]; ++i)
            EXPECT_EQ(frames[i].what, "bell") << "line " << i + 2 << " among the loader's waits";
        EXPECT_NE(frames[loader[k]].crc, frames[loader[k - 1]].crc) << "each candidate loaded is shown";
    }
    const bool loaded = report.find("\"candidates\": [\n") != std::string::npos &&
                        report.find("\"candidates\": [\n  ]") == std::string::npos;
    if (loaded && !loader.empty()) {
        size_t candidates = 0;
        for (size_t p = report.find("\"is_human\""); p != std::string::npos; p = report.find("\"is_human\"", p + 1))
            ++candidates;
        EXPECT_EQ(loader.size(), candidates);
    }

    // The vote: counted in 81 steps of a tick each, then the winner's
    // column toggled before each of six waits of 10 ticks, so that the
    // count's last picture and the toggled one take turns.
    std::vector<size_t> paces;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].what == "pace") paces.push_back(i);
    const bool voted = report.find("\"winner\": null") == std::string::npos;
    if (!voted) {
        EXPECT_TRUE(paces.empty());
    } else {
        ASSERT_EQ(paces.size(), 81u);
        for (size_t k = 0; k < paces.size(); ++k) {
            // Only the bells of the names the step writes come between.
            if (k > 0) {
                for (size_t i = paces[k - 1] + 1; i < paces[k]; ++i)
                    EXPECT_EQ(frames[i].what, "bell") << "line " << i + 2 << ": the count's steps follow each other";
            }
            EXPECT_EQ(frames[paces[k]].n, 1);
        }
        const size_t flash = paces.back() + 1;
        ASSERT_LE(flash + 7, frames.size());
        const std::string counted = frames[paces.back()].crc;
        const std::string toggled = frames[flash].crc;
        EXPECT_NE(toggled, counted) << "the winner's column flashes";
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(frames[flash + k].what, "wait");
            EXPECT_EQ(frames[flash + k].n, 10);
            EXPECT_EQ(frames[flash + k].crc, k % 2 == 0 ? toggled : counted) << "flash wait " << k + 1;
        }
        EXPECT_NE(frames[flash + 6].crc, counted) << "the winner is named after the flash";
    }

    // A bell rings only where a name holds one.
    bool bell_roster = false;
    for (const std::string& a : c.args) bell_roster = bell_roster || a == "-lbell.dat";
    size_t bells = 0;
    for (const frame& f : frames) bells += f.what == "bell";
    if (bell_roster)
        EXPECT_GT(bells, 0u);
    else
        EXPECT_EQ(bells, 0u);

    // A run out of keys ends asking for one, on the picture it asked on.
    const std::vector<int> status = report_numbers(report, "exit_status");
    ASSERT_EQ(status.size(), 1u);
    if (status[0] == host::NO_MORE_KEYS) {
        ASSERT_GE(frames.size(), 2u);
        const frame& asked = frames[frames.size() - 2];
        EXPECT_TRUE(asked.what == "key" || asked.what == "char") << asked.what;
        EXPECT_EQ(asked.crc, frames.back().crc);
        EXPECT_EQ(asked.cursor, frames.back().cursor);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenFrameLogs, testing::ValuesIn(golden_cases()),
                         [](const testing::TestParamInfo<golden_case>& info) { return info.param.name; });

}  // namespace
