// The kavotia program. The window and the terminal are modules, loaded
// only when the run chooses one: kavotia-window.so and kavotia-terminal.so
// beside the program (the build folder) or in ../lib/kavotia (installed).
#include <string>

#include "app/outputs.h"
#include "app/run.h"

#if defined(KAVOTIA_HAVE_WINDOW) || defined(KAVOTIA_HAVE_TERMINAL)
#include "host/module_host.h"
#endif

namespace {

#ifdef KAVOTIA_HAVE_WINDOW
std::unique_ptr<host::Host> open_window(const app::options& opts, std::string& error) {
    const host_module_options options{sizeof(host_module_options),
                                      opts.fullscreen,
                                      opts.palette.c_str(),
                                      opts.width,
                                      opts.height,
                                      opts.scaling.c_str(),
                                      0};
    return host::open_module_host("kavotia-window.so", options, error);
}
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
std::unique_ptr<host::Host> open_terminal(const app::options& opts, std::string& error) {
    host_module_options options{};
    options.size = sizeof options;
    options.text_only = opts.display == "text";
    return host::open_module_host("kavotia-terminal.so", options, error);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    app::hold_standard_streams();
    app::host_openers hosts;
#ifdef KAVOTIA_HAVE_WINDOW
    hosts.window = open_window;
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
    hosts.terminal = open_terminal;
#endif
    return kavotia_main(argc, argv, hosts);
}
