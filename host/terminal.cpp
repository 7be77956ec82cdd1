// Placeholder until the ncursesw terminal host lands.
#include "host/terminal.h"

namespace host {

std::unique_ptr<Host> open_terminal_host(const options&, std::string& error) {
    error = "the terminal is not built yet";
    return nullptr;
}

}  // namespace host
