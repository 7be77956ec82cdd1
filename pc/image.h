// The PC's 640x200 one-bit graphics image as its video memory holds it
// (the CGA layout): even scanlines in bank 0 at 0x0000, odd ones in bank 1
// at 0x2000, 80 bytes a scanline, the leftmost pixel in the top bit.
#pragma once

#include <cstdint>

constexpr int IMAGE_WIDTH = 640;
constexpr int IMAGE_HEIGHT = 200;
constexpr int IMAGE_ROW_BYTES = IMAGE_WIDTH / 8;
constexpr int IMAGE_BANK_BYTES = 0x2000;
// The bytes of a bank that are shown (its 100 scanlines); the 192 after
// them are video memory that no scanline reads.
constexpr int IMAGE_BANK_SHOWN_BYTES = IMAGE_HEIGHT / 2 * IMAGE_ROW_BYTES;
constexpr int IMAGE_BYTES = 2 * IMAGE_BANK_BYTES;

// The offset of scanline y's first byte (y >= 0).
constexpr int image_row_offset(int y) { return (y & 1) * IMAGE_BANK_BYTES + (y >> 1) * IMAGE_ROW_BYTES; }
