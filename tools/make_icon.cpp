// make_icon: the game's icon at one size, as a PNG, from one-bit drawings.
//
//   make_icon OUT.png SIZE IN.pbm [IN.pbm ...]
//   make_icon OUT.inc SIZE IN.pbm [IN.pbm ...]
//
// OUT.inc is the same icon as C++ source: the grey levels, row by row,
// separated by commas, to #include into an array (the window's icon).
// The drawings are square PBMs (black is lit) of different sizes. A size
// that a drawing divides is that drawing with each pixel repeated, sharp;
// any other size is the largest drawing shrunk, each pixel of the icon the
// share of lit area it covers. Lit pixels show in the white phosphor on the
// screen's black, as the game draws them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tools/image_files.h"

namespace {

using images::bitmap;

// How much of source pixel i the span [lo, hi) of source pixels covers.
double overlap(int i, double lo, double hi) { return std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i))); }

// The icon's grey level (0 dark .. 255 lit) at (x, y) of size x size.
int level(const bitmap& art, int size, int x, int y) {
    if (size % art.width == 0) return art.at(x / (size / art.width), y / (size / art.width)) ? 255 : 0;
    const double step = double(art.width) / size;
    const double x0 = x * step, x1 = x0 + step, y0 = y * step, y1 = y0 + step;
    double lit = 0;
    for (int sy = int(y0); sy < art.height && sy < y1; ++sy)
        for (int sx = int(x0); sx < art.width && sx < x1; ++sx)
            if (art.at(sx, sy)) lit += overlap(sx, x0, x1) * overlap(sy, y0, y1);
    return int(lit / (step * step) * 255 + 0.5);
}

// The drawing to make an icon of this size from: the largest that divides
// it, else the largest of all.
const bitmap& choose(const std::vector<bitmap>& drawings, int size) {
    const bitmap* best = nullptr;
    for (const bitmap& d : drawings)
        if (size % d.width == 0 && (!best || d.width > best->width)) best = &d;
    if (best) return *best;
    for (const bitmap& d : drawings)
        if (!best || d.width > best->width) best = &d;
    return *best;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_icon OUT.png SIZE IN.pbm [IN.pbm ...]\n");
        return 2;
    }
    const int size = std::atoi(args[1].c_str());
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "make_icon: the size must be 1 to 1024: %s\n", args[1].c_str());
        return 2;
    }
    try {
        std::vector<bitmap> drawings;
        for (size_t i = 2; i < args.size(); ++i) {
            drawings.push_back(images::read_pbm(args[i]));
            if (drawings.back().width != drawings.back().height) images::fail(args[i] + ": the drawing is not square");
        }
        const bitmap& art = choose(drawings, size);
        std::vector<std::vector<uint8_t>> rows(size, std::vector<uint8_t>(static_cast<size_t>(size) * 3));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const auto grey = static_cast<uint8_t>(level(art, size, x, y));
                std::fill_n(rows[y].begin() + x * 3, 3, grey);
            }
        const std::string& out = args[0];
        if (out.size() > 4 && out.compare(out.size() - 4, 4, ".inc") == 0) {
            std::string text;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) text += std::to_string(rows[y][x * 3]) + ",";
                text += "\n";
            }
            images::write_file(out, text);
        } else {
            images::write_png(out, size, size, 8, host::png_colour::rgb, rows);
        }
        return 0;
    } catch (const images::failure& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.message.c_str());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "make_icon: out of memory\n");
        return 1;
    }
}
