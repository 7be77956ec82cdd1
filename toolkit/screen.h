// The text grid over the one 640x200 image: 80 columns by last_row + 1 rows
// of 8x8 cells, a text cursor, and text written at the cursor.
#pragma once

#include <cstdint>

#include "pc/text_grid.h"

// Blanks text rows 0..n across all 80 columns (text and graphics alike);
// the cursor does not move.
void scr_clear_rows(int n);
// The last text row (24 on the 200-line screen).
uint8_t scr_last_row();
void scr_cursor_on();
void scr_cursor_off();
// Moves the cursor; the low 8 bits of each coordinate are used.
void scr_goto(int col, int row);
// Writes the characters of s at the cursor exactly as they are: a line
// feed goes one row down and keeps the column.
void scr_puts(const char* s);
void scr_puts_at(int col, int row, const char* s);
// Writes n blanks at the cursor, exactly as scr_puts of n blanks would
// (over cells known to be blank, at no cost).
void scr_blanks(int n);
// The console stream: formatted text written at the cursor a character at
// a time, each "\n" sent as carriage return and line feed.
void scr_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the picture now and lets about n ticks of real time
// pass, without counting as one of the game's waits (the pace of an
// animation; the headless host does not wait at all).
void scr_pace(int n);

// The display read back, by one that shows or keeps it (the screen log,
// the screenshot, a tool). The image: IMAGE_BYTES, as pc/image.h lays
// them out.
const uint8_t* scr_image();

// The text cursor as the display holds it: its cell, and whether it shows.
struct ScrCursor {
    int col;
    int row;
    bool visible;
};
ScrCursor scr_cursor();

// The marks of the text cells: blank for certain, lit perhaps, or a known
// glyph. Whatever draws into the image marks the cells it touches; only
// what leaves a cell blank for certain (a blank glyph, a clear) unmarks it.
constexpr uint8_t CELL_BLANK = 0;
constexpr uint8_t CELL_INKED = 1;
constexpr uint8_t CELL_GLYPH = 2;

// Every text cell's mark, row by row.
using ScrMarks = const uint8_t (*)[TEXT_COLUMNS];
ScrMarks scr_marks();

// One text row as the display holds it.
struct ScrRow {
    const uint8_t* marks;  // of each cell
    const uint8_t* codes;  // of a CELL_GLYPH cell, the code of its glyph
    int ink_start;         // the columns ink_start up to ink_end hold every
    int ink_end;           // marked cell; none are marked when they are equal
    // Changes whenever the row's pixels or marks may have changed (0: as a
    // new display has it), so one that read the row can tell it is as it was.
    uint64_t stamp;
};
ScrRow scr_row(int row);
