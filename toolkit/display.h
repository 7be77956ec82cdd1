// The display the toolkit draws on: the image and the text cursor, as the
// PC's video memory and CRT controller held them.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/text_grid.h"
#include "toolkit/state.h"
#include "toolkit/gfx.h"
#include "toolkit/screen.h"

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
    // Of each row, the columns ink_start up to (not including) ink_end
    // hold every marked cell; none are marked when they are equal, as in
    // a new display. So blanks written outside them look at nothing.
    int16_t ink_start[TEXT_ROWS];
    int16_t ink_end[TEXT_ROWS];
    // Of each row, a number that changes whenever its pixels or its marks
    // may have changed (0: as a new display has it). One that reads the
    // row can tell by it that the row is as it was then.
    uint64_t row_stamp[TEXT_ROWS];
};

// The marks of inked (CELL_BLANK, CELL_INKED, CELL_GLYPH) are those of
// toolkit/screen.h.

extern constinit GAME_STATE Display display;

// The last row stamp given out; never reset, so that a stamp is never given
// twice, even across displays.
extern constinit GAME_STATE uint64_t display_stamps;

// Rows first..last may have changed.
inline void display_touch(int first, int last) {
    for (int row = first; row <= last; ++row) display.row_stamp[row] = ++display_stamps;
}

// Cells first..last of a text row take marks: the row's marked columns
// reach over them.
inline void display_widen_ink(int row, int first, int last) {
    int16_t& start = display.ink_start[row];
    int16_t& end = display.ink_end[row];
    if (start >= end) {
        start = static_cast<int16_t>(first);
        end = static_cast<int16_t>(last + 1);
        return;
    }
    if (first < start) start = static_cast<int16_t>(first);
    if (last >= end) end = static_cast<int16_t>(last + 1);
}

// Cells first..last of a text row are now unmarked: the row's marked
// columns shrink where these were at either end of them.
inline void display_narrow_ink(int row, int first, int last) {
    int16_t& start = display.ink_start[row];
    int16_t& end = display.ink_end[row];
    const int16_t was_start = start, was_end = end;
    if (first <= was_start && last >= was_start) start = static_cast<int16_t>(last + 1);
    if (first < was_end && last + 1 >= was_end) end = static_cast<int16_t>(first);
    if (start >= end) start = end = 0;
}

// Rows first..last with no cell marked.
inline void display_unink_rows(int first, int last) {
    if (first > last) return;
    display_touch(first, last);
    const size_t rows = static_cast<size_t>(last - first + 1);
    std::memset(display.inked[first], CELL_BLANK, sizeof display.inked[0] * rows);
    std::memset(&display.ink_start[first], 0, sizeof display.ink_start[0] * rows);
    std::memset(&display.ink_end[first], 0, sizeof display.ink_end[0] * rows);
}

// Marks cells first..last of a text row as possibly lit.
inline void display_ink(int row, int first, int last) {
    std::memset(&display.inked[row][first], CELL_INKED, static_cast<size_t>(last - first + 1));
    display_widen_ink(row, first, last);
    display_touch(row, row);
}
