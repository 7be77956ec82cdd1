// A picture of the game's own look outside a game (the odds tool's chart):
// text and boxes drawn with the game's toolkit into a fresh 640x200 image.
// It uses the one display the game draws on: no game plays meanwhile.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// A blank image to draw on, the display made fresh.
void drawing_start();
// Text at a cell (col 0..79, row 0..24), the font's glyphs, a line's
// characters as the game writes them.
void drawing_text(int col, int row, const std::string& text);
// A box of pixels from (x0, y0) to (x1, y1), both included: lit, or each
// pixel turned over.
enum class drawing_ink { lit, toggled };
void drawing_box(int x0, int y0, int x1, int y1, drawing_ink ink);
// The image as drawn (pc/image.h).
const uint8_t* drawing_image();

}  // namespace app
