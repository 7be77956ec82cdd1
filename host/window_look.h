// How the window shows the 640x200 image in its phosphor's colours: the
// geometry of a 4:3 monitor letterboxed in a window of any size, and the
// sharp enlargement: each pixel first repeated a whole number of times,
// then that filtered (bilinear) to the size of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/phosphor.h"
#include "pc/image.h"

namespace host {

struct box {
    int x, y, w, h;
    bool operator==(const box&) const = default;
};

// How the picture fills the window: the largest 4:3 box (fit), the largest
// whole multiple of 640x480 (whole; fit when not even 640x480 fits), or the
// whole window (stretch).
enum class scaling { fit, whole, stretch };

// The mode of --scaling=fit|whole|stretch; fit for any other name.
scaling scaling_named(const std::string& name);

// The picture's box in an area of w x h pixels, centred in it.
box picture_box(int w, int h, scaling mode = scaling::fit);

// The window's first inner size on a desktop whose usable area is w x h:
// the largest multiple of 640x480 that fits with room for the window's
// frame, or the largest 4:3 size that fits when not even 640x480 does.
void opening_size(int w, int h, int& win_w, int& win_h);

// The part of the picture box that text cell (col, row) covers.
box cell_box(const box& picture, int col, int row);

// One axis of the enlargement: for each pixel of the picture, the two
// image pixels it is filtered from and the weight (0..256) of the second.
struct scale_axis {
    std::vector<uint16_t> first, second, weight;
    bool whole = false;  // every weight is 0: each picture pixel is one image pixel
};

// The axis that takes `in` image pixels to `out` picture pixels: repeated
// by the smallest whole number that reaches `out`, then filtered down.
scale_axis make_scale_axis(int in, int out);

// The picture pixel range [lo, hi) that image pixels [in_lo, in_hi) reach.
void reach(const scale_axis& axis, int in_lo, int in_hi, int& lo, int& hi);

// The image unpacked: one byte per pixel, 0 or 1, row by row.
using pixel_plane = std::vector<uint8_t>;
void unpack_image(const uint8_t* image, pixel_plane& plane);

// The part of the picture (picture coordinates) to draw again when the
// image goes from `before` to `after`; false when they are the same.
bool changed_area(const pixel_plane& before, const pixel_plane& after, const scale_axis& cols, const scale_axis& rows,
                  box& area);

// Draws the part `area` (picture coordinates) of the enlarged plane into
// 32-bit pixels, row `pitch` pixels apart, (0, 0) being the picture's top
// left corner. shade[0..256] is the colour from dark (0) to lit (256).
void draw_picture(const pixel_plane& plane, const scale_axis& cols, const scale_axis& rows, const uint32_t shade[257],
                  const box& area, uint32_t* pixels, int pitch);

}  // namespace host
