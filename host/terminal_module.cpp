// The terminal host as a module of its own, loaded by the program only when
// the terminal is chosen, so that a run without it loads none of ncursesw's
// libraries.
#include "host/terminal.h"

extern "C" __attribute__((visibility("default"))) host::Host* kavotia_open_terminal_host(std::string* error) {
    return host::open_terminal_host(*error).release();
}
