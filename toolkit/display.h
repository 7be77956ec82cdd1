// The display the toolkit draws on: the image and the text cursor, as the
// PC's video memory and CRT controller held them.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/text_grid.h"
#include "toolkit/gfx.h"

struct Display {
    uint8_t image[IMAGE_BYTES];
    int cursor_col;
    int cursor_row;
    bool cursor_visible;
    // The text cells where a pixel may be lit. Whatever
    // draws into the image marks the cells it touches; only what leaves a
    // cell blank for certain (a blank glyph, a clear) unmarks it. A cell
    // left unmarked is blank, so blanks written over it change nothing.
    // A cell that holds exactly the glyph of codes[row][col] is marked
    // CELL_GLYPH, so the same glyph written again changes nothing either.
    uint8_t inked[TEXT_ROWS][TEXT_COLUMNS];
    uint8_t codes[TEXT_ROWS][TEXT_COLUMNS];
};

// The marks of inked: blank for certain, lit perhaps, or a known glyph.
constexpr uint8_t CELL_BLANK = 0;
constexpr uint8_t CELL_INKED = 1;
constexpr uint8_t CELL_GLYPH = 2;

extern Display display;

// Marks cells first..last of a text row as possibly lit.
inline void display_ink(int row, int first, int last) {
    std::memset(&display.inked[row][first], CELL_INKED, static_cast<size_t>(last - first + 1));
}
