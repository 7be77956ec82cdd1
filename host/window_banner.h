// A line of the window's own over the game (the sign of a held message,
// the farewell): where it goes and how it is drawn. In the letterbox when
// the window has a bar around the picture that holds it, else over the
// picture's bottom; in the PC's own characters, each of its 8x8 pixels a
// square block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window_look.h"

namespace host {

struct banner_layout {
    box area{0, 0, 0, 0};            // what it covers, blanked before it is drawn (window coordinates)
    int scale = 1;                   // a glyph's pixel as scale x scale window pixels
    std::vector<std::string> lines;  // centred in area, one under the other
    bool over_picture = false;       // no bar holds it: over the picture's bottom
};

// The text laid out in a window of w x h whose picture is `picture`.
banner_layout lay_out_banner(const std::string& text, int w, int h, const box& picture);

// Draws the laid-out text into 32-bit pixels (row `pitch` pixels apart):
// its area in `dark`, the glyphs in `lit`.
void draw_banner(const banner_layout& banner, uint32_t dark, uint32_t lit, uint32_t* pixels, int pitch);

}  // namespace host
