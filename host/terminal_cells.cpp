// The cells of the image as characters on a terminal.
#include "host/terminal_cells.h"

#include <cwchar>

#include "pc/font.h"

namespace host {

namespace {

// The quadrants by their lit quarters: top left 1, top right 2, bottom
// left 4, bottom right 8.
constexpr char32_t QUADRANTS[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// Their look-alikes where the terminal has nothing but ASCII, a small
// set that draws a picture as one hand would: a quarter as a dot or a
// tick, a half as a bar, a rule or a quote, a diagonal as a slash, three
// quarters and more as a full "#".
constexpr char ASCII_QUADRANTS[17] = " ''\".|/#.\\|#_###";

int quadrant_bits(const uint8_t rows[8]) {
    int bits = 0;
    for (int q = 0; q < 4; ++q) {
        const int first_row = q < 2 ? 0 : 4;
        const uint8_t mask = (q & 1) ? 0x0F : 0xF0;
        int lit = 0;
        for (int r = first_row; r < first_row + 4; ++r) lit += __builtin_popcount(rows[r] & mask);
        if (lit >= 8) bits |= 1 << q;
    }
    return bits;
}

}  // namespace

char32_t quadrant_char(const uint8_t rows[8]) { return QUADRANTS[quadrant_bits(rows)]; }

glyph_table::glyph_table(bool unicode) : unicode_(unicode) {
    auto shown = [unicode](char32_t ch) { return unicode ? wcwidth(static_cast<wchar_t>(ch)) == 1 : ch < 128; };
    // What the screen log reads a cell as, the terminal shows: same glyph,
    // same character, whatever the terminal's width tables say.
    for (int code = 0; code < 256; ++code) {
        if (!is_log_code(code)) continue;
        const int read_as = match_glyph(FONT_8X8[code]);
        if (read_as < 0) continue;
        const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(read_as));
        if (unicode || ch < 128) chars_.emplace(glyph_key(FONT_8X8[code]), ch);
    }
    // The rest of the font, where a glyph is its own.
    auto add_extra = [&](int code) {
        const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(code));
        if (shown(ch)) chars_.emplace(glyph_key(FONT_8X8[code]), ch);
    };
    for (int code = 176; code <= 223; ++code) add_extra(code);
    for (int code = 1; code <= 31; ++code) add_extra(code);
    add_extra(127);
}

cell_look glyph_table::look(const uint8_t rows[8]) const {
    const uint64_t key = glyph_key(rows);
    if (auto it = chars_.find(key); it != chars_.end()) return {it->second, false};
    if (auto it = chars_.find(~key); it != chars_.end()) return {it->second, true};
    const int bits = quadrant_bits(rows);
    return {unicode_ ? QUADRANTS[bits] : static_cast<char32_t>(ASCII_QUADRANTS[bits]), false};
}

}  // namespace host
