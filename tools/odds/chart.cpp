// The win shares as a bar chart, drawn with the game's own toolkit (app/drawing.h) into its
// 640x200 image (the look of the vote's chart), and given as a monitor of
// the PC showed it: 4:3, at twice its width, dark ink on light paper, so
// that it reads where it is shared (a page, a message, a print).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/drawing.h"
#include "host/phosphor.h"
#include "host/png.h"
#include "odds.h"

namespace odds {

namespace {

constexpr int BASE_Y = 175;   // the bars stand on this scanline
constexpr int TALLEST = 128;  // the height of the top of the scale
constexpr int NAME_ROW = 23;
// The picture as shared: 4:3, each of the PC's pixels 2 wide and 4.8 high.
constexpr int SHARED_WIDTH = 2 * IMAGE_WIDTH, SHARED_HEIGHT = SHARED_WIDTH * 3 / 4;

// Text as the chart shows it: no control characters, at most room long.
std::string shown(const std::string& text, size_t room) {
    std::string out = text.substr(0, room);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32) c = '?';
    return out;
}

void text_at(int col, int row, const std::string& text) {
    if (col < 0) col = 0;
    app::drawing_text(col, row, shown(text, static_cast<size_t>(std::max(0, 79 - col))));
}

// The image at 4:3 in the paper palette, each pixel of the picture taken
// from the PC's pixel under its centre.
std::string shared_png(const uint8_t* image) {
    const host::phosphor paper = host::phosphor_named("paper");
    std::vector<uint8_t> rgb(static_cast<size_t>(SHARED_WIDTH) * SHARED_HEIGHT * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < SHARED_HEIGHT; ++y) {
        const uint8_t* row = image + image_row_offset((2 * y + 1) * IMAGE_HEIGHT / (2 * SHARED_HEIGHT));
        for (int x = 0; x < SHARED_WIDTH; ++x) {
            const int px = x * IMAGE_WIDTH / SHARED_WIDTH;
            const host::colour c = (row[px / 8] >> (7 - px % 8)) & 1 ? paper.lit : paper.dark;
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
        }
    }
    return host::png_of_rgb(SHARED_WIDTH, SHARED_HEIGHT, rgb.data());
}

}  // namespace

std::string chart_png(const table& t, const std::string& roster, int days) {
    app::drawing_start();
    const int count = static_cast<int>(t.candidates.size());
    double top = 0.1;  // the scale: the highest share, up to the next tenth
    for (const candidate_odds& c : t.candidates) top = std::max(top, std::ceil(c.high * 10 - 1e-9) / 10);
    // Which roster and campaign on the first line, what the bars are on the
    // second, each centred.
    char what[160], scale[128];
    std::snprintf(what, sizeof what, "%s, %d days", shown(roster, 60).c_str(), days);
    std::snprintf(scale, sizeof scale, "Win shares over %lld campaigns%s (scale 0-%d %%)",
                  static_cast<long long>(t.campaigns), t.exact ? ", exact" : " with 95 % intervals",
                  static_cast<int>(std::lround(top * 100)));
    text_at((80 - static_cast<int>(std::strlen(what))) / 2, 0, what);
    text_at((80 - static_cast<int>(std::strlen(scale))) / 2, 1, scale);
    app::drawing_box(0, BASE_Y + 1, IMAGE_WIDTH - 1, BASE_Y + 1, app::drawing_ink::lit);
    const int column = count > 0 ? IMAGE_WIDTH / count : IMAGE_WIDTH;
    for (int i = 0; i < count; ++i) {
        const candidate_odds& c = t.candidates[i];
        const int left = i * column, centre = left + column / 2, half = std::max(2, column / 5);
        const int height = static_cast<int>(std::lround(c.win_share / top * TALLEST));
        if (height > 0) app::drawing_box(centre - half, BASE_Y - height + 1, centre + half, BASE_Y, app::drawing_ink::lit);
        if (!t.exact) {
            // The interval: a line with a cap at either end, drawn across the bar.
            const int low = BASE_Y - static_cast<int>(std::lround(c.low / top * TALLEST));
            const int high = BASE_Y - static_cast<int>(std::lround(c.high / top * TALLEST));
            app::drawing_box(centre, high, centre, std::max(high, low - 1), app::drawing_ink::toggled);
            app::drawing_box(centre - 3, high, centre + 3, high, app::drawing_ink::toggled);
            app::drawing_box(centre - 3, low, centre + 3, low, app::drawing_ink::toggled);
        }
        char label[16];
        std::snprintf(label, sizeof label, "%.1f%%", 100 * c.win_share);
        const int bar_top = BASE_Y - std::max(height, static_cast<int>(std::lround(c.high / top * TALLEST)));
        const int label_row = std::max(3, bar_top / 8 - 1);
        const int cols = column / 8;
        text_at((centre / 8) - static_cast<int>(std::string(label).size()) / 2, label_row, label);
        const std::string name = shown(c.name, static_cast<size_t>(std::max(1, cols - 1)));
        text_at(centre / 8 - static_cast<int>(name.size()) / 2, NAME_ROW, name);
    }
    return shared_png(app::drawing_image());
}

}  // namespace odds
