// Placeholder until the SDL2 window host lands.
#include "host/window.h"

namespace host {

std::unique_ptr<Host> open_window_host(const options&, std::string& error) {
    error = "the window is not built yet";
    return nullptr;
}

}  // namespace host
