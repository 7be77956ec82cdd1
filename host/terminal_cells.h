// How one 8x8 cell of the image looks on a character terminal: the
// character whose glyph it shows, that character in reverse video when the
// cell shows the glyph's inverse, else its pixels as quadrant blocks.
#pragma once

#include <cstdint>
#include <unordered_map>

namespace host {

struct cell_look {
    char32_t ch = U' ';
    bool reverse = false;
    friend bool operator==(const cell_look&, const cell_look&) = default;
};

// The quadrant block character (U+2580..U+259F, or a blank) for a cell:
// each 4x4 quarter lit when at least 8 of its 16 pixels are.
char32_t quadrant_char(const uint8_t rows[8]);

// The glyphs a terminal can show as characters: those the screen log reads
// (match_glyph: the lowest code wins), then the other glyphs of the font
// where they are distinct from every one before (the box drawing and block
// codes 176..223, the symbols 1..31 and 127), when the terminal shows that
// character in one column.
class glyph_table {
public:
    // unicode: the terminal takes UTF-8; else only ASCII can be shown and
    // the rest falls back to plain look-alikes.
    explicit glyph_table(bool unicode);
    cell_look look(const uint8_t rows[8]) const;
    bool unicode() const { return unicode_; }

private:
    bool unicode_;
    std::unordered_map<uint64_t, char32_t> chars_;
};

}  // namespace host
