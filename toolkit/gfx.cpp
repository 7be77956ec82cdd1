// Drawing into the image: pixels, and spans of a scanline a byte at a time.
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

// Pixels left..right of scanline y (all on the image) in one of the modes:
// the bytes at either end under a mask, the whole bytes between at once.
// A toggle flips each pixel, which is XOR.
void span(int y, int left, int right, int mode) {
    uint8_t* line = display.image + image_row_offset(y);
    const int first = left >> 3, last = right >> 3;
    uint8_t head = static_cast<uint8_t>(0xFF >> (left & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
    if (first == last) head &= tail;
    display_ink(y / CELL_PIXELS, first, last);
    auto apply = [mode](uint8_t& b, uint8_t mask) {
        if (mode == GFX_SET)
            b |= mask;
        else if (mode == GFX_TOGGLE)
            b ^= mask;
        else
            b &= static_cast<uint8_t>(~mask);
    };
    apply(line[first], head);
    if (first == last) return;
    if (mode == GFX_TOGGLE) {
        for (int i = first + 1; i < last; ++i) line[i] ^= 0xFF;
    } else if (last > first + 1) {
        std::memset(line + first + 1, mode == GFX_SET ? 0xFF : 0, static_cast<size_t>(last - first - 1));
    }
    apply(line[last], tail);
}

}  // namespace

void gfx_clear() {
    std::memset(display.image, 0, IMAGE_BANK_SHOWN_BYTES);
    std::memset(display.image + IMAGE_BANK_BYTES, 0, IMAGE_BANK_SHOWN_BYTES);
    display_unink_rows(0, TEXT_LAST_ROW);
}

GfxAddress gfx_address(int x, int y) {
    uint16_t ux = static_cast<uint16_t>(x);
    uint16_t uy = static_cast<uint16_t>(y);
    uint16_t offset = static_cast<uint16_t>(image_row_offset(uy) + (ux >> 3));
    return {offset, static_cast<uint8_t>(0x80 >> (ux & 7))};
}

void gfx_apply(int mode, uint16_t offset, uint8_t mask) {
    if (offset >= IMAGE_BYTES) return;
    const int in_bank = offset % IMAGE_BANK_BYTES;
    if (in_bank < IMAGE_BANK_SHOWN_BYTES) {
        const int y = in_bank / IMAGE_ROW_BYTES * 2 + offset / IMAGE_BANK_BYTES;
        const int col = in_bank % IMAGE_ROW_BYTES;
        display_ink(y / CELL_PIXELS, col, col);
    }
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
    if (left > right) return;
    for (int y = top; y <= bottom; ++y) span(y, left, right, mode);
}

void gfx_frame(int x1, int y1, int x2, int y2, int mode) {
    if (x1 > x2 || y1 > y2) return;
    // Each edge clipped to the image, so a frame far off the screen costs
    // no more than one on it.
    int left = std::max(x1, 0), right = std::min(x2, IMAGE_WIDTH - 1);
    int top = std::max(y1 + 1, 0), bottom = std::min(y2 - 1, IMAGE_HEIGHT - 1);
    if (left <= right) {
        if (y1 >= 0 && y1 < IMAGE_HEIGHT) span(y1, left, right, mode);
        if (y2 >= 0 && y2 < IMAGE_HEIGHT) span(y2, left, right, mode);
    }
    for (int y = top; y <= bottom; ++y) plot(x1, y, mode);
    for (int y = top; y <= bottom; ++y) plot(x2, y, mode);
}
