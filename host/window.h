// The window host: the image in an SDL2 window, keys from the keyboard.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/options.h"

namespace host {

// Opens the window, or returns nullptr when no graphical display can be had
// (the reason in error).
std::unique_ptr<Host> open_window_host(const options& opts, std::string& error);

}  // namespace host
