// How to play (docs/how-to-play.md) as the game's own screen shows it:
// its Markdown made plain lines of at most 80 characters, and a page of
// them drawn into a picture of the game's size, a line a text row, with
// the keys that move through it on the last row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

constexpr int HELP_PAGE_ROWS = 24;  // the text rows a page shows, the 25th says the keys

// The help's lines: headings, paragraphs and list items as their words, a
// table's row as its cells ("Enter: start the campaign"), every line
// folded at a blank to fit 80 columns.
std::vector<std::string> help_lines(const std::string& markdown);

// The first line of the page after a key at the page from `first` (Up,
// Down, PgUp, PgDn, Space, Home, End), within the lines.
int help_scrolled(int first, uint16_t key, int line_count);

// The page from line `first` into a blank image (pc/image.h): each line
// in the font's glyphs (code page 437; a sign it lacks as its nearest
// typed form, "x" for a times sign, else '?'), and the keys in reverse
// video on the last row.
void draw_help_page(const std::vector<std::string>& lines, int first, uint8_t* image);

}  // namespace app
