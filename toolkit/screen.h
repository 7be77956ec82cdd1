// The text grid over the one 640x200 image: 80 columns by last_row + 1 rows
// of 8x8 cells, a text cursor, and text written at the cursor.
#pragma once

#include <cstdint>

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
// Puts the picture on the glass now and lets about n ticks of real time
// pass, without counting as one of the game's waits (the pace of an
// animation; the headless host does not wait at all).
void scr_pace(int n);
