// Pictures from the picture file: placement, what a row replaces, and
// every way a file can be short or malformed.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/image_probe.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"
#include "toolkit/pic.h"

namespace {

using words = std::vector<uint16_t>;

std::string file_of(const words& w, size_t cut_bytes = 0) {
    std::string bytes;
    for (uint16_t v : w) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    bytes.resize(bytes.size() - cut_bytes);
    std::string path = temp_dir() + "/pictures.cg2";
    write_file(path, bytes);
    return path;
}

class Pic : public ::testing::Test {
protected:
    void SetUp() override { std::memset(display.image, 0, sizeof display.image); }
};

// Two pictures: a 10-pixel row all lit, then a picture of two rows.
const words TWO = {10, 0xFF, 0xC0, 0, 3, 0xA0, 9, 0xFF, 0x80, 0};

TEST_F(Pic, ARowLandsAtItsPositionWhateverTheShift) {
    ASSERT_EQ(pic_show(file_of({1, 0x80, 0}).c_str(), 0, 150, 30), 1);
    GfxAddress a = gfx_address(150, 30);
    EXPECT_EQ(a.offset, 15 * 80 + 18);
    EXPECT_EQ(display.image[a.offset], 0x02);

    std::memset(display.image, 0, sizeof display.image);
    ASSERT_EQ(pic_show(file_of({1, 0x80, 0}).c_str(), 0, 10, 50), 1);
    EXPECT_EQ(display.image[25 * 80 + 1], 0x20);
    EXPECT_EQ(count_lit(), 1);
}

TEST_F(Pic, IndexSelectsThePictureAndRowsGoDownOneScanlineEach) {
    ASSERT_EQ(pic_show(file_of(TWO).c_str(), 1, 13, 7), 1);
    // Row 0: 3 pixels of 0xA0 -> lit, dark, lit. Row 1: 9 pixels all lit.
    EXPECT_TRUE(lit(13, 7) && !lit(14, 7) && lit(15, 7));
    for (int x = 13; x < 22; ++x) EXPECT_TRUE(lit(x, 8)) << x;
    EXPECT_EQ(count_lit(), 2 + 9);

    std::memset(display.image, 0, sizeof display.image);
    ASSERT_EQ(pic_show(file_of(TWO).c_str(), 0, 0, 0), 1);
    EXPECT_EQ(count_lit(), 10);
}

TEST_F(Pic, EachPixelReplacesTheOneUnderItAndNothingBeside) {
    gfx_box(0, 0, 639, 199, 0);
    // 12 pixels, the first four dark; the high bytes and the bits past the
    // width are set and must show nowhere.
    ASSERT_EQ(pic_show(file_of({12, 0xFF0F, 0xFFFF, 0}).c_str(), 0, 21, 3), 1);
    for (int x = 21; x < 25; ++x) EXPECT_FALSE(lit(x, 3)) << x;
    for (int x = 25; x < 33; ++x) EXPECT_TRUE(lit(x, 3)) << x;
    EXPECT_TRUE(lit(20, 3) && lit(33, 3) && lit(40, 3)) << "beside the row";
    EXPECT_EQ(count_lit(), 640 * 200 - 4);
}

TEST_F(Pic, WidthsTakeWholePixelWords) {
    // A width of 8 takes one word, 9 takes two: the end word follows them.
    EXPECT_EQ(pic_show(file_of({8, 0xFF, 0}).c_str(), 0, 0, 0), 1);
    EXPECT_EQ(pic_show(file_of({9, 0xFF, 0x80, 0}).c_str(), 0, 0, 1), 1);
    EXPECT_EQ(pic_show(file_of({9, 0xFF, 0}).c_str(), 0, 0, 2), 0) << "the 0 is a pixel word, then the file ends";
}

TEST_F(Pic, FailuresAndWhatTheyLeave) {
    struct Case {
        const char* name;
        words file;
        size_t cut;
        int index;
        int result;
        int lit_after;
    } cases[] = {
        {"a picture with no rows", {0}, 0, 0, 1, 0},
        {"index past the last picture", TWO, 0, 2, 0, 0},
        {"a skipped picture cut short", {10, 0xFF}, 0, 1, 0, 0},
        {"a skipped row cut inside a word", {10, 0xFF, 0xC0, 0}, 3, 1, 0, 0},
        {"the end where a width is due", {4, 0xF0}, 0, 0, 0, 4},
        {"the end inside a row's pixel words", {4, 0xF0, 10, 0xFF}, 0, 0, 0, 4},
        {"half a width word", {4, 0xF0, 0}, 1, 0, 0, 4},
        {"an empty file", {}, 0, 0, 0, 0},
        {"a huge width with no pixels", {0xFFFF, 1, 2}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::memset(display.image, 0, sizeof display.image);
        EXPECT_EQ(pic_show(file_of(c.file, c.cut).c_str(), c.index, 0, 0), c.result) << c.name;
        EXPECT_EQ(count_lit(), c.lit_after) << c.name;
    }
    EXPECT_EQ(pic_show((temp_dir() + "/missing.cg2").c_str(), 0, 0, 0), 0);
    EXPECT_EQ(count_lit(), 0);
}

TEST_F(Pic, PicturesReachingOffTheImageDrawOnlyWhatIsOnIt) {
    // A row of 640 lit pixels shown at every awkward place, and 300 rows
    // below the bottom: nothing outside the shown image changes.
    words wide{640};
    for (int k = 0; k < 80; ++k) wide.push_back(0xFF);
    words file;
    for (int r = 0; r < 300; ++r) file.insert(file.end(), wide.begin(), wide.end());
    file.push_back(0);
    std::string path = file_of(file);
    for (auto [x, y] :
         {std::pair{630, 0}, {-5, 10}, {-100000, 0}, {2147483647, 0}, {0, 195}, {0, -250}, {3, -2147483647}}) {
        std::memset(display.image, 0, sizeof display.image);
        EXPECT_EQ(pic_show(path.c_str(), 0, x, y), 1) << x << "," << y;
        for (int i = 0; i < IMAGE_BYTES; ++i) {
            if ((i & 0x1FFF) >= 8000) {
                ASSERT_EQ(display.image[i], 0) << "unshown byte " << i;
            }
        }
    }
    std::memset(display.image, 0, sizeof display.image);
    pic_show(path.c_str(), 0, 630, 0);
    EXPECT_TRUE(lit(639, 0));
    EXPECT_FALSE(lit(0, 2)) << "not carried into the scanline two below";
    EXPECT_EQ(count_lit(), 10 * 200);

    std::memset(display.image, 0, sizeof display.image);
    pic_show(path.c_str(), 0, -5, 10);
    EXPECT_TRUE(lit(0, 10) && lit(634, 10) && !lit(635, 10));
}

TEST_F(Pic, AnyPictureAnywhereIsItsPixelsOneByOne) {
    // Pictures of many widths, each row its own bits (the high bytes of the
    // words set, to show nowhere), at shifted, clipped and far places over
    // a patterned image: every pixel is the picture's where the picture is
    // on the image, and the pattern everywhere else.
    uint32_t state = 99;
    auto next = [&state](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    uint8_t pattern[IMAGE_BYTES];
    for (int i = 0; i < IMAGE_BYTES; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + (i >> 9));
    for (int picture = 0; picture < 60; ++picture) {
        const int width = 1 + static_cast<int>(next(picture % 4 == 0 ? 700 : 40));
        const int rows = 1 + static_cast<int>(next(6));
        const int x = static_cast<int>(next(1400)) - 700, y = static_cast<int>(next(215)) - 8;
        words file;
        std::vector<std::vector<uint8_t>> bits(rows);
        for (int r = 0; r < rows; ++r) {
            file.push_back(static_cast<uint16_t>(width));
            for (int k = 0; k < (width - 1) / 8 + 1; ++k) {
                const uint8_t low = static_cast<uint8_t>(next(256));
                bits[r].push_back(low);
                file.push_back(static_cast<uint16_t>(0xA500 | low));
            }
        }
        file.push_back(0);
        uint8_t expected[IMAGE_BYTES];
        std::memcpy(expected, pattern, sizeof expected);
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < width; ++k) {
                const int px = x + k, py = y + r;
                if (px < 0 || px >= IMAGE_WIDTH || py < 0 || py >= IMAGE_HEIGHT) continue;
                const GfxAddress a = gfx_address(px, py);
                if (bits[r][k / 8] & (0x80 >> (k % 8)))
                    expected[a.offset] |= a.mask;
                else
                    expected[a.offset] &= static_cast<uint8_t>(~a.mask);
            }
        std::memcpy(display.image, pattern, sizeof pattern);
        ASSERT_EQ(pic_show(file_of(file).c_str(), 0, x, y), 1);
        ASSERT_EQ(std::memcmp(expected, display.image, sizeof expected), 0)
            << "picture " << picture << ": " << width << "x" << rows << " at " << x << "," << y;
    }
}

}  // namespace
