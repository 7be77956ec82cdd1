// Text at the cursor: glyphs in cells, the control characters, wrapping
// and the scroll, and the two output paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc/image.h"
#include "pc/font.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"
#include "toolkit/pic.h"
#include "toolkit/screen.h"

namespace {

// Writes text, boxes and pictures into the global display through toolkit calls, then reads the
// image bytes and cursor fields back. A cell is one byte wide and eight scanlines high, so
// cell_line turns a text row and a line within it into y = row * 8 + i, and cell_is compares all
// eight bytes with the font. The fixture zeroes the display before each test. The last test
// instead runs random text through both the toolkit and a simple model with its own image, and
// needs equal bytes and cursors after each script.
uint8_t cell_line(int col, int row, int i) {
    int y = row * 8 + i;
    return display.image[image_row_offset(y) + col];
}

bool cell_is(int col, int row, unsigned char code) {
    for (int i = 0; i < 8; ++i)
        if (cell_line(col, row, i) != FONT_8X8[code][i]) return false;
    return true;
}

// The whole display is zeroed, not just its image, because the cell marks must agree with the
// pixels: a cell still marked CELL_GLYPH over cleared bytes could be taken for already drawn.
class Text : public ::testing::Test {
protected:
    void SetUp() override { std::memset(&display, 0, sizeof display); }
};

TEST_F(Text, AGlyphReplacesAllSixtyFourPixelsOfItsCell) {
    gfx_box(0, 0, 639, 199, 0);  // everything lit
    scr_puts_at(3, 2, "A");
    EXPECT_TRUE(cell_is(3, 2, 'A'));
    EXPECT_EQ(display.cursor_col, 4);
    EXPECT_EQ(display.cursor_row, 2);
    scr_puts_at(3, 2, " ");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cell_line(3, 2, i), 0) << "a blank blanks graphics too";
    EXPECT_EQ(cell_line(4, 2, 0), 0xFF) << "the next cell is untouched";
}

TEST_F(Text, ControlCharactersMoveTheCursor) {
    struct Case {
        const char* name;
        int col, row;
        const char* text;
        int end_col, end_row;
    } cases[] = {
        {"carriage return", 5, 3, "\r", 0, 3},
        {"line feed keeps the column", 5, 3, "\n", 5, 4},
        {"backspace", 5, 3, "\b", 4, 3},
        {"backspace in column 0", 0, 3, "\b", 0, 3},
        {"bell", 5, 3, "\a", 5, 3},
        {"a character", 5, 3, "x", 6, 3},
        {"column 79 wraps", 79, 3, "x", 0, 4},
        {"line feed on the last row", 7, 24, "\n", 7, 24},
        {"column 79 of the last row", 79, 24, "x", 0, 24},
        {"empty string", 9, 9, "", 9, 9},
    };
    // The display is not reset between cases. scr_goto gives each its start and only the cursor is
    // compared, so glyphs and scrolls left by earlier cases do not matter.
    for (const Case& c : cases) {
        scr_goto(c.col, c.row);
        scr_puts(c.text);
        EXPECT_EQ(display.cursor_col, c.end_col) << c.name;
        EXPECT_EQ(display.cursor_row, c.end_row) << c.name;
    }
}

TEST_F(Text, BackspaceAndBellDrawNothing) {
    scr_puts_at(5, 3, "Q");
    // The cursor goes from column 6 to 5, stays there for the bell, then goes to 4. A backspace
    // that blanked or a bell that drew a glyph would spoil the Q in column 5.
    scr_puts_at(6, 3, "\b\a\b");
    EXPECT_TRUE(cell_is(5, 3, 'Q'));
    EXPECT_EQ(display.cursor_col, 4);
}

