// The image: its layout, the drawing modes, boxes and outlines.
#include <gtest/gtest.h>

#include <cstring>

#include "support/image_probe.h"
#include "toolkit/display.h"
#include "toolkit/gfx.h"

namespace {

class Gfx : public ::testing::Test {
protected:
    void SetUp() override { std::memset(display.image, 0, sizeof display.image); }
};

TEST_F(Gfx, AddressFollowsTheInterleavedLayout) {
    // clang-format off
    struct Case {
        int x, y;
        uint16_t offset;
        uint8_t mask;
    } cases[] = {
        {0, 0, 0x0000, 0x80},   {0, 1, 0x2000, 0x80},    {7, 0, 0x0000, 0x01},
        {8, 2, 0x0051, 0x80},   {639, 199, 0x3F3F, 0x01}, {150, 30, 30 / 2 * 80 + 18, 0x02},
        {10, 51, 0x2000 + 25 * 80 + 1, 0x20},
        // The address itself does not clip: x 640 is the start of the scanline two below.
        {640, 0, 80, 0x80},
    };
    // clang-format on
    for (const Case& c : cases) {
        GfxAddress a = gfx_address(c.x, c.y);
        EXPECT_EQ(a.offset, c.offset) << c.x << "," << c.y;
        EXPECT_EQ(a.mask, c.mask) << c.x << "," << c.y;
    }
}

TEST_F(Gfx, ApplySetsTogglesAndClears) {
    // clang-format off
    struct Case {
        int mode;
        uint8_t before, after;
    } cases[] = {
        {0, 0x00, 0x10}, {0, 0x10, 0x10}, {1, 0x00, 0x10}, {1, 0x10, 0x00}, {1, 0xFF, 0xEF},
        {2, 0xFF, 0xEF}, {3, 0xFF, 0xEF}, {-1, 0x10, 0x00}, {2, 0x00, 0x00},
    };
    // clang-format on
    for (const Case& c : cases) {
        display.image[100] = c.before;
        gfx_apply(c.mode, 100, 0x10);
        EXPECT_EQ(display.image[100], c.after) << "mode " << c.mode << " on " << int(c.before);
    }
}

TEST_F(Gfx, ApplyNeverWritesOutsideTheImage) {
    uint8_t before[IMAGE_BYTES];
    std::memcpy(before, display.image, sizeof before);
    gfx_apply(0, 0x4000, 0xFF);
    gfx_apply(0, 0xFFFF, 0xFF);
    EXPECT_EQ(std::memcmp(before, display.image, sizeof before), 0);
}

TEST_F(Gfx, ClearLeavesTheUnshownBytesOfEachBank) {
    std::memset(display.image, 0xFF, sizeof display.image);
    gfx_clear();
    for (int i = 0; i < IMAGE_BYTES; ++i) {
        bool shown = (i & 0x1FFF) < 8000;
        ASSERT_EQ(display.image[i], shown ? 0x00 : 0xFF) << "byte " << i;
    }
}

TEST_F(Gfx, BoxCoversItsCornersInclusive) {
    gfx_box(5, 7, 5, 7, 0);
    EXPECT_EQ(count_lit(), 1);
    EXPECT_TRUE(lit(5, 7));

    std::memset(display.image, 0, sizeof display.image);
    gfx_box(30, 170, 50, 170, 0);  // a bar of height 0
    EXPECT_EQ(count_lit(), 21);

    std::memset(display.image, 0, sizeof display.image);
    gfx_box(30, 20, 50, 170, 0);  // the tallest bar
    EXPECT_EQ(count_lit(), 21 * 151);
    EXPECT_TRUE(lit(30, 20) && lit(50, 170));
    EXPECT_FALSE(lit(29, 100) || lit(51, 100) || lit(40, 19) || lit(40, 171));
}

TEST_F(Gfx, ToggledTwiceLeavesTheImageAsItWas) {
    for (int i = 0; i < IMAGE_BYTES; ++i) display.image[i] = static_cast<uint8_t>(i * 37);
    uint8_t before[IMAGE_BYTES];
    std::memcpy(before, display.image, sizeof before);
    gfx_box(20, 30, 60, 180, 1);
    EXPECT_NE(std::memcmp(before, display.image, sizeof before), 0);
    gfx_box(20, 30, 60, 180, 1);
    EXPECT_EQ(std::memcmp(before, display.image, sizeof before), 0);
    gfx_frame(0, 40, 330, 160, 1);
    gfx_frame(0, 40, 330, 160, 1);
    EXPECT_EQ(std::memcmp(before, display.image, sizeof before), 0);
}

TEST_F(Gfx, FrameVisitsEveryOutlinePixelOnce) {
    gfx_frame(0, 40, 330, 160, 0);
    EXPECT_EQ(count_lit(), 2 * 331 + 2 * 119);
    for (int x = 0; x <= 330; ++x) EXPECT_TRUE(lit(x, 40) && lit(x, 160)) << x;
    for (int y = 41; y <= 159; ++y) EXPECT_TRUE(lit(0, y) && lit(330, y)) << y;
    EXPECT_FALSE(lit(1, 41));
    // In toggle mode a pixel visited twice would vanish: the corners stay lit.
    std::memset(display.image, 0, sizeof display.image);
    gfx_frame(2, 42, 328, 158, 1);
    EXPECT_TRUE(lit(2, 42) && lit(328, 42) && lit(2, 158) && lit(328, 158));
    EXPECT_EQ(count_lit(), 2 * 327 + 2 * 115);
}

TEST_F(Gfx, DrawingOffTheImageIsClipped) {
    // Boxes and outlines that reach past the edges draw what is on the
    // image and nothing else: no pixel lands in the unshown bytes or in
    // another scanline.
    gfx_box(-50, -50, 700, 250, 0);
    EXPECT_EQ(count_lit(), 640 * 200);
    for (int i = 0; i < IMAGE_BYTES; ++i)
        if ((i & 0x1FFF) >= 8000) {
            ASSERT_EQ(display.image[i], 0) << "unshown byte " << i;
        }

    std::memset(display.image, 0, sizeof display.image);
    gfx_box(635, 10, 700, 10, 0);
    EXPECT_EQ(count_lit(), 5);
    EXPECT_FALSE(lit(0, 12));  // not carried into the scanline two below

    std::memset(display.image, 0, sizeof display.image);
    gfx_frame(-100000, -100000, 100000, 100000, 0);  // the whole outline lies off the image
    gfx_box(10, 10, 5, 5, 0);                        // corners the wrong way round
    gfx_frame(100, 10, 50, 20, 0);
    EXPECT_EQ(count_lit(), 0);
}

// Boxes and outlines drawn a byte at a time must light, flip and clear the
// very pixels that drawing them a pixel at a time through gfx_apply does:
// spans inside one byte, across byte edges, the whole width, clipped ones,
// a single column or row, over a patterned image, in every mode.
TEST_F(Gfx, BoxesAndFramesMatchDrawingPixelByPixel) {
    // clang-format off
    struct Rect {
        int x1, y1, x2, y2;
    } rects[] = {
        {0, 0, 0, 0},        {3, 5, 4, 5},       {1, 2, 6, 9},      {7, 10, 8, 11},    {8, 0, 15, 3},
        {5, 20, 22, 40},     {9, 1, 630, 198},   {0, 0, 639, 199},  {-3, -3, 12, 4},   {630, 190, 700, 260},
        {30, 20, 50, 170},   {20, 30, 60, 180},  {100, 50, 100, 90}, {40, 7, 300, 7},  {16, 16, 23, 23},
        {0, 40, 330, 160},   {2, 42, 328, 158},  {639, 199, 639, 199}, {-20, 100, -1, 120}, {50, 60, 40, 70},
    };
    // clang-format on
    uint8_t pattern[IMAGE_BYTES];
    for (int i = 0; i < IMAGE_BYTES; ++i) pattern[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
    uint8_t expected[IMAGE_BYTES];
    auto pixel = [](int x, int y, int mode) {
        if (x < 0 || x >= IMAGE_WIDTH || y < 0 || y >= IMAGE_HEIGHT) return;
        GfxAddress a = gfx_address(x, y);
        gfx_apply(mode, a.offset, a.mask);
    };
    for (const Rect& r : rects) {
        for (int mode : {GFX_SET, GFX_TOGGLE, GFX_CLEAR, 7}) {
            std::memcpy(display.image, pattern, sizeof pattern);
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x) pixel(x, y, mode);
            std::memcpy(expected, display.image, sizeof expected);
            std::memcpy(display.image, pattern, sizeof pattern);
            gfx_box(r.x1, r.y1, r.x2, r.y2, mode);
            EXPECT_EQ(std::memcmp(expected, display.image, sizeof expected), 0)
                << "box " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2 << " mode " << mode;

            std::memcpy(display.image, pattern, sizeof pattern);
            if (r.x1 <= r.x2 && r.y1 <= r.y2) {
                for (int x = r.x1; x <= r.x2; ++x) pixel(x, r.y1, mode);
                for (int x = r.x1; x <= r.x2; ++x) pixel(x, r.y2, mode);
                for (int y = r.y1 + 1; y <= r.y2 - 1; ++y) pixel(r.x1, y, mode);
                for (int y = r.y1 + 1; y <= r.y2 - 1; ++y) pixel(r.x2, y, mode);
            }
            std::memcpy(expected, display.image, sizeof expected);
            std::memcpy(display.image, pattern, sizeof pattern);
            gfx_frame(r.x1, r.y1, r.x2, r.y2, mode);
            EXPECT_EQ(std::memcmp(expected, display.image, sizeof expected), 0)
                << "frame " << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2 << " mode " << mode;
        }
    }
}

}  // namespace
