// The kavotia program. The window and the terminal are modules, loaded
// only when the run chooses one: kavotia-window.so and kavotia-terminal.so
// beside the program (the build folder) or in ../lib/kavotia (installed).
#include <string>

#include "app/outputs.h"
#include "app/run.h"

#if defined(KAVOTIA_HAVE_WINDOW) || defined(KAVOTIA_HAVE_TERMINAL) || defined(KAVOTIA_HAVE_NETWORK)
#include "host/module_host.h"
#endif
#ifdef KAVOTIA_HAVE_NETWORK
#include "host/network.h"
#endif

namespace {

#ifdef KAVOTIA_HAVE_WINDOW
// Gives the program its ways to open the window, the terminal and the network, each compiled in
// only when the build has it. main stores these functions in host_openers without calling them, so
// a module is loaded only once kavotia_main's run asks for it. The palette and scaling pointers
// passed here point into the strings of opts, which must outlive their use.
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
    // Starts zeroed, so the fields that only the window sets stay zero or null.
    host_module_options options{};
    options.size = sizeof options;
    options.text_only = opts.display == "text";
    return host::open_module_host("kavotia-terminal.so", options, error);
}
#endif

#ifdef KAVOTIA_HAVE_NETWORK
// The network module's table, loaded the first time a game joins.
const network_module* load_network(std::string& error) {
    // Both are static: the pointer returned stays valid for the rest of the run, and the lambda
    // below can fill the table without a capture.
    static network_module table{};
    static bool loaded = false;
    // Only a success is remembered; after a failure the next call tries the module again.
    if (loaded) return &table;
    loaded = host::fill_from_module("kavotia-network.so", KAVOTIA_NETWORK_MODULE_ENTRY, error,
                                    [](void* entry, std::string& why) {
                                        // Cleared on each try, so nothing from an earlier failed
                                        // one is left in the table.
                                        table = network_module{};
                                        table.size = sizeof table;
                                        if (reinterpret_cast<network_module_entry>(entry)(&table) == 0 &&
                                            table.version == KAVOTIA_NETWORK_MODULE_VERSION)
                                            return true;
                                        // The version shown is the one the module wrote, or 0 if
                                        // its entry wrote none.
                                        why = "not a module of this kavotia (version " +
                                              std::to_string(table.version) + ")";
                                        return false;
                                    });
    return loaded ? &table : nullptr;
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
#ifdef KAVOTIA_HAVE_NETWORK
    hosts.network = load_network;
#endif
    return kavotia_main(argc, argv, hosts);
}