TEST_F(Text, PutsKeepsTheColumnAfterALineFeedThePrintfStreamDoesNot) {
    scr_puts_at(0, 7, "ab\ncd");
    EXPECT_TRUE(cell_is(0, 7, 'a') && cell_is(1, 7, 'b'));
    EXPECT_TRUE(cell_is(2, 8, 'c') && cell_is(3, 8, 'd'));

    scr_goto(0, 10);
    // Here the line feed also returns to column 0, so "cd 42" fills columns 0 to 4 of row 11 and
    // the cursor ends in column 5.
    scr_printf("ab\ncd %d", 42);
    EXPECT_TRUE(cell_is(0, 11, 'c') && cell_is(1, 11, 'd') && cell_is(3, 11, '4'));
    EXPECT_EQ(display.cursor_col, 5);
    EXPECT_EQ(display.cursor_row, 11);
}

TEST_F(Text, PrintfWritesLongTextWhole) {
    std::string name(300, 'n');
    scr_goto(0, 0);
    // 301 characters from the top left fill three rows of 80 and 61 cells of row 3, which puts the
    // "!" in column 60 and the cursor in column 61.
    scr_printf("%s!", name.c_str());
    EXPECT_EQ(display.cursor_row, 3);
    EXPECT_EQ(display.cursor_col, 301 - 3 * 80);
    EXPECT_TRUE(cell_is(60, 3, '!'));
}

TEST_F(Text, TheLastCellScrollsTheWholeScreenAtOnce) {
    scr_puts_at(0, 0, "top");
    scr_puts_at(10, 1, "second");
    gfx_box(0, 100, 639, 100, 0);  // a line of graphics in row 12
    scr_puts_at(79, 24, "z");
    EXPECT_TRUE(cell_is(10, 0, 's')) << "row 1 moved to row 0";
    EXPECT_FALSE(cell_is(0, 0, 't'));
    EXPECT_TRUE(cell_is(79, 23, 'z'));
    EXPECT_EQ(cell_line(20, 11, 4), 0xFF) << "graphics scroll with the text";
    for (int col = 0; col < 80; ++col)
        for (int i = 0; i < 8; ++i) ASSERT_EQ(cell_line(col, 24, i), 0) << "the last row is blank";
    EXPECT_EQ(display.cursor_col, 0);
    EXPECT_EQ(display.cursor_row, 24);
}

TEST_F(Text, ClearRowsBlanksTextAndGraphicsAndLeavesTheCursor) {
    gfx_box(0, 0, 639, 199, 0);
    scr_goto(12, 13);
    // The argument is the last row to clear, counted from row 0: the bottom line of row 3 must be
    // dark while the top line of row 4 is still lit.
    scr_clear_rows(3);
    EXPECT_EQ(cell_line(40, 3, 7), 0);
    EXPECT_EQ(cell_line(40, 4, 0), 0xFF) << "row 4 stays";
    scr_clear_rows(scr_last_row());
    for (int y = 0; y < 200; ++y)
        for (int b = 0; b < 80; ++b) ASSERT_EQ(display.image[image_row_offset(y) + b], 0);
    EXPECT_EQ(display.cursor_col, 12);
    EXPECT_EQ(display.cursor_row, 13);
    EXPECT_EQ(scr_last_row(), 24);
}

TEST_F(Text, CursorMovesUseTheLowEightBitsAndChangeNoPixel) {
    // 261 and 515 keep only their low eight bits, 5 and 3.
    scr_goto(256 + 5, 512 + 3);
    EXPECT_EQ(display.cursor_col, 5);
    EXPECT_EQ(display.cursor_row, 3);
    uint8_t before[IMAGE_BYTES];
    std::memcpy(before, display.image, sizeof before);
    scr_cursor_on();
    EXPECT_TRUE(display.cursor_visible);
    scr_cursor_off();
    EXPECT_FALSE(display.cursor_visible);
    EXPECT_EQ(std::memcmp(before, display.image, sizeof before), 0);
}

