// Text at the cursor, drawn into the image cell by cell.
#include "toolkit/screen.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/display.h"
#include "toolkit/format.h"
#include "toolkit/installed_host.h"

#include "pc/font.h"
#include "pc/keys.h"
#include "pc/image.h"
#include "pc/text_grid.h"

constinit GAME_STATE Display display{};
constinit GAME_STATE uint64_t display_stamps = 0;

namespace {

constexpr int COLUMNS = TEXT_COLUMNS;
constexpr int ROWS = TEXT_ROWS;
constexpr int LAST_ROW = TEXT_LAST_ROW;

uint8_t* scanline(int y) { return display.image + image_row_offset(y); }

// Where the 8 scanlines of a text cell start, from the start of its row of
// cells in the image (row x 4 x 80 bytes): even lines in bank 0, odd ones
// in bank 1.
// clang-format off
constexpr int CELL_LINE[CELL_PIXELS] = {
    image_row_offset(0), image_row_offset(1), image_row_offset(2), image_row_offset(3),
    image_row_offset(4), image_row_offset(5), image_row_offset(6), image_row_offset(7)};
// clang-format on

uint8_t* cell_row_start(int row, int col) { return display.image + image_row_offset(row * CELL_PIXELS) + col; }

void draw_glyph(int col, int row, unsigned char code) {
    if (col < 0 || col >= COLUMNS || row < 0 || row > LAST_ROW) return;
    uint8_t* cell = cell_row_start(row, col);
    for (int i = 0; i < CELL_PIXELS; ++i) cell[CELL_LINE[i]] = FONT_8X8[code][i];
    display.inked[row][col] = code != CH_SPACE ? CELL_GLYPH : CELL_BLANK;
    display.codes[row][col] = code;
    if (code != CH_SPACE) display_widen_ink(row, col, col);
    display_touch(row, row);
}

// Rows 1 to the last move up by one; row 0 is lost, the last row is blank.
void scroll_up() {
    display_touch(0, LAST_ROW);
    for (int y = 0; y < LAST_ROW * 8; ++y) std::memcpy(scanline(y), scanline(y + 8), COLUMNS);
    for (int y = LAST_ROW * 8; y < ROWS * 8; ++y) std::memset(scanline(y), 0, COLUMNS);
    std::memmove(display.inked[0], display.inked[1], sizeof display.inked[0] * LAST_ROW);
    std::memmove(display.ink_start, display.ink_start + 1, sizeof display.ink_start[0] * LAST_ROW);
    std::memmove(display.ink_end, display.ink_end + 1, sizeof display.ink_end[0] * LAST_ROW);
    display_unink_rows(LAST_ROW, LAST_ROW);
    std::memmove(display.codes[0], display.codes[1], sizeof display.codes[0] * LAST_ROW);
}

void next_row() {
    if (display.cursor_row >= LAST_ROW) {
        scroll_up();
        display.cursor_row = LAST_ROW;
    } else {
        ++display.cursor_row;
    }
}

// The console's teletype output of one character.
void console_put(unsigned char c) {
    switch (c) {
        case CH_ENTER: display.cursor_col = 0; return;
        case CH_LINE_FEED: next_row(); return;
        case CH_BACKSPACE:
            if (display.cursor_col > 0) --display.cursor_col;
            return;
        case 7:
            frame_hook(frame_event::bell);
            installed_host().beep();
            return;
        default: break;
    }
    draw_glyph(display.cursor_col, display.cursor_row, c);
    if (display.cursor_col >= COLUMNS - 1) {
        display.cursor_col = 0;
        next_row();
    } else {
        ++display.cursor_col;
    }
}

bool is_control(unsigned char c) { return c == CH_ENTER || c == CH_LINE_FEED || c == CH_BACKSPACE || c == 7; }

uint64_t load8(const unsigned char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

constexpr uint64_t BYTES_01 = 0x0101010101010101ull;
constexpr uint64_t BYTES_80 = 0x8080808080808080ull;
constexpr uint64_t BLANKS = BYTES_01 * CH_SPACE;

// Whether one of the eight bytes may be a control (every control is below
// 14, and a byte below 14 always shows).
bool may_hold_control(uint64_t x) { return ((x - BYTES_01 * 14) & ~x & BYTES_80) != 0; }

// How many of the first n characters hold no control, eight at a time
// where they can, and whether those are all blanks.
size_t printable_prefix(const unsigned char* s, size_t n, bool& blank) {
    size_t k = 0;
    uint64_t differs = 0;
    for (uint64_t x; k + 8 <= n && !may_hold_control(x = load8(s + k)); k += 8) differs |= x ^ BLANKS;
    for (; k < n && !is_control(s[k]); ++k) differs |= s[k] ^ CH_SPACE;
    blank = differs == 0;
    return k;
}

// The cursor past a run that ends at column end of its row, as the teletype
// moves it: from the last column to the start of the next row.
void advance_cursor(int end) {
    if (end >= COLUMNS) {
        display.cursor_col = 0;
        next_row();
    } else {
        display.cursor_col = end;
    }
}

// A run of n printable characters, not all blanks, that fits on the
// cursor's row, written scanline by scanline. A cell is drawn only when it
// may change: a blank over a cell that may hold a lit pixel, a glyph over
// any other glyph.
void put_glyphs(const unsigned char* s, size_t n) {
    const int col = display.cursor_col, row = display.cursor_row;
    const int end = col + static_cast<int>(n);
    uint8_t* inked = display.inked[row];
    uint8_t* codes = display.codes[row];
    uint8_t* cells = cell_row_start(row, 0);
    int first_ink = end, last_ink = -1;
    bool drawn = false;
    for (int k = col; k < end; ++k) {
        const unsigned char c = s[k - col];
        if (c == CH_SPACE ? inked[k] == CELL_BLANK : inked[k] == CELL_GLYPH && codes[k] == c) continue;
        const uint8_t* glyph = FONT_8X8[c];
        for (int i = 0; i < CELL_PIXELS; ++i) cells[CELL_LINE[i] + k] = glyph[i];
        inked[k] = c != CH_SPACE ? CELL_GLYPH : CELL_BLANK;
        codes[k] = c;
        drawn = true;
        if (c != CH_SPACE) {
            if (k < first_ink) first_ink = k;
            last_ink = k;
        }
    }
    if (first_ink <= last_ink) display_widen_ink(row, first_ink, last_ink);
    if (drawn) display_touch(row, row);
    advance_cursor(end);
}

// Columns col..end - 1 of a row blanked, where they meet its marked
// columns: the stretch from the first marked cell among them to the last
// cleared at once, as the cells between that are blank for certain stay
// blank.
void blank_marked(int row, int col, int end) {
    uint8_t* inked = display.inked[row];
    int first = std::max(col, static_cast<int>(display.ink_start[row]));
    int last = std::min(end, static_cast<int>(display.ink_end[row])) - 1;
    while (first <= last && inked[first] == CELL_BLANK) ++first;
    while (last >= first && inked[last] == CELL_BLANK) --last;
    if (first <= last) {
        const size_t width = static_cast<size_t>(last - first + 1);
        uint8_t* cells = cell_row_start(row, 0);
        for (int i = 0; i < CELL_PIXELS; ++i) std::memset(cells + CELL_LINE[i] + first, 0, width);
        std::memset(inked + first, CELL_BLANK, width);
        display_touch(row, row);
    }
    display_narrow_ink(row, col, end - 1);
}

// A run of n blanks that fits on the cursor's row; only cells that may be
// lit are looked at.
void put_blanks(size_t n) {
    const int col = display.cursor_col, row = display.cursor_row;
    const int end = col + static_cast<int>(n);
    if (col < display.ink_end[row] && end > display.ink_start[row]) blank_marked(row, col, end);
    advance_cursor(end);
}

// Text through the teletype: printable runs on a row drawn at once, the
// rest a character at a time. With crlf, each line feed goes to the start
// of the next row (the console stream's "\n").
void put_text(const unsigned char* s, size_t n, bool crlf) {
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        const bool on_grid = display.cursor_col < COLUMNS && display.cursor_row <= LAST_ROW;
        if (is_control(c) || !on_grid) {
            if (c == CH_LINE_FEED && crlf) console_put(CH_ENTER);
            console_put(c);
            ++i;
            continue;
        }
        const size_t room = static_cast<size_t>(COLUMNS - display.cursor_col);
        bool blank = false;
        const size_t run = printable_prefix(s + i, std::min(n - i, room), blank);
        if (blank)
            put_blanks(run);
        else
            put_glyphs(s + i, run);
        i += run;
    }
}

}  // namespace

