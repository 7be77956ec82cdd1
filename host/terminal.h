// The terminal host: the screen drawn with ncursesw, keys from the terminal.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

// Takes over the terminal, or returns nullptr when standard input and
// output are not one terminal (the reason in error).
std::unique_ptr<Host> open_terminal_host(std::string& error);

}  // namespace host
