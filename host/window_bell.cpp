// The window's bell: the PC speaker's beep on the default sound device.
#include "host/window_bell.h"

#include <vector>

namespace host {

bool bell::ring() {
    if (mute_) return false;
    if (!device_) {
        audio_ = std::make_unique<sdl_subsystem>(SDL_INIT_AUDIO);
        if (!audio_->ok()) {
            audio_.reset();
            mute_ = true;
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!device_) {
            audio_.reset();
            mute_ = true;
            return false;
        }
    }
    // The PC speaker's bell: about 900 Hz for a fifth of a second. A bell
    // while the tone still sounds is the same tone, lasting a bell's length
    // from now, its wave going on where it was: a run of bells sounds as
    // one tone, as a speaker that is already on only stays on, never
    // louder than one bell.
    const size_t length = RATE / 5;
    const size_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(int16_t);
    if (queued == 0) wave_ = 0;
    if (queued < length) {
        std::vector<int16_t> tone(length - queued);
        const size_t half_wave = RATE / (2 * 896);
        for (int16_t& sample : tone) sample = (wave_++ / half_wave) % 2 ? 3000 : -3000;
        SDL_QueueAudio(device_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(int16_t)));
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void bell::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    audio_.reset();
}

}  // namespace host
