// The three questions a person answers: a marker over choices already on
// the screen, a whole number between two bounds, and a line of free text.
// Each starts afresh, keeps nothing, and gives its own result for Esc.
#include "pc/keys.h"
#include "screens/screens.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"

namespace {

bool is_enter(signed char c) { return c == CH_ENTER || c == CH_LINE_FEED; }

// How many digits the decimal form of a value shows: none for 0.
int digits_shown(int32_t value) {
    int digits = 0;
    while (value > 0) {
        digits++;
        value /= 10;
    }
    return digits;
}

// Takes back the last `count` characters echoed: backspaces, blanks,
// backspaces, so the cursor ends where the first of them stood.
void erase_echo(int count) {
    for (int i = 0; i < count; i++) scr_printf("\b");
    for (int i = 0; i < count; i++) scr_printf(" ");
    for (int i = 0; i < count; i++) scr_printf("\b");
}

}  // namespace

int16_t menu_select(int col, int row, int last, int step) {
    int16_t index = 0;
    const int16_t rows_per_column = last / 2 + 1;

    for (;;) {
        const int marker_col = col + step * (index / rows_per_column);
        const int marker_row = row + index % rows_per_column;
        scr_goto(marker_col, marker_row);
        scr_printf(">");

        const uint16_t key = kbd_read();
        scr_goto(marker_col, marker_row);
        scr_printf(" ");

        const int scan = key_scan(key);
        const signed char c = static_cast<signed char>(key_char(key));

        if (is_enter(c)) return index;

        if (scan == SCAN_UP && index > 0) index--;
        if (scan == SCAN_DOWN && index < last) index++;
        if (scan == SCAN_RIGHT && index + rows_per_column <= last) index += rows_per_column;
        if (scan == SCAN_LEFT && index - rows_per_column >= 0) index -= rows_per_column;

        if (c == CH_ESC) return -1;
    }
}

int16_t enter_number(int16_t min, int16_t max) {
    scr_cursor_on();
    // Wider than the 16 bits of the result: an accepted digit may carry
    // the value up to 9 above max, and max may be as large as 32767.
    int32_t value = 0;

    for (;;) {
        const signed char c = static_cast<signed char>(kbd_getch());

        if (c >= '1' && c <= '9') {
            if (value * 10 <= max) {
                scr_printf("%c", c);
                value = value * 10 + (c - '0');
            }
        } else if (c == '0') {
            if (value != 0 && value * 10 <= max) {
                value = value * 10;
                scr_printf("%c", c);
            }
        } else if (c == CH_BACKSPACE) {
            if (value > min) {
                scr_printf("\b \b");
                value /= 10;
            }
        } else if (c == CH_ESC) {
            erase_echo(digits_shown(value));
            scr_cursor_off();
            return -1;
        } else if (is_enter(c)) {
            if (min <= value && value <= max) {
                scr_cursor_off();
                return static_cast<int16_t>(value);
            }
        }
    }
}

int16_t read_line(char* buffer) {
    scr_cursor_on();
    int count = 0;

    for (;;) {
        const signed char c = static_cast<signed char>(kbd_getch());

        if (c == CH_ESC) {
            erase_echo(count);
            scr_cursor_off();
            return 0;
        }
        if (c == CH_BACKSPACE) {
            if (count > 0) {
                scr_printf("\b \b");
                count--;
            }
            continue;
        }
        // A full line takes nothing more but its ending: the buffer has
        // room for LINE_CHARS characters, the Enter and the NUL.
        if (count >= LINE_CHARS && !is_enter(c)) continue;

        scr_printf("%c", c);
        buffer[count] = c;
        count++;
        if (is_enter(c)) {
            buffer[count] = '\0';
            scr_cursor_off();
            return 1;
        }
    }
}
