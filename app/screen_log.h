// The screen log: the text the image shows, as a person would read it.
#pragma once

#include <cstdint>
#include <string>

#include "pc/image.h"
#include "pc/text_grid.h"

namespace app {

// What the last screen read showed, row by row: the pixels of each row and
// the line they read as. A row whose pixels are the same as then is not
// read again.
struct screen_memo {
    bool known[TEXT_ROWS] = {};
    uint8_t pixels[TEXT_ROWS][2][IMAGE_ROW_BYTES * CELL_PIXELS / 2];  // each bank's half of the row
    std::string lines[TEXT_ROWS];
};

// Every row of the image's text grid, one line each, the cells read back
// through the font ('#' for a cell that shows no character, code page 437
// as UTF-8), the blanks at a line's end left off. With inked (the cells
// where a pixel may be lit), the cells left out of it are read as blanks
// without looking at their pixels; with memo, rows that have not changed
// since the screen before are taken from it, and it is brought up to date.
std::string screen_text(const uint8_t* image, const uint8_t (*inked)[TEXT_COLUMNS] = nullptr,
                        screen_memo* memo = nullptr);

}  // namespace app
