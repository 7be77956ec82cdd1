/*
 * Breaks a text into lines, picks the place and glyph size for it in a window, and paints it
 * there. The layout step tries the bars around the picture at falling scales and falls back to a
 * strip over the picture's bottom. Its result carries all that drawing needs besides colours and
 * pixels, so both must use the same window size. An empty text gives an empty area and no lines,
 * for which drawing changes nothing.
 */
#include "host/window_banner.h"

#include <algorithm>

#include "pc/font.h"

namespace host {

namespace {

constexpr int GLYPH = 8;
constexpr int MARGIN = 4;  // window pixels around the lines
constexpr int MAX_SCALE = 3;

// The text in lines of at most `width` characters, broken at blanks where
// it can be, else inside a word (noted in broke_word); none when a line
// cannot hold a character.
std::vector<std::string> wrapped(const std::string& text, int width, bool& broke_word) {
    std::vector<std::string> lines;
    broke_word = false;
    if (width <= 0) return lines;
    const size_t most = static_cast<size_t>(width);
    size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && text[start] == ' ') ++start;
        if (start >= text.size()) break;
        size_t end = std::min(text.size(), start + most);
        // A blank right at end means the line fits exactly. Otherwise the cut moves back to the
        // last blank: "ab cdef" at width 5 would cut before 'e', so it gives "ab" and "cdef".
        if (end < text.size() && text[end] != ' ') {
            const size_t blank = text.rfind(' ', end);
            if (blank != std::string::npos && blank > start)
                end = blank;
            else
                broke_word = true;
        }
        // A run of blanks at the cut, or at the text's end, would otherwise count in the line's
        // length and push it off centre.
        size_t last = end;
        while (last > start && text[last - 1] == ' ') --last;
        lines.push_back(text.substr(start, last - start));
        start = end;
    }
    return lines;
}

// The text laid out in `room` at `scale`, if it fits, its words whole
// unless at the smallest scale.
bool fits(const std::string& text, const box& room, int scale, banner_layout& out) {
    // At scale 2 a cell is 16 pixels, so two lines need 2 * 16 + 8 = 40 rows. out is written only
    // on success, so a failed try leaves no trace.
    const int cell = GLYPH * scale;
    bool broke_word = false;
    const std::vector<std::string> lines = wrapped(text, (room.w - 2 * MARGIN) / cell, broke_word);
    if (lines.empty() || static_cast<int>(lines.size()) * cell + 2 * MARGIN > room.h) return false;
    if (broke_word && scale > 1) return false;
    out.scale = scale;
    out.lines = lines;
    out.area = room;
    return true;
}

}  // namespace

banner_layout lay_out_banner(const std::string& text, int w, int h, const box& picture) {
    banner_layout out;
    if (text.empty()) return out;
    const int right = picture.x + picture.w, bottom = picture.y + picture.h;
    const box bars[] = {
        {0, bottom, w, h - bottom}, {0, 0, w, picture.y}, {right, 0, w - right, h}, {0, 0, picture.x, h}};
    // Scale is the outer loop: a larger size in a later bar wins over a smaller one in the bar
    // below the picture.
    for (int scale = MAX_SCALE; scale >= 1; --scale)
        for (const box& bar : bars)
            if (bar.w > 0 && bar.h > 0 && fits(text, bar, scale, out)) return out;
    // Over the picture: as few rows of its bottom as the lines need.
    out.over_picture = true;
    // A picture 1280 wide gives scale 2 and (1280 - 8) / 16 = 79 characters a line.
    const int scale = std::clamp(picture.w / 640, 1, MAX_SCALE);
    const int cell = GLYPH * scale;
    out.scale = scale;
    bool broke_word = false;
    out.lines = wrapped(text, std::max(1, (picture.w - 2 * MARGIN) / cell), broke_word);
    // Lines beyond the picture's height are dropped from the end, but the first is kept.
    out.lines.resize(std::min(out.lines.size(), static_cast<size_t>(std::max(1, (picture.h - 2 * MARGIN) / cell))));
    const int height = std::min(picture.h, static_cast<int>(out.lines.size()) * cell + 2 * MARGIN);
    out.area = {picture.x, bottom - height, picture.w, height};
    return out;
}

void draw_banner(const banner_layout& banner, uint32_t dark, uint32_t lit, uint32_t* pixels, int pitch) {
    const box& a = banner.area;
    for (int y = a.y; y < a.y + a.h; ++y) std::fill(pixels + y * pitch + a.x, pixels + y * pitch + a.x + a.w, dark);
    const int cell = GLYPH * banner.scale;
    const int count = static_cast<int>(banner.lines.size());
    int top = a.y + (a.h - count * cell) / 2;
    for (const std::string& line : banner.lines) {
        const int left = a.x + (a.w - static_cast<int>(line.size()) * cell) / 2;
        for (size_t i = 0; i < line.size(); ++i) {
            // The cast keeps characters above 127 from becoming negative indexes where char is
            // signed.
            const uint8_t* glyph = FONT_8X8[static_cast<uint8_t>(line[i])];
            for (int gy = 0; gy < GLYPH; ++gy)
                for (int gx = 0; gx < GLYPH; ++gx) {
                    // The high bit is the glyph's leftmost pixel.
                    if (!(glyph[gy] & (0x80 >> gx))) continue;
                    for (int py = 0; py < banner.scale; ++py) {
                        uint32_t* row = pixels + (top + gy * banner.scale + py) * pitch;
                        const int x = left + static_cast<int>(i) * cell + gx * banner.scale;
                        std::fill(row + x, row + x + banner.scale, lit);
                    }
                }
        }
        top += cell;
    }
}

}  // namespace host
