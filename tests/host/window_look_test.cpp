// The window's picture: a 4:3 monitor letterboxed in any window, the first
// window size on common desktops, and the sharp enlargement.
#include <gtest/gtest.h>

#include <random>

#include "host/window_banner.h"
#include "host/window_look.h"
#include "pc/font.h"

namespace {

using host::box;

TEST(WindowLook, PictureIsTheLargestCentred4By3Box) {
    // clang-format off
    const struct {
        int w, h;
        box want;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1280, 960, {0, 0, 1280, 960}},
        {1000, 600, {100, 0, 800, 600}},     // wide: bars left and right
        {700, 900, {0, 187, 700, 525}},      // tall: bars above and below
        {1280, 1024, {0, 32, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {0, 0, {0, 0, 0, 0}},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(host::picture_box(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(WindowLook, PictureInTheOtherScalings) {
    using host::scaling;
    // clang-format off
    const struct {
        scaling mode;
        int w, h;
        box want;
    } cases[] = {
        {scaling::whole, 640, 480, {0, 0, 640, 480}},
        {scaling::whole, 1000, 600, {180, 60, 640, 480}},   // 1 x 640x480, not 800x600
        {scaling::whole, 1920, 1080, {320, 60, 1280, 960}},
        {scaling::whole, 1279, 959, {319, 239, 640, 480}},
        {scaling::whole, 600, 400, {33, 0, 533, 400}},      // smaller than 640x480: as fit
        {scaling::stretch, 1000, 600, {0, 0, 1000, 600}},
        {scaling::stretch, 321, 977, {0, 0, 321, 977}},
        {scaling::stretch, -5, 10, {0, 0, 0, 10}},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(host::picture_box(c.w, c.h, c.mode), c.want) << int(c.mode) << " " << c.w << "x" << c.h;
    EXPECT_EQ(host::scaling_named("whole"), scaling::whole);
    EXPECT_EQ(host::scaling_named("stretch"), scaling::stretch);
    EXPECT_EQ(host::scaling_named("fit"), scaling::fit);
    EXPECT_EQ(host::scaling_named("zoom"), scaling::fit);
}

TEST(WindowLook, OpensAtTheLargestWholeSizeThatFitsTheDesktop) {
    // clang-format off
    const struct {
        int desk_w, desk_h, w, h;
    } cases[] = {
        {1024, 768, 640, 480},     // Xvfb's usual screen
        {1366, 728, 640, 480},     // a laptop less its panel
        {1920, 1040, 1280, 960},
        {2560, 1400, 1280, 960},   // 1440 tall less a panel: 3 x 480 does not fit
        {3840, 2120, 2560, 1920},
        {800, 500, 581, 436},      // not even 640x480: the largest 4:3 that fits
    };
    // clang-format on
    for (const auto& c : cases) {
        int w = 0, h = 0;
        host::opening_size(c.desk_w, c.desk_h, w, h);
        EXPECT_EQ(w, c.w) << c.desk_w << "x" << c.desk_h;
        EXPECT_EQ(h, c.h) << c.desk_w << "x" << c.desk_h;
    }
}

TEST(WindowLook, CursorCoversItsScaledCell) {
    const box pic{100, 0, 800, 600};
    EXPECT_EQ(host::cell_box(pic, 0, 0), (box{100, 0, 10, 24}));
    EXPECT_EQ(host::cell_box(pic, 79, 24), (box{890, 576, 10, 24}));
    // At 640x480 a cell is 8 pixels wide and 19 or 20 tall; the cells of a
    // column tile it without gaps.
    const box one{0, 0, 640, 480};
    int y = 0;
    for (int row = 0; row < 25; ++row) {
        const box c = host::cell_box(one, 3, row);
        EXPECT_EQ(c.x, 24);
        EXPECT_EQ(c.w, 8);
        EXPECT_EQ(c.y, y);
        EXPECT_TRUE(c.h == 19 || c.h == 20) << c.h;
        y += c.h;
    }
    EXPECT_EQ(y, 480);
}

// Sharp: every image pixel becomes a block of picture pixels, with at most
// one blended pixel where two meet, none at whole multiples, and the centre
// of each block mostly its own pixel.
TEST(WindowLook, EnlargementIsSharp) {
    // clang-format off
    const struct {
        int in, out;
    } cases[] = {
        {640, 640}, {640, 1280}, {200, 400}, {200, 600},   // whole multiples
        {200, 480}, {200, 960}, {200, 1080}, {640, 800},   // 2.4, 4.8, 5.4, 1.25
        {640, 1066}, {200, 525}, {640, 1440}, {200, 241},
    };
    // clang-format on
    for (const auto& c : cases) {
        const host::scale_axis a = host::make_scale_axis(c.in, c.out);
        ASSERT_EQ(static_cast<int>(a.first.size()), c.out);
        const bool whole = c.out % c.in == 0;
        std::vector<int> blends_at(c.in, 0);  // blended picture pixels where pixel j - 1 meets j
        for (int i = 0; i < c.out; ++i) {
            ASSERT_TRUE(a.second[i] == a.first[i] || a.second[i] == a.first[i] + 1) << c.in << "->" << c.out;
            if (i > 0) {
                ASSERT_GE(a.first[i], a.first[i - 1]);
            }
            if (a.first[i] != a.second[i] && a.weight[i] != 0) ++blends_at[a.second[i]];
        }
        for (int j = 0; j < c.in; ++j) {
            EXPECT_LE(blends_at[j], whole ? 0 : 1)
                << c.in << "->" << c.out << " between pixels " << j - 1 << " and " << j;
        }
        EXPECT_EQ(a.first.front(), 0);
        EXPECT_EQ(a.second.back(), c.in - 1);
        for (int j = 0; j < c.in; ++j) {
            const int centre = static_cast<int>((j + 0.5) * c.out / c.in);
            const int own = (a.first[centre] == j ? 256 - a.weight[centre] : 0) +
                            (a.second[centre] == j && a.second[centre] != a.first[centre] ? a.weight[centre] : 0);
            EXPECT_GT(own, 128) << c.in << "->" << c.out << ": pixel " << j;
        }
    }
}

host::pixel_plane random_plane(std::mt19937& rng) {
    host::pixel_plane p(IMAGE_WIDTH * IMAGE_HEIGHT);
    for (auto& v : p) v = rng() & 1;
    return p;
}

std::vector<uint32_t> draw_all(const host::pixel_plane& p, const host::scale_axis& cols, const host::scale_axis& rows,
                               const uint32_t shade[257], int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEF);
    host::draw_picture(p, cols, rows, shade, {0, 0, w, h}, px.data(), w);
    return px;
}

// The window draws only what changed: drawing the changed area over the
// old picture must give exactly the picture drawn afresh.
TEST(WindowLook, RedrawingTheChangedAreaGivesTheWholeNewPicture) {
    uint32_t shade[257];
    for (int i = 0; i <= 256; ++i) shade[i] = static_cast<uint32_t>(i);
    std::mt19937 rng(7);
    // clang-format off
    const struct {
        int w, h;
    } sizes[] = {{640, 480}, {800, 600}, {1066, 800}, {321, 241}};
    // clang-format on
    for (const auto& s : sizes) {
        const host::scale_axis cols = host::make_scale_axis(IMAGE_WIDTH, s.w);
        const host::scale_axis rows = host::make_scale_axis(IMAGE_HEIGHT, s.h);
        for (int trial = 0; trial < 8; ++trial) {
            const host::pixel_plane before = random_plane(rng);
            host::pixel_plane after = before;
            // A change as the game makes them: a character cell, a bar, a
            // single pixel at an edge.
            const int x0 = static_cast<int>(rng() % 640), y0 = static_cast<int>(rng() % 200);
            const int x1 = std::min(640, x0 + 1 + static_cast<int>(rng() % (trial < 4 ? 8 : 40)));
            const int y1 = std::min(200, y0 + 1 + static_cast<int>(rng() % 8));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) after[y * 640 + x] ^= 1;

            std::vector<uint32_t> drawn = draw_all(before, cols, rows, shade, s.w, s.h);
            host::box area;
            ASSERT_TRUE(host::changed_area(before, after, cols, rows, area));
            host::draw_picture(after, cols, rows, shade, area, drawn.data(), s.w);
            EXPECT_EQ(drawn, draw_all(after, cols, rows, shade, s.w, s.h))
                << s.w << "x" << s.h << ", change " << x0 << "," << y0 << " to " << x1 << "," << y1;
        }
        host::box area;
        const host::pixel_plane same = random_plane(rng);
        EXPECT_FALSE(host::changed_area(same, same, cols, rows, area));
    }
}

// The picture pixel by pixel as the filter defines it: each one the blend
// of the four image pixels around its centre.
std::vector<uint32_t> filtered(const host::pixel_plane& p, const host::scale_axis& cols, const host::scale_axis& rows,
                               const uint32_t shade[257], int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = cols.first[x], b = cols.second[x], wx = cols.weight[x], wy = rows.weight[y];
            const uint8_t* top = p.data() + rows.first[y] * IMAGE_WIDTH;
            const uint8_t* bottom = p.data() + rows.second[y] * IMAGE_WIDTH;
            const int upper = top[a] * (256 - wx) + top[b] * wx;
            const int lower = bottom[a] * (256 - wx) + bottom[b] * wx;
            px[static_cast<size_t>(y) * w + x] = shade[(upper * (256 - wy) + lower * wy + 128) >> 8];
        }
    return px;
}

// Widths that are whole multiples of the image's take a short way through
// the filter; every size must come out as the filter gives it.
TEST(WindowLook, EverySizeIsDrawnAsTheFilterGivesIt) {
    uint32_t shade[257];
    for (int i = 0; i <= 256; ++i) shade[i] = static_cast<uint32_t>(i * 7 + 1);
    std::mt19937 rng(11);
    const host::pixel_plane plane = random_plane(rng);
    // clang-format off
    const struct {
        int w, h;
        bool whole;
    } sizes[] = {{640, 480, true}, {1280, 960, true}, {1280, 200, true}, {640, 241, true},
                 {800, 600, false}, {1066, 800, false}};
    // clang-format on
    for (const auto& s : sizes) {
        const host::scale_axis cols = host::make_scale_axis(IMAGE_WIDTH, s.w);
        const host::scale_axis rows = host::make_scale_axis(IMAGE_HEIGHT, s.h);
        EXPECT_EQ(cols.whole, s.whole) << s.w;
        EXPECT_EQ(draw_all(plane, cols, rows, shade, s.w, s.h), filtered(plane, cols, rows, shade, s.w, s.h))
            << s.w << "x" << s.h;
    }
}

TEST(WindowLook, ImageUnpacksFromTheCgaBanks) {
    uint8_t image[16384] = {};
    image[0] = 0x80;       // (0, 0)
    image[0x2000] = 0x01;  // (7, 1)
    image[0x3F3F] = 0x01;  // (639, 199)
    image[80 + 1] = 0x40;  // (9, 2)
    host::pixel_plane p;
    host::unpack_image(image, p);
    int lit = 0;
    for (uint8_t v : p) lit += v;
    EXPECT_EQ(lit, 4);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1 * 640 + 7], 1);
    EXPECT_EQ(p[199 * 640 + 639], 1);
    EXPECT_EQ(p[2 * 640 + 9], 1);
}

// The farewell of a game left unfinished, as long as the run says it.
const std::string FAREWELL =
    "the game is saved in /home/ann/.local/state/kavotia/2027-01-03-055012.rec; continue it with: kavotia "
    "--resume (or the menu's \"Continue the last game\")";

bool inside(const host::box& small, const host::box& big) {
    return small.x >= big.x && small.y >= big.y && small.x + small.w <= big.x + big.w &&
           small.y + small.h <= big.y + big.h;
}

bool overlaps(const host::box& a, const host::box& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(WindowBanner, TheSignAndTheFarewellGoInTheLetterboxElseOverThePicturesBottom) {
    // clang-format off
    struct Case {
        const char* what;
        int w, h;
        host::scaling scaling;
        std::string text;
        bool over_picture;
    } cases[] = {
        {"full screen on a wide display: a bar at each side", 1280, 800, host::scaling::fit, "a key goes on", false},
        {"the farewell there too", 1280, 800, host::scaling::fit, FAREWELL, false},
        {"a tall window: bars above and below", 700, 760, host::scaling::fit, "a key goes on", false},
        {"whole multiples: a border all round", 1400, 1000, host::scaling::whole, FAREWELL, false},
        {"a window of 4:3: no bar", 640, 480, host::scaling::fit, "a key goes on", true},
        {"the farewell with no bar", 1280, 960, host::scaling::fit, FAREWELL, true},
        {"a bar too narrow for a word", 650, 480, host::scaling::fit, "a key goes on", true},
        {"stretched: the picture is the window", 1021, 767, host::scaling::stretch, "a key goes on", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::box picture = host::picture_box(c.w, c.h, c.scaling);
        const host::banner_layout b = host::lay_out_banner(c.text, c.w, c.h, picture);
        EXPECT_EQ(b.over_picture, c.over_picture);
        ASSERT_TRUE(inside(b.area, {0, 0, c.w, c.h}));
        if (c.over_picture) {
            EXPECT_TRUE(inside(b.area, picture));
            EXPECT_EQ(b.area.y + b.area.h, picture.y + picture.h) << "at the picture's bottom";
            EXPECT_LE(b.area.h, picture.h / 4) << "a few of its rows, not the picture";
        } else {
            EXPECT_FALSE(overlaps(b.area, picture)) << "the picture stays whole";
        }
        // Every character of it, in order, each line within the area (a
        // word broken only where no line holds it).
        std::string said;
        const int cell = 8 * b.scale;
        EXPECT_LE(static_cast<int>(b.lines.size()) * cell, b.area.h);
        for (const std::string& line : b.lines) {
            EXPECT_LE(static_cast<int>(line.size()) * cell, b.area.w) << line;
            said += (said.empty() ? "" : " ") + line;
        }
        auto unblanked = [](std::string t) {
            std::erase(t, ' ');
            return t;
        };
        EXPECT_EQ(unblanked(said), unblanked(c.text));
        if (b.scale > 1) {
            EXPECT_EQ(said, c.text) << "words whole";
        }
    }
}

TEST(WindowBanner, ItIsDrawnInThePcsCharactersOverItsAreaAlone) {
    const int w = 1280, h = 800;
    const host::box picture = host::picture_box(w, h);
    const host::banner_layout b = host::lay_out_banner("a key goes on", w, h, picture);
    constexpr uint32_t UNTOUCHED = 7, DARK = 0, LIT = 1;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, UNTOUCHED);
    host::draw_banner(b, DARK, LIT, pixels.data(), w);
    // Each line read back cell by cell through the font, the scale's
    // blocks taken as one pixel.
    std::vector<std::string> read;
    int drawn_outside = 0, left_inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = inside({x, y, 1, 1}, b.area),
                       untouched = pixels[static_cast<size_t>(y) * w + x] == UNTOUCHED;
            drawn_outside += !in && !untouched;
            left_inside += in && untouched;
        }
    EXPECT_EQ(drawn_outside, 0);
    EXPECT_EQ(left_inside, 0) << "the area is blanked whole";
    const int cell = 8 * b.scale;
    int top = b.area.y + (b.area.h - static_cast<int>(b.lines.size()) * cell) / 2;
    for (const std::string& line : b.lines) {
        const int left = b.area.x + (b.area.w - static_cast<int>(line.size()) * cell) / 2;
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            uint8_t rows[8] = {};
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    const int x = left + static_cast<int>(i) * cell + gx * b.scale, y = top + gy * b.scale;
                    if (pixels[static_cast<size_t>(y) * w + x] == LIT) rows[gy] |= static_cast<uint8_t>(0x80 >> gx);
                }
            text += static_cast<char>(match_glyph(rows));
        }
        read.push_back(text);
        top += cell;
    }
    EXPECT_EQ(read, b.lines);
}

}  // namespace
