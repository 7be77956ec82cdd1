// What SDL does when it starts on a desktop that this game has no use for,
// and that costs most of the window's start: the input method's compose
// table for the desktop's language (the game reads keys, never composed
// text), and a message bus started for the desktop when it has none (SDL
// would ask it only about the input method and the screen saver, and the
// game uses neither).
#pragma once

#include <optional>
#include <string>

namespace host {

// For its lifetime, SDL's start sees the C locale (the input method is
// opened in it; SDL puts the process's own locale back itself) and, where
// no message bus is named, one that is switched off. The environment is
// as it was once it ends.
class sdl_start_settings {
public:
    sdl_start_settings();
    ~sdl_start_settings();
    sdl_start_settings(const sdl_start_settings&) = delete;
    sdl_start_settings& operator=(const sdl_start_settings&) = delete;

private:
    // The variables as they were (none: not set).
    std::optional<std::string> locale_, bus_;
    bool bus_replaced_ = false;
};

}  // namespace host
