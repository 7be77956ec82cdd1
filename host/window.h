// The window host: the image in an SDL2 window, keys from the keyboard.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

struct window_options {
    bool fullscreen = false;        // open full screen
    std::string palette = "white";  // the palette: white, green, amber or paper
    int width = 0, height = 0;      // the inner size to open at; 0: as the desktop allows
    std::string scaling = "fit";    // how the picture fills it: fit, whole or stretch
};

// Opens the window, or returns nullptr when no graphical display can be had
// (the reason in error).
std::unique_ptr<Host> open_window_host(const window_options& opts, std::string& error);

}  // namespace host
