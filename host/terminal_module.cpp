// The terminal host as a module of its own, loaded by the program only when
// the terminal is chosen, so that a run without it loads none of ncursesw's
// libraries. Its one entry fills the seam's table (host/module.h).
#include "host/module_entry.h"
#include "host/terminal.h"

#include <cstddef>

namespace {

std::unique_ptr<host::Host> open_terminal(const host_module_options& options, std::string& error) {
    // A field past what the program gave is not asked for.
    const bool text_only =
        options.size >= offsetof(host_module_options, text_only) + sizeof options.text_only && options.text_only != 0;
    return text_only ? host::open_text_host(error) : host::open_terminal_host(error);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kavotia_host_module(host_module* table) {
    return host::fill_module_table<open_terminal>(table);
}
