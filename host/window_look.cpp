/*
 * Places the one-bit image in a window and scales it with blended edges. picture_box chooses the
 * rectangle, and make_scale_axis works out, separately for columns and rows, which two image
 * pixels each picture pixel mixes and in what proportion. unpack_image makes the plane of one byte
 * per pixel that changed_area compares and draw_picture reads, both through the same pair of axes.
 * Nothing is kept between calls: the caller owns the planes and axes.
 */
#include "host/window_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace host {

// An unknown name quietly counts as fit.
scaling scaling_named(const std::string& name) {
    if (name == "whole") return scaling::whole;
    if (name == "stretch") return scaling::stretch;
    return scaling::fit;
}

box picture_box(int w, int h, scaling mode) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (mode == scaling::stretch) return {0, 0, w, h};
    // In whole mode 1920 by 1080 gives n = 2, a picture of 1280 by 960 at (320, 60). A window too
    // small for n = 1 falls through to the fit below.
    const int n = std::min(w / 640, h / 480);
    if (mode == scaling::whole && n >= 1) return {(w - 640 * n) / 2, (h - 480 * n) / 2, 640 * n, 480 * n};
    int bw = w;
    int bh = w * 3 / 4;
    // Full width is tried first, then full height: 1920 by 1080 would need 1440 rows, so it
    // becomes 1440 by 1080.
    if (bh > h) {
        bh = h;
        bw = h * 4 / 3;
    }
    return {(w - bw) / 2, (h - bh) / 2, bw, bh};
}

void opening_size(int w, int h, int& win_w, int& win_h) {
    // Room for the title bar and the frame that the desktop adds.
    const int room_w = w - 16;
    const int room_h = h - 64;
    const int n = std::min(room_w / 640, room_h / 480);
    if (n >= 1) {
        win_w = 640 * n;
        win_h = 480 * n;
        return;
    }
    // The lower limits keep the window from vanishing on a tiny or zero desktop size.
    const box b = picture_box(std::max(room_w, 320), std::max(room_h, 240));
    win_w = b.w;
    win_h = b.h;
}

// A cell's right edge is computed just as the next cell's left edge, so rounding leaves neither
// gap nor overlap, though widths may differ by a pixel.
box cell_box(const box& picture, int col, int row) {
    const int x0 = picture.x + 8 * col * picture.w / IMAGE_WIDTH;
    const int x1 = picture.x + 8 * (col + 1) * picture.w / IMAGE_WIDTH;
    const int y0 = picture.y + 8 * row * picture.h / IMAGE_HEIGHT;
    const int y1 = picture.y + 8 * (row + 1) * picture.h / IMAGE_HEIGHT;
    return {x0, y0, x1 - x0, y1 - y0};
}

scale_axis make_scale_axis(int in, int out) {
    scale_axis axis;
    if (in <= 0 || out <= 0) return axis;
    // Repeating image pixels before filtering confines the blending to their borders. With in 2
    // and out 3, repeat is 2 and the weights come out as 0, 128, 0: only the middle pixel is a
    // mix.
    const int repeat = std::max(1, (out + in - 1) / in);
    const int texels = in * repeat;
    axis.first.resize(out);
    axis.second.resize(out);
    axis.weight.resize(out);
    for (int i = 0; i < out; ++i) {
        // The centre of picture pixel i, in the repeated image, as a
        // filter with clamped edges samples it.
        double u = (i + 0.5) * texels / out - 0.5;
        u = std::max(u, 0.0);
        int k = static_cast<int>(std::floor(u));
        k = std::min(k, texels - 1);
        const int k1 = std::min(k + 1, texels - 1);
        const int a = k / repeat;
        const int b = k1 / repeat;
        axis.first[i] = static_cast<uint16_t>(a);
        axis.second[i] = static_cast<uint16_t>(b);
        axis.weight[i] = a == b ? 0 : static_cast<uint16_t>(std::lround((u - k) * 256));
    }
    axis.whole = std::all_of(axis.weight.begin(), axis.weight.end(), [](uint16_t w) { return w == 0; });
    return axis;
}

