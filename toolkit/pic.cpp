// Pictures from the picture file, drawn row by row into the image.
#include "toolkit/pic.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "toolkit/display.h"
#include "toolkit/files.h"
#include "toolkit/gfx.h"
#include "pc/dos_file.h"

namespace {

using file_ptr = std::unique_ptr<FILE, decltype(&std::fclose)>;

constexpr int MAX_ROW_WORDS = 0x10000 / 8 + 1;  // the most pixel words a width word can ask for

bool read_word(FILE* f, uint16_t& word) {
    // The file is this function's alone while it reads: no lock a byte.
    int lo = getc_unlocked(f);
    if (lo == EOF) return false;
    int hi = getc_unlocked(f);
    if (hi == EOF) return false;
    word = static_cast<uint16_t>(lo | hi << 8);
    return true;
}

int row_words(uint16_t width) { return (width - 1) / 8 + 1; }

// Bit i of the shifted row buffer is the pixel at x - s + i, and it lands
// on the same bit of its image byte: the row is copied a byte at a time,
// under a mask at its two ends. A pixel that would fall outside the shown
// image is not drawn: a wide row is not carried into other scanlines.
void draw_row(const uint8_t* buffer, int s, int width, int x, int64_t y) {
    if (y < 0 || y >= IMAGE_HEIGHT) return;
    uint8_t* line = display.image + image_row_offset(static_cast<int>(y));
    const int64_t first = std::max<int64_t>(x, 0), last = std::min<int64_t>(int64_t{x} + width - 1, IMAGE_WIDTH - 1);
    if (first > last) return;
    display_ink(static_cast<int>(y >> 3), static_cast<int>(first >> 3), static_cast<int>(last >> 3));
    const int64_t base = (int64_t{x} - s) / 8;  // the image byte of buffer byte 0
    const int64_t first_bit = s, last_bit = s + width - 1;
    const int64_t from = std::max(first_bit / 8, -base), to = std::min(last_bit / 8, IMAGE_ROW_BYTES - 1 - base);
    for (int64_t j = from; j <= to; ++j) {
        const int lo = static_cast<int>(std::max(first_bit, 8 * j) - 8 * j);
        const int hi = static_cast<int>(std::min(last_bit, 8 * j + 7) - 8 * j);
        const uint8_t mask = static_cast<uint8_t>((0xFF >> lo) & (0xFF << (7 - hi)));
        uint8_t& b = line[base + j];
        b = static_cast<uint8_t>((b & ~mask) | (buffer[j] & mask));
    }
}

}  // namespace

int pic_show(const char* name, int index, int x, int y) {
    char path[FILE_PATH_CHARS + 1];
    file_find(name, path);
    file_ptr file(dos_open_read(path), &std::fclose);
    if (!file) return 0;
    FILE* f = file.get();

    // Skip the pictures before the one asked for.
    uint16_t word = 0;
    for (int skipped = 0; skipped < index;) {
        if (!read_word(f, word)) return 0;
        if (word == 0) {
            ++skipped;
            continue;
        }
        for (int k = row_words(word); k > 0; --k)
            if (!read_word(f, word)) return 0;
    }

    int s = ((x % 8) + 8) % 8;  // x mod 8, also for a negative x
    static uint8_t buffer[MAX_ROW_WORDS + 1];
    for (int64_t row = 0;; ++row) {
        uint16_t width = 0;
        if (!read_word(f, width)) return 0;
        if (width == 0) return 1;
        int n = row_words(width);
        uint8_t carry = 0;
        for (int k = 0; k < n; ++k) {
            if (!read_word(f, word)) return 0;
            uint8_t low = static_cast<uint8_t>(word & 0xFF);
            buffer[k] = static_cast<uint8_t>(low >> s | carry);
            carry = s == 0 ? 0 : static_cast<uint8_t>(low << (8 - s));
        }
        buffer[n] = carry;
        draw_row(buffer, s, width, x, int64_t{y} + row);
    }
}
