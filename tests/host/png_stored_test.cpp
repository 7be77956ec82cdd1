// The stored PNGs of the web build read back, in any PNG reader, as the
// same pictures that the libpng writer gives.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <random>

#include "host/png.h"
#include "pc/image.h"
#include "support/game_run.h"

namespace {

// A PNG in memory as red, green and blue bytes; empty when unreadable.
std::vector<uint8_t> rgb_of(const std::string& file, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return out;
}

TEST(StoredPng, TheImageHasTheSamePixelsAsFromLibpng) {
    std::mt19937 bits(5);
    uint8_t image[IMAGE_BYTES];
    // Every pixel a coin toss, in both banks of the layout.
    for (uint8_t& b : image) b = static_cast<uint8_t>(bits());
    const std::string dir = temp_dir();
    write_file(dir + "/libpng.png", host::png_of_image(image));
    write_file(dir + "/stored.png", host::stored_png_of_image(image));
    const grey_image a = read_png_grey(dir + "/libpng.png");
    const grey_image b = read_png_grey(dir + "/stored.png");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(b.width, IMAGE_WIDTH);
    ASSERT_EQ(b.height, IMAGE_HEIGHT);
    EXPECT_TRUE(a.grey == b.grey);
    // Line y of the picture is scanline y of the layout.
    for (int y : {0, 1, 2, 199}) {
        const uint8_t* line = image + image_row_offset(y);
        for (int x : {0, 7, 8, 639}) EXPECT_EQ(b.lit(x, y), ((line[x >> 3] >> (7 - (x & 7))) & 1) != 0);
    }
}

TEST(StoredPng, AColourPictureOfManyBlocksHasTheSamePixels) {
    // 300 x 250 pixels: 225 250 bytes of rows, four stored blocks.
    const int w = 300, h = 250;
    std::mt19937 bits(6);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (uint8_t& b : rgb) b = static_cast<uint8_t>(bits());
    int sw = 0, sh = 0, lw = 0, lh = 0;
    const std::vector<uint8_t> stored = rgb_of(host::stored_png_of_rgb(w, h, rgb.data()), sw, sh);
    const std::vector<uint8_t> libpng = rgb_of(host::png_of_rgb(w, h, rgb.data()), lw, lh);
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
    EXPECT_TRUE(stored == rgb);
    EXPECT_TRUE(libpng == rgb);
}

}  // namespace