void reach(const scale_axis& axis, int in_lo, int in_hi, int& lo, int& hi) {
    const int n = static_cast<int>(axis.first.size());
    // Both tables rise with i: the first picture pixel that touches in_lo
    // and the last that touches in_hi - 1.
    lo = static_cast<int>(std::lower_bound(axis.second.begin(), axis.second.end(), in_lo) - axis.second.begin());
    // One past the last pixel. With 2 scaled to 3, first is {0, 0, 1} and second {0, 1, 1}, so
    // image pixel 1 reaches picture pixels 1 and 2.
    hi = static_cast<int>(std::lower_bound(axis.first.begin(), axis.first.end(), in_hi) - axis.first.begin());
    lo = std::clamp(lo, 0, n);
    hi = std::clamp(hi, lo, n);
}

void unpack_image(const uint8_t* image, pixel_plane& plane) {
    plane.resize(IMAGE_WIDTH * IMAGE_HEIGHT);
    for (int y = 0; y < IMAGE_HEIGHT; ++y) {
        const uint8_t* line = image + image_row_offset(y);
        uint8_t* out = plane.data() + y * IMAGE_WIDTH;
        // The leftmost pixel is the byte's highest bit.
        for (int x = 0; x < IMAGE_WIDTH; ++x) out[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

bool changed_area(const pixel_plane& before, const pixel_plane& after, const scale_axis& cols, const scale_axis& rows,
                  box& area) {
    int x0 = IMAGE_WIDTH, x1 = 0, y0 = IMAGE_HEIGHT, y1 = 0;
    for (int y = 0; y < IMAGE_HEIGHT; ++y) {
        const uint8_t* a = before.data() + y * IMAGE_WIDTH;
        const uint8_t* b = after.data() + y * IMAGE_WIDTH;
        if (std::equal(a, a + IMAGE_WIDTH, b)) continue;
        // The row is known to differ, so both scans below stop inside it.
        int lo = 0, hi = IMAGE_WIDTH - 1;
        while (a[lo] == b[lo]) ++lo;
        while (a[hi] == b[hi]) --hi;
        x0 = std::min(x0, lo);
        x1 = std::max(x1, hi + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    // With no difference, area is left untouched.
    if (x0 >= x1) return false;
    int px0, px1, py0, py1;
    reach(cols, x0, x1, px0, px1);
    reach(rows, y0, y1, py0, py1);
    area = {px0, py0, px1 - px0, py1 - py0};
    return true;
}

void draw_picture(const pixel_plane& plane, const scale_axis& cols, const scale_axis& rows, const uint32_t shade[257],
                  const box& area, uint32_t* pixels, int pitch) {
    const int x_end = std::min<int>(area.x + area.w, static_cast<int>(cols.first.size()));
    const int y_end = std::min<int>(area.y + area.h, static_cast<int>(rows.first.size()));
    for (int y = std::max(area.y, 0); y < y_end; ++y) {
        const uint8_t* top = plane.data() + rows.first[y] * IMAGE_WIDTH;
        const uint8_t* bottom = plane.data() + rows.second[y] * IMAGE_WIDTH;
        const int wy = rows.weight[y];
        // The pitch counts 32-bit pixels, not bytes.
        uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        if (cols.whole) {
            // Each picture pixel takes one image pixel of either row, so
            // its shade is one of four: (top x (256 - wy) + bottom x wy).
            const uint32_t shade_of[4] = {shade[0], shade[wy], shade[256 - wy], shade[256]};
            for (int x = std::max(area.x, 0); x < x_end; ++x) {
                const int a = cols.first[x];
                // With wy 64, a lit top over a dark bottom is index 2, shade[192].
                out[x] = shade_of[top[a] * 2 + bottom[a]];
            }
            continue;
        }
        for (int x = std::max(area.x, 0); x < x_end; ++x) {
            const int a = cols.first[x], b = cols.second[x], wx = cols.weight[x];
            const int upper = top[a] * (256 - wx) + top[b] * wx;
            const int lower = bottom[a] * (256 - wx) + bottom[b] * wx;
            // The sum reaches 65536 when all four pixels are lit, giving index 256; hence 257
            // shades.
            out[x] = shade[(upper * (256 - wy) + lower * wy + 128) >> 8];
        }
    }
}

}  // namespace host
