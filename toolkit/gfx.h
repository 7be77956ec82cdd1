// Drawing straight into the 640x200 one-bit image, laid out as the PC's
// video memory (pc/image.h).
#pragma once

#include <cstdint>

#include "pc/image.h"

// Drawing modes: 0 sets a pixel, 1 toggles it, any other value clears it.
constexpr int GFX_SET = 0;
constexpr int GFX_TOGGLE = 1;
constexpr int GFX_CLEAR = 2;

struct GfxAddress {
    uint16_t offset;
    uint8_t mask;
};

// Blanks the 8000 shown bytes of each bank; the 192 bytes at the end of
// each bank are left as they are.
void gfx_clear();
GfxAddress gfx_address(int x, int y);
void gfx_apply(int mode, uint16_t offset, uint8_t mask);
// Every pixel of the rectangle (x1, y1)-(x2, y2), corners included.
void gfx_box(int x1, int y1, int x2, int y2, int mode);
// The one-pixel outline of that rectangle.
void gfx_frame(int x1, int y1, int x2, int y2, int mode);
