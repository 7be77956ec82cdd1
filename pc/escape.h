// Outside text (a path, an argument, the bytes of a file) as a message may
// show it on a terminal.
#pragma once

#include <string>
#include <string_view>

// The text with its control bytes (C0, DEL, the C1 controls in UTF-8) and
// every byte that is no part of a whole UTF-8 character written as \xNN,
// so that nothing a file or an argument holds can act on the terminal.
std::string escaped(std::string_view text);
