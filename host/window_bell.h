// What the window host holds of SDL: a subsystem taken for the life of an
// object, and the bell.
#pragma once

#include <SDL.h>

#include <memory>

namespace host {

// One SDL subsystem, held for the life of the object.
class sdl_subsystem {
public:
    explicit sdl_subsystem(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
    ~sdl_subsystem() {
        if (flags_) SDL_QuitSubSystem(flags_);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    sdl_subsystem(const sdl_subsystem&) = delete;
    sdl_subsystem& operator=(const sdl_subsystem&) = delete;
    bool ok() const { return flags_ != 0; }
    // Left as it is at the process's end, never shut down.
    void abandon() { flags_ = 0; }

private:
    Uint32 flags_;
};

// The bell: a short tone on the default sound device, opened on the first
// beep and closed again once the tone has played. Bells that come while
// it sounds make it last, one tone.
class bell {
public:
    bell() = default;
    ~bell() { close(); }
    bell(const bell&) = delete;
    bell& operator=(const bell&) = delete;

    // Starts the tone; returns false when there is no sound to be had
    // (asked once: a machine without sound stays without).
    bool ring();
    void close();

private:
    static constexpr int RATE = 22050;
    std::unique_ptr<sdl_subsystem> audio_;
    SDL_AudioDeviceID device_ = 0;
    bool mute_ = false;
    size_t wave_ = 0;  // the samples of the tone queued so far
};

}  // namespace host
