// Any bytes as the picture file, any picture and any position: pic_show must
// stay inside the image, and draw and answer exactly as the format says,
// worked out here pixel by pixel.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/image.h"
#include "fuzz_support.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"
#include "toolkit/pic.h"

namespace {

uint8_t before[IMAGE_BYTES];
uint8_t want[IMAGE_BYTES];

void set_pixel(uint8_t* image, int64_t x, int64_t y, bool lit) {
    if (x < 0 || x >= IMAGE_WIDTH || y < 0 || y >= IMAGE_HEIGHT) return;
    uint8_t& b = image[image_row_offset(y) + x / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
    b = lit ? (b | mask) : (b & ~mask);
}

// Picture `index` of the words drawn at (x, y) into image; the result that
// pic_show is to give.
int draw_expected(const std::vector<uint8_t>& file, int index, int x, int y, uint8_t* image) {
    size_t pos = 0;
    auto word = [&](uint16_t& w) {
        if (pos + 2 > file.size()) return false;
        w = static_cast<uint16_t>(file[pos] | file[pos + 1] << 8);
        pos += 2;
        return true;
    };
    uint16_t w = 0;
    for (int skipped = 0; skipped < index;) {
        if (!word(w)) return 0;
        if (w == 0)
            ++skipped;
        else
            for (int k = (w - 1) / 8 + 1; k > 0; --k)
                if (!word(w)) return 0;
    }
    for (int64_t row = 0;; ++row) {
        uint16_t width = 0;
        if (!word(width)) return 0;
        if (width == 0) return 1;
        std::vector<uint8_t> pixels;
        for (int k = (width - 1) / 8 + 1; k > 0; --k) {
            if (!word(w)) return 0;
            pixels.push_back(static_cast<uint8_t>(w & 0xFF));
        }
        for (int j = 0; j < width; ++j)
            set_pixel(image, int64_t{x} + j, int64_t{y} + row, pixels[j / 8] & (0x80 >> (j % 8)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_dir() + "/fuzz.cg2";
    FuzzedDataProvider in(data, size);
    // Mostly the first pictures near the image; now and then anything at all.
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    const int index = mode & 1 ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(0, 3);
    const int x = mode & 2 ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-40, 680);
    const int y = mode & 4 ? in.ConsumeIntegral<int>() : in.ConsumeIntegralInRange(-20, 220);
    const uint8_t fill = in.ConsumeIntegral<uint8_t>();
    const std::vector<uint8_t> file = in.ConsumeRemainingBytes<uint8_t>();
    fuzz_write(path, file.data(), file.size());

    // A patterned image, so that a pixel wrongly kept or changed shows.
    for (int i = 0; i < IMAGE_BYTES; ++i) before[i] = static_cast<uint8_t>(fill ^ (i * 37 >> 3));
    std::memcpy(display.image, before, sizeof before);
    std::memcpy(want, before, sizeof before);

    const int result = pic_show(path.c_str(), index, x, y);
    const int expected = draw_expected(file, index, x, y, want);
    FUZZ_CHECK(result == expected, "(the result)");
    FUZZ_CHECK(std::memcmp(display.image, want, sizeof want) == 0, "(the image drawn)");
    return 0;
}
