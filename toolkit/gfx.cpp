// Drawing into the image, one pixel at a time.
#include "toolkit/gfx.h"

#include <algorithm>
#include <cstring>

#include "toolkit/display.h"

namespace {

bool on_screen(int x, int y) { return x >= 0 && x < IMAGE_WIDTH && y >= 0 && y < IMAGE_HEIGHT; }

void plot(int x, int y, int mode) {
    if (!on_screen(x, y)) return;  // nothing is drawn outside the image
    GfxAddress a = gfx_address(x, y);
    gfx_apply(mode, a.offset, a.mask);
}

}  // namespace

void gfx_clear() {
    std::memset(display.image, 0, IMAGE_BANK_SHOWN_BYTES);
    std::memset(display.image + IMAGE_BANK_BYTES, 0, IMAGE_BANK_SHOWN_BYTES);
}

GfxAddress gfx_address(int x, int y) {
    uint16_t ux = static_cast<uint16_t>(x);
    uint16_t uy = static_cast<uint16_t>(y);
    uint16_t offset = static_cast<uint16_t>(image_row_offset(uy) + (ux >> 3));
    return {offset, static_cast<uint8_t>(0x80 >> (ux & 7))};
}

void gfx_apply(int mode, uint16_t offset, uint8_t mask) {
    if (offset >= IMAGE_BYTES) return;
    uint8_t& b = display.image[offset];
    if (mode == GFX_SET)
        b |= mask;
    else if (mode == GFX_TOGGLE)
        b = (b & mask) ? static_cast<uint8_t>(b - mask) : static_cast<uint8_t>(b | mask);
    else
        b &= static_cast<uint8_t>(~mask);
}

void gfx_box(int x1, int y1, int x2, int y2, int mode) {
    // Row by row from (x1, y1) to (x2, y2); what lies outside the image is
    // left out, and a box with its corners the wrong way round is empty.
    int left = std::max(x1, 0), right = std::min(x2, IMAGE_WIDTH - 1);
    int top = std::max(y1, 0), bottom = std::min(y2, IMAGE_HEIGHT - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) plot(x, y, mode);
}

void gfx_frame(int x1, int y1, int x2, int y2, int mode) {
    if (x1 > x2 || y1 > y2) return;
    // Each edge clipped to the image, so a frame far off the screen costs
    // no more than one on it.
    int left = std::max(x1, 0), right = std::min(x2, IMAGE_WIDTH - 1);
    int top = std::max(y1 + 1, 0), bottom = std::min(y2 - 1, IMAGE_HEIGHT - 1);
    for (int x = left; x <= right; ++x) plot(x, y1, mode);
    for (int x = left; x <= right; ++x) plot(x, y2, mode);
    for (int y = top; y <= bottom; ++y) plot(x1, y, mode);
    for (int y = top; y <= bottom; ++y) plot(x2, y, mode);
}
