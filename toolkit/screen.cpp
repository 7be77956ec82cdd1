// Text at the cursor, drawn into the image cell by cell.
#include "toolkit/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/display.h"
#include "toolkit/machine.h"

#include "pc/font.h"
#include "pc/keys.h"
#include "pc/image.h"
#include "pc/text_grid.h"

Display display;

namespace {

constexpr int COLUMNS = TEXT_COLUMNS;
constexpr int ROWS = TEXT_ROWS;
constexpr int LAST_ROW = TEXT_LAST_ROW;

uint8_t* scanline(int y) { return display.image + image_row_offset(y); }

void draw_glyph(int col, int row, unsigned char code) {
    if (col < 0 || col >= COLUMNS || row < 0 || row > LAST_ROW) return;
    for (int i = 0; i < CELL_PIXELS; ++i) scanline(row * CELL_PIXELS + i)[col] = FONT_8X8[code][i];
}

// Rows 1 to the last move up by one; row 0 is lost, the last row is blank.
void scroll_up() {
    for (int y = 0; y < LAST_ROW * 8; ++y) std::memcpy(scanline(y), scanline(y + 8), COLUMNS);
    for (int y = LAST_ROW * 8; y < ROWS * 8; ++y) std::memset(scanline(y), 0, COLUMNS);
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
        case 7: machine().beep(); return;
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

}  // namespace

void scr_clear_rows(int n) {
    if (n > LAST_ROW) n = LAST_ROW;
    for (int y = 0; y < (n + 1) * 8; ++y) std::memset(scanline(y), 0, COLUMNS);
}

uint8_t scr_last_row() { return LAST_ROW; }

void scr_cursor_on() { display.cursor_visible = true; }

void scr_cursor_off() { display.cursor_visible = false; }

void scr_goto(int col, int row) {
    display.cursor_col = col & 0xFF;
    display.cursor_row = row & 0xFF;
}

void scr_puts(const char* s) {
    for (; *s != 0; ++s) console_put(static_cast<unsigned char>(*s));
}

void scr_puts_at(int col, int row, const char* s) {
    scr_goto(col, row);
    scr_puts(s);
}

void scr_printf(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string big;
    const char* text = small;
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, again);
        text = big.c_str();
    }
    va_end(again);
    if (n < 0) return;
    for (int i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') console_put(13);
        console_put(c);
    }
}

void scr_pace(int n) {
    machine_present();
    machine_sleep_ticks(static_cast<uint32_t>(n));
}
