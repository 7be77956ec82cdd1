// The screen log: the text the image shows, as a person would read it.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// Every row of the image's text grid, one line each, the cells read back
// through the font ('#' for a cell that shows no character, code page 437
// as UTF-8), the blanks at a line's end left off.
std::string screen_text(const uint8_t* image);

}  // namespace app
