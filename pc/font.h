// The character generator: the 8x8 glyphs of all 256 codes, top row first,
// leftmost pixel in the top bit (code page 437's repertoire).
#pragma once

#include <cstdint>
#include <string>

extern const uint8_t FONT_8X8[256][8];

// The 8 pixel rows of text cell (col, row) of the image.
void cell_rows(const uint8_t* image, int col, int row, uint8_t rows[8]);

// A cell's 64 pixels as one number, row 0 in the top byte.
uint64_t glyph_key(const uint8_t rows[8]);

// The codes a cell may read as in the screen log: 32..126, 128..175 and
// 224..254.
bool is_log_code(int code);

// The code that a cell's 8 pixel rows show: the lowest of the codes 32..126,
// 128..175 and 224..254 whose glyph matches exactly, or -1.
int match_glyph(const uint8_t rows[8]);

// What match_glyph gives for the glyph of a code: the code itself, a lower
// code with the same glyph, or -1.
int match_code_glyph(uint8_t code);

// The Unicode code point of a code page 437 character.
char32_t cp437_to_unicode(uint8_t code);

// Appends the UTF-8 form of a code point.
void append_utf8(char32_t code_point, std::string& out);
