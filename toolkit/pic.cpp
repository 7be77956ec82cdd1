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
    int lo = std::fgetc(f);
    if (lo == EOF) return false;
    int hi = std::fgetc(f);
    if (hi == EOF) return false;
    word = static_cast<uint16_t>(lo | hi << 8);
    return true;
}

int row_words(uint16_t width) { return (width - 1) / 8 + 1; }

// Bit i of the shifted row buffer is the pixel at x - s + i, and it lands
// on the same bit of its image byte. A pixel that would fall outside the
// shown image is not drawn: a wide row is not carried into other scanlines.
void draw_row(const uint8_t* buffer, int s, int width, int x, int64_t y) {
    if (y < 0 || y >= IMAGE_HEIGHT) return;
    uint8_t* line = display.image + image_row_offset(static_cast<int>(y));
    const int64_t first = std::max<int64_t>(x, 0), last = std::min<int64_t>(int64_t{x} + width - 1, IMAGE_WIDTH - 1);
    if (first <= last) display_ink(static_cast<int>(y >> 3), static_cast<int>(first >> 3), static_cast<int>(last >> 3));
    for (int i = s; i < s + width; ++i) {
        int64_t px = int64_t{x} - s + i;
        if (px < 0 || px >= IMAGE_WIDTH) continue;
        uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
        uint8_t& b = line[px / 8];
        if (buffer[i / 8] & mask)
            b |= mask;
        else
            b &= static_cast<uint8_t>(~mask);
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
