// The terminal host: the screen drawn with ncursesw, keys from the terminal.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

// Takes over the terminal, or returns nullptr when standard input and
// output are not one terminal (the reason in error).
std::unique_ptr<Host> open_terminal_host(std::string& error);

// The terminal as lines of plain text (--display=text): nothing drawn, the
// keys read from standard input as the terminal host reads them, whatever
// it is. The run writes the lines.
std::unique_ptr<Host> open_text_host(std::string& error);

}  // namespace host