TEST_F(Text, TextOutsideTheGridNeverWritesOutsideTheImage) {
    uint8_t before[IMAGE_BYTES];
    std::memcpy(before, display.image, sizeof before);
    // 200 fits in eight bits, so scr_goto does not fold it back and the text really starts off the
    // grid.
    scr_goto(200, 200);
    scr_puts("far away");
    // Off-grid characters are not drawn; the cursor comes back onto the grid.
    for (int i = 0; i < IMAGE_BYTES; ++i)
        if ((i & 0x1FFF) >= 8000) {
            // Each half of the image shows 100 scanlines of 80 bytes, so the bytes from 8000 up to
            // the end of its 0x2000 are never on the screen.
            ASSERT_EQ(display.image[i], before[i]);
        }
    EXPECT_LE(display.cursor_row, 24);
    EXPECT_LE(display.cursor_col, 79);
}

TEST_F(Text, BlanksEraseWhateverAnyDrawingLeftInTheirCells) {
    // Each way of lighting pixels, then blanks written over every cell the
    // teletype can reach without scrolling (all but the last of the bottom
    // row): nothing may stay lit there.
    const std::string pictures = std::string(KAVOTIA_DATA_DIR) + "/kavotia.cg2";
    // clang-format off
    struct Drawing {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the path is passed to
        // every drawing though just the picture uses it.
        void (*draw)(const std::string& pictures);
    } drawings[] = {
        {"single pixels", [](const std::string&) {
             for (int i = 0; i < 40; ++i) {
                 GfxAddress a = gfx_address(i * 16 + 3, i * 5);
                 gfx_apply(GFX_SET, a.offset, a.mask);
             }
         }},
        {"a toggled box", [](const std::string&) { gfx_box(13, 7, 301, 190, GFX_TOGGLE); }},
        {"frames", [](const std::string&) {
             gfx_frame(0, 40, 330, 160, GFX_SET);
             gfx_frame(2, 42, 637, 197, GFX_TOGGLE);
         }},
        {"a picture", [](const std::string& path) { ASSERT_EQ(pic_show(path.c_str(), 1, 10, 50), 1); }},
        {"text scrolled up", [](const std::string&) {
             for (int row = 0; row < 25; ++row) scr_puts_at(row, row, "#Scrolled#");
             scr_puts_at(70, 24, "at the end");  // the last cell: all rows move up
             // These nine characters stop at column 78 without wrapping, so the single "r" in
             // column 79 causes the second scroll.
             scr_puts_at(70, 24, "twice ove");
             scr_puts_at(79, 24, "r");
         }},
        {"the whole screen", [](const std::string&) { gfx_box(0, 0, 639, 199, GFX_SET); }},
    };
    // clang-format on
    const std::string blanks(80, ' ');
    for (const Drawing& d : drawings) {
        std::memset(&display, 0, sizeof display);
        d.draw(pictures);
        // Blanks may be skipped over cells the display holds to be blank, so a drawing that failed
        // to mark a cell it lit would show up here. The 80th blank of row 23 wraps to row 24
        // without scrolling.
        for (int row = 0; row < 24; ++row) scr_puts_at(0, row, blanks.c_str());
        scr_puts_at(0, 24, blanks.substr(1).c_str());
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < (row == 24 ? 79 : 80); ++col)
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ(cell_line(col, row, i), 0) << d.name << " at " << col << "," << row;
    }
}

// A teletype a character at a time, over its own image: what the screen
// must show after any text, however the toolkit draws it.
struct teletype {
    uint8_t image[IMAGE_BYTES] = {};
    int col = 0, row = 0;

