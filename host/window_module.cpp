// The window host as a module of its own, loaded by the program only when
// a window is chosen, so that a run without one loads none of SDL2's
// libraries. Its one entry fills the seam's table (host/module.h).
#include "host/module_entry.h"
#include "host/window.h"

namespace {

std::unique_ptr<host::Host> open_window(const host_module_options& options, std::string& error) {
    using host::given;
    host::window_options opts;
    if (given(options, &host_module_options::fullscreen)) opts.fullscreen = options.fullscreen != 0;
    if (given(options, &host_module_options::palette) && options.palette != nullptr) opts.palette = options.palette;
    if (given(options, &host_module_options::height)) {
        opts.width = options.width;
        opts.height = options.height;
    }
    if (given(options, &host_module_options::scaling) && options.scaling != nullptr) opts.scaling = options.scaling;
    return host::open_window_host(opts, error);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kavotia_host_module(host_module* table) {
    return host::fill_module_table<open_window>(table);
}
