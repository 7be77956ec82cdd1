// The kavotia program, with the hosts it was built with.
#include "app/run.h"

#ifdef KAVOTIA_HAVE_WINDOW
#include "host/window.h"
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
#include "host/terminal.h"
#endif

namespace {

#ifdef KAVOTIA_HAVE_WINDOW
std::unique_ptr<host::Host> open_window(const app::options& opts, std::string& error) {
    return host::open_window_host(
        host::window_options{opts.fullscreen, opts.palette, opts.width, opts.height, opts.scaling}, error);
}
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
std::unique_ptr<host::Host> open_terminal(const app::options&, std::string& error) {
    return host::open_terminal_host(error);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    app::host_openers hosts;
#ifdef KAVOTIA_HAVE_WINDOW
    hosts.window = open_window;
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
    hosts.terminal = open_terminal;
#endif
    return kavotia_main(argc, argv, hosts);
}
