// The screen log: the text the image shows, as a person would read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/image.h"
#include "pc/text_grid.h"

namespace app {

// The last screen read: its text, where each of its lines starts in it,
// and the stamp each row of the display had then. A row whose stamp is the
// same as then is not read again: its line is copied.
struct screen_memo {
    bool known = false;
    uint64_t stamps[TEXT_ROWS] = {};
    std::string text;                          // a heading, then the lines, each with its "\n"
    uint32_t line_starts[TEXT_ROWS + 1] = {};  // in text, and the end of the last
    std::string spare;                         // where the next screen is read into
};

// Every row of the image's text grid, one line each, the cells read back
// through the font ('#' for a cell that shows no character, code page 437
// as UTF-8), the blanks at a line's end left off. With the display's
// marks (scr_marks), the cells marked blank are read as blanks without
// looking at their pixels.
std::string screen_text(const uint8_t* image, const uint8_t (*marks)[TEXT_COLUMNS] = nullptr);

// What the game's bytes read as once written on the screen: each the
// text of the cell that shows its glyph, as screen_text reads it (so a
// control byte is its picture or '#', never itself).
std::string shown_text(std::string_view bytes);

// The last line of such a text that shows any character, without the
// blanks before it ("" for a screen with none).
std::string last_text_line(const std::string& text);

// A heading and then the same text of the toolkit's display (scr_row): a
// cell that holds a glyph the toolkit drew reads as that glyph's code
// without its pixels being looked at, and the rows whose stamps are those
// of the screen before are taken from memo. The text is kept in memo, as
// the screen before of the next, until then.
std::string_view next_screen_text(std::string_view heading, screen_memo& memo);

}  // namespace app