void scr_clear_rows(int n) {
    if (n > LAST_ROW) n = LAST_ROW;
    for (int y = 0; y < (n + 1) * 8; ++y) std::memset(scanline(y), 0, COLUMNS);
    display_unink_rows(0, n);
}

uint8_t scr_last_row() { return LAST_ROW; }

void scr_cursor_on() { display.cursor_visible = true; }

void scr_cursor_off() { display.cursor_visible = false; }

void scr_goto(int col, int row) {
    display.cursor_col = col & 0xFF;
    display.cursor_row = row & 0xFF;
}

void scr_puts(const char* s) { put_text(reinterpret_cast<const unsigned char*>(s), std::strlen(s), false); }

void scr_blanks(int n) {
    static constexpr std::array<unsigned char, COLUMNS> BLANK_ROW = [] {
        std::array<unsigned char, COLUMNS> row{};
        row.fill(CH_SPACE);
        return row;
    }();
    while (n > 0) {
        const bool on_grid = display.cursor_col < COLUMNS && display.cursor_row <= LAST_ROW;
        const int room = on_grid ? COLUMNS - display.cursor_col : COLUMNS;
        const int run = n < room ? n : room;
        if (on_grid)
            put_blanks(static_cast<size_t>(run));
        else
            put_text(BLANK_ROW.data(), static_cast<size_t>(run), false);
        n -= run;
    }
}

void scr_puts_at(int col, int row, const char* s) {
    scr_goto(col, row);
    scr_puts(s);
}

void scr_printf(const char* format, ...) {
    // Text with no conversion in it is its own output.
    if (std::strchr(format, '%') == nullptr) {
        put_text(reinterpret_cast<const unsigned char*>(format), std::strlen(format), true);
        return;
    }
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = scr_format(small, sizeof small, format, args);
    va_end(args);
    std::string big;
    const char* text = small;
    if (n < 0) {
        // What the game's own formatting does not do, the C library's does.
        va_list once_more;
        va_copy(once_more, again);
        n = std::vsnprintf(small, sizeof small, format, once_more);
        va_end(once_more);
    }
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text = big.c_str();
    }
    va_end(again);
    if (n < 0) return;
    put_text(reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(n), true);
}

void scr_pace(int n) {
    frame_hook(frame_event::pace, static_cast<uint16_t>(n));
    present_display();
    sleep_ticks(static_cast<uint32_t>(n));
}

const uint8_t* scr_image() { return display.image; }

ScrMarks scr_marks() { return display.inked; }

ScrCursor scr_cursor() { return ScrCursor{display.cursor_col, display.cursor_row, display.cursor_visible}; }

ScrRow scr_row(int row) {
    return ScrRow{display.inked[row], display.codes[row], display.ink_start[row], display.ink_end[row],
                  display.row_stamp[row]};
}
