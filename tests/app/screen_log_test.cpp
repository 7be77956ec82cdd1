// The screen log read through the toolkit's marks of its cells and the
// screen before, against the same screen read from its pixels alone, over
// long runs of mixed drawing: text, blanks, the console stream, boxes,
// frames, pictures, clears and the scroll.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/screen_log.h"
#include "pc/font.h"
#include "pc/image.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"
#include "toolkit/pic.h"
#include "toolkit/screen.h"

namespace {

uint8_t pixel_row(int col, int row, int i) { return display.image[image_row_offset(row * 8 + i) + col]; }

// What the toolkit's marks promise: no lit pixel in a cell marked blank,
// exactly its code's glyph in one marked as holding it, and every marked
// cell of a row within the row's marked columns.
::testing::AssertionResult marks_hold() {
    for (int row = 0; row < TEXT_ROWS; ++row) {
        for (int col = 0; col < TEXT_COLUMNS; ++col) {
            const uint8_t mark = display.inked[row][col];
            const bool within = col >= display.ink_start[row] && col < display.ink_end[row];
            if (mark != CELL_BLANK && !within)
                return ::testing::AssertionFailure()
                       << "cell " << col << "," << row << " marked outside its row's columns";
            for (int i = 0; i < 8; ++i) {
                if (mark == CELL_BLANK && pixel_row(col, row, i) != 0)
                    return ::testing::AssertionFailure() << "cell " << col << "," << row << " marked blank is lit";
                if (mark == CELL_GLYPH && pixel_row(col, row, i) != FONT_8X8[display.codes[row][col]][i])
                    return ::testing::AssertionFailure() << "cell " << col << "," << row << " is not its code's glyph";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ScreenLog, ReadsTheSameFromTheMarksAndTheScreenBeforeAsFromThePixels) {
    const std::string pictures = std::string(KAVOTIA_DATA_DIR) + "/kavotia.cg2";
    uint32_t state = 2024;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % n);
    };
    // Letters, blanks, controls, codes of glyphs another code shares (0 and
    // 255 look like a blank) and codes past 127.
    const char alphabet[] = "   ab  XYZ \r\n\b 0123 \x01\x82\xB2\xDB\xFF\xE1|-=   ";
    for (int run = 0; run < 10; ++run) {
        std::memset(&display, 0, sizeof display);
        app::screen_memo memo;
        for (int step = 0; step < 200; ++step) {
            const int kind = next(12);
            std::string text;
            for (int i = next(kind == 0 ? 200 : 30); i > 0; --i) text += alphabet[next(sizeof alphabet - 1)];
            switch (kind) {
                case 0:
                case 1:
                case 2: scr_puts_at(next(80), next(25), text.c_str()); break;
                case 3:
                case 4:
                    scr_goto(next(80), next(25));
                    scr_blanks(next(120));
                    break;
                case 5:
                    scr_goto(next(80), next(25));
                    scr_printf("%s|%d", text.c_str(), next(1000));
                    break;
                case 6: gfx_box(next(640), next(200), next(640), next(200), next(3)); break;
                case 7: gfx_frame(next(640) - 20, next(200) - 20, next(700), next(220), next(3)); break;
                case 8: scr_clear_rows(next(30) - 2); break;
                case 9: scr_puts_at(70 + next(10), 24, text.c_str()); break;  // to the last cell: the scroll
                case 10: pic_show(pictures.c_str(), 1, next(600), next(180)); break;
                default:
                    if (next(8) == 0) gfx_clear();
                    break;
            }
            ASSERT_TRUE(marks_hold()) << "run " << run << ", step " << step << " (" << kind << ")";
            const std::string heading = "step " + std::to_string(step) + "\n";
            ASSERT_EQ(app::next_screen_text(heading, memo), heading + app::screen_text(display.image))
                << "run " << run << ", step " << step << " (" << kind << ")";
        }
    }
}

}  // namespace