    // Even scanlines lie in the first half of the image and odd ones from 0x2000 on: y = 7 starts
    // at 8192 + 3 * 80 = 8432.
    uint8_t* line(int y) { return image + (y & 1) * 0x2000 + (y >> 1) * 80; }
    void next_row() {
        if (row < 24) {
            ++row;
            return;
        }
        // Going down from the top, each line is read before it is overwritten; the other direction
        // would copy the bottom row over everything.
        for (int y = 0; y < 24 * 8; ++y) std::memcpy(line(y), line(y + 8), 80);
        for (int y = 24 * 8; y < 200; ++y) std::memset(line(y), 0, 80);
        // Changes something only for a row below the grid: from row 30 a line feed scrolls once
        // and lands on row 24.
        row = 24;
    }
    // A bell would be drawn as a glyph here, so the test's alphabet must hold none. The parameter
    // is unsigned because codes from 128 up index the font.
    void put(unsigned char c) {
        if (c == 13) {
            col = 0;
        } else if (c == 10) {
            next_row();
        } else if (c == 8) {
            if (col > 0) --col;
        } else {
            if (col < 80 && row < 25)
                for (int i = 0; i < 8; ++i) line(row * 8 + i)[col] = FONT_8X8[c][i];
            // Any column from 79 up wraps, drawn or not: a character at column 200, row 30 leaves
            // no pixels, scrolls the screen and puts the cursor at column 0, row 24.
            if (col >= 79) {
                col = 0;
                next_row();
            } else {
                ++col;
            }
        }
    }
};

TEST_F(Text, AnyTextLeavesWhatACharacterAtATimeWould) {
    // Runs of letters and of blanks over lit and unlit cells, wrapping at
    // the last column, scrolling at the last row, with carriage returns,
    // line feeds and backspaces among them, from on and off the grid.
    uint32_t state = 12345;
    // The fixed seed repeats the sequence, so a script number in a failure leads back to the same
    // text. An added or removed call changes everything drawn after it.
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    // The many spaces make blanks the likeliest choice, so runs of them come up often.
    const char alphabet[] = "     ab  XYZ \r\n\b 0123 \x82\xB2\xDB      ";
    for (int script = 0; script < 300; ++script) {
        teletype model;
        std::memset(&display, 0, sizeof display);
        // Something on the screen to write over: a lit box and some text.
        gfx_box(static_cast<int>(next(600)), static_cast<int>(next(180)), 639, 199, GFX_SET);
        scr_puts_at(static_cast<int>(next(80)), static_cast<int>(next(25)), "under");
        // Copied after the setup drawing, which may itself wrap or scroll, so that only the
        // script's own text is compared.
        std::memcpy(model.image, display.image, sizeof model.image);
        model.col = display.cursor_col;
        model.row = display.cursor_row;

        const bool start_off_grid = next(10) == 0;
        // Off the grid the column is 80 to 249, still within the eight bits scr_goto keeps, so the
        // model can take the same number unreduced.
        const int col = start_off_grid ? 80 + static_cast<int>(next(170)) : static_cast<int>(next(80));
        const int row = start_off_grid ? static_cast<int>(next(40)) : static_cast<int>(next(25));
        scr_goto(col, row);
        model.col = col;
        model.row = row;
        std::string text;
        const uint32_t length = next(script % 4 == 0 ? 400 : 90);
        // The - 1 leaves out the terminating zero, which would end the text early for the toolkit
        // but not for the model.
        for (uint32_t i = 0; i < length; ++i) text += alphabet[next(sizeof alphabet - 1)];
        // Through the teletype as it is, through the console stream, or
        // as that many blanks.
        const char* const ways[] = {"scr_puts", "scr_printf", "scr_blanks"};
        const int way = script % 3;
        if (way == 1) {
            scr_printf("%s", text.c_str());
            for (unsigned char c : text) {
                // scr_printf returns to column 0 at a line feed, so the model, whose line feed
                // keeps the column, is given a carriage return first.
                if (c == '\n') model.put(13);
                model.put(c);
            }
        } else if (way == 2) {
            // Only the length of the text counts here; its characters are not used.
            scr_blanks(static_cast<int>(text.size()));
            for (size_t i = 0; i < text.size(); ++i) model.put(' ');
        } else {
            scr_puts(text.c_str());
            for (unsigned char c : text) model.put(c);
        }
        ASSERT_EQ(std::memcmp(model.image, display.image, sizeof model.image), 0)
            << "script " << script << " (" << ways[way] << ") from " << col << "," << row;
        ASSERT_EQ(display.cursor_col, model.col) << "script " << script;
        ASSERT_EQ(display.cursor_row, model.row) << "script " << script;
    }
}

}  // namespace
