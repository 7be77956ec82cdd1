// The window host as a module of its own, loaded by the program only when
// a window is chosen, so that a run without one loads none of SDL2's
// libraries.
#include "host/window.h"

extern "C" __attribute__((visibility("default"))) host::Host* kavotia_open_window_host(
    const host::window_options* opts, std::string* error) {
    return host::open_window_host(*opts, *error).release();
}
