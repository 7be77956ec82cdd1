// The stored PNG of the web build reads back, in any PNG reader, as the
// same picture that the libpng writer gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/game_run.h"
#include "host/png.h"

namespace {

TEST(StoredPng, SamePixelsAsTheLibpngWriter) {
    const std::string dir = temp_dir();
    std::mt19937 bits(5);
    uint8_t image[16384];
    // A random image, every pixel a coin toss, with both banks of the CGA
    // layout and the unused bytes at the end of each bank.
    for (uint8_t& b : image) b = static_cast<uint8_t>(bits());
    std::string error;
    ASSERT_TRUE(host::write_png(dir + "/libpng.png", image, error)) << error;
    const std::vector<uint8_t> stored = host::stored_png(image);
    write_file(dir + "/stored.png", std::string(stored.begin(), stored.end()));
    const grey_image a = read_png_grey(dir + "/libpng.png");
    const grey_image b = read_png_grey(dir + "/stored.png");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 200);
    EXPECT_TRUE(a.grey == b.grey);
    // Line y of the picture is scanline y of the layout.
    for (int y : {0, 1, 2, 199}) {
        const uint8_t* line = image + (y & 1) * 0x2000 + (y >> 1) * 80;
        for (int x : {0, 7, 8, 639}) EXPECT_EQ(b.lit(x, y), ((line[x >> 3] >> (7 - (x & 7))) & 1) != 0);
    }
}

}  // namespace
