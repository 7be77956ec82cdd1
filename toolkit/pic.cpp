// Pictures from the picture file, drawn row by row into the image.
#include "toolkit/pic.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "toolkit/display.h"
#include "toolkit/files.h"
#include "toolkit/gfx.h"
#include "toolkit/state.h"
#include "pc/whole_file.h"

namespace {

using file_ptr = std::unique_ptr<FILE, decltype(&std::fclose)>;

constexpr int MAX_ROW_WORDS = 0x10000 / 8 + 1;  // the most pixel words a width word can ask for

// The picture file, read whole at once: the words are taken from memory.
struct words {
    std::string bytes;
    size_t at = 0;
};

uint8_t byte_at(const words& w, size_t i) { return static_cast<uint8_t>(w.bytes[i]); }

bool read_word(words& w, uint16_t& word) {
    if (w.bytes.size() - w.at < 2) return false;
    word = static_cast<uint16_t>(byte_at(w, w.at) | byte_at(w, w.at + 1) << 8);
    w.at += 2;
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
    if (from > to) return;
    auto put = [&](int64_t j) {
        const int lo = static_cast<int>(std::max(first_bit, 8 * j) - 8 * j);
        const int hi = static_cast<int>(std::min(last_bit, 8 * j + 7) - 8 * j);
        const uint8_t mask = static_cast<uint8_t>((0xFF >> lo) & (0xFF << (7 - hi)));
        uint8_t& b = line[base + j];
        b = static_cast<uint8_t>((b & ~mask) | (buffer[j] & mask));
    };
    // Only the two end bytes may be partly the row's; those between are whole.
    put(from);
    if (to == from) return;
    if (to > from + 1) std::memcpy(line + base + from + 1, buffer + from + 1, static_cast<size_t>(to - from - 1));
    put(to);
}

// The first picture file that could not be opened, "" for none.
GAME_STATE std::string missing_file;

}  // namespace

const char* pic_missing() { return missing_file.empty() ? nullptr : missing_file.c_str(); }

void pic_reset() { missing_file.clear(); }

int pic_show(const char* name, int index, int x, int y) {
    words f;
    {
        file_ptr file(file_open_read(name), &std::fclose);
        if (!file) {
            if (missing_file.empty()) missing_file = name;
            return 0;
        }
        // As far as it reads: what a failed read leaves out is the file's end.
        read_whole_stream(file.get(), SIZE_MAX, f.bytes);
    }

    // Skip the pictures before the one asked for.
    uint16_t word = 0;
    for (int skipped = 0; skipped < index;) {
        if (!read_word(f, word)) return 0;
        if (word == 0) {
            ++skipped;
            continue;
        }
        const size_t row_bytes = 2 * static_cast<size_t>(row_words(word));
        if (f.bytes.size() - f.at < row_bytes) return 0;
        f.at += row_bytes;
    }

    int s = ((x % 8) + 8) % 8;  // x mod 8, also for a negative x
    static uint8_t buffer[MAX_ROW_WORDS + 1];
    for (int64_t row = 0;; ++row) {
        uint16_t width = 0;
        if (!read_word(f, width)) return 0;
        if (width == 0) return 1;
        const int n = row_words(width);
        // A row cut short by the file's end is not drawn.
        if (f.bytes.size() - f.at < 2 * static_cast<size_t>(n)) return 0;
        const uint8_t* pixels =
            reinterpret_cast<const uint8_t*>(f.bytes.data()) + f.at;  // a pixel byte, then a byte unused
        f.at += 2 * static_cast<size_t>(n);
        uint8_t carry = 0;
        if (s == 0) {
            for (int k = 0; k < n; ++k) buffer[k] = pixels[2 * k];
        } else {
            for (int k = 0; k < n; ++k) {
                const uint8_t low = pixels[2 * k];
                buffer[k] = static_cast<uint8_t>(low >> s | carry);
                carry = static_cast<uint8_t>(low << (8 - s));
            }
        }
        buffer[n] = carry;
        draw_row(buffer, s, width, x, int64_t{y} + row);
    }
}
