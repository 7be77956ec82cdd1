// The transcript of the text grid, read by the regions of its screen.
#include "app/transcript.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <utility>

#include "app/screen_log.h"
#include "screens/regions.h"
#include "toolkit/screen.h"

namespace app {

namespace {

using cell_rows = std::vector<std::vector<std::string>>;

// The cells of a line of the screen text (UTF-8), one string each.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    for (size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        cells.push_back(line.substr(i, n));
        i += n;
    }
    return cells;
}

// The rows of cells; a cell marked as drawn over (a picture, a bar), not
// written as a glyph, is '#' whatever it looks like.
cell_rows rows_of(const std::string& screen, const uint8_t (*marks)[80]) {
    cell_rows rows;
    std::istringstream in(screen);
    std::string line;
    while (std::getline(in, line)) {
        rows.push_back(cells_of(line));
        const size_t row = rows.size() - 1;
        if (marks == nullptr || row >= 25) continue;
        for (size_t col = 0; col < rows.back().size() && col < 80; ++col)
            if (marks[row][col] == CELL_INKED) rows.back()[col] = "#";
    }
    return rows;
}

std::string joined(const std::vector<std::string>& cells, size_t from, size_t to) {
    std::string s;
    for (size_t i = from; i < to && i < cells.size(); ++i) s += cells[i];
    return s;
}

// A bar chart: captions on the top row, the numbers on the next, bars
// (cells of no character) between. Empty when the screen is none.
std::vector<spoken_line> chart_of(const cell_rows& rows, const std::vector<std::string>& names, int region) {
    if (rows.size() < 2 || names.empty()) return {};
    bool bars = false;
    for (const auto& row : rows)
        for (const std::string& cell : row) bars = bars || cell == "#";
    const std::string top = joined(rows[0], 0, rows[0].size());
    const bool points = top.find("Points") != std::string::npos;
    if (!bars || (!points && top.find("--Votes--") == std::string::npos)) return {};
    // Its lines' places are none of the grid's.
    std::vector<spoken_line> chart{{region, -1, 0, points ? "Points:" : "Votes:", false, true}};
    for (size_t i = 0; i < names.size(); ++i) {
        std::string count;
        for (size_t col = i * 10 + 2; col < rows[1].size() && rows[1][col] >= "0" && rows[1][col] <= "9"; ++col)
            count += rows[1][col];
        // The name as the screen shows its bytes, whatever they are.
        chart.push_back({region, -1, static_cast<int>(i) + 1, shown_text(names[i]) + " " + count, false, true});
    }
    return chart;
}

// The phrases of a row between two columns: runs of cells parted by three
// blanks or more, by the divider, by cells of no character, or by the
// second column of choices (`step` columns right of the first), where its
// marker or a blank is.
void phrases_of(const std::vector<std::string>& row, int r, const ScreenRegion& region, int index,
                std::vector<spoken_line>& out) {
    const size_t first = static_cast<size_t>(region.first_col);
    const size_t last = std::min(row.size(), static_cast<size_t>(region.last_col) + 1);
    auto column_start = [&](size_t c) {
        return region.kind == REGION_CHOICES && c == first + static_cast<size_t>(region.step) &&
               (row[c] == ">" || row[c] == " " || row[c - 1] == " ");
    };
    auto parts = [&](size_t c) {
        if (row[c] == "|" || row[c] == "#") return true;
        auto blank = [&](size_t i) { return i >= last || row[i] == " "; };
        return blank(c) && blank(c + 1) && blank(c + 2);
    };
    size_t col = first;
    while (col < last) {
        if (parts(col) || row[col] == " ") {
            ++col;
            continue;
        }
        size_t end = col + 1;
        while (end < last && !parts(end) && !column_start(end)) ++end;
        std::string text = joined(row, col, end);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        size_t start = col;
        bool marked = false;
        for (const char* marker : {"=>", ">"}) {
            const std::string m = marker;
            if (!marked && text.size() > m.size() && text.compare(0, m.size(), m) == 0) {
                text.erase(0, m.size());
                start += m.size();
                marked = true;
            }
        }
        out.push_back({index, r, static_cast<int>(start), text, marked, false});
        col = end;
    }
}

bool is_digit(const std::string& cell) { return cell.size() == 1 && cell[0] >= '0' && cell[0] <= '9'; }
bool is_letter(const std::string& cell) {
    return cell.size() == 1 && ((cell[0] >= 'a' && cell[0] <= 'z') || (cell[0] >= 'A' && cell[0] <= 'Z'));
}

// A row of figures: each label and its value one blank apart ("Stamina
// 100", "Youth 20 Conscience 9", where the screen runs them together or
// pads them), its marker said as a marker.
void figures_of(const std::vector<std::string>& row, int r, const ScreenRegion& region, int index,
                std::vector<spoken_line>& out) {
    std::string text;
    std::string last;  // the cell written last
    for (size_t c = static_cast<size_t>(region.first_col); c <= static_cast<size_t>(region.last_col) && c < row.size();
         ++c) {
        const std::string& cell = row[c];
        if (cell == " " && (text.empty() || text.back() == ' ')) continue;
        if ((is_digit(cell) && is_letter(last)) || (is_letter(cell) && is_digit(last))) text += ' ';
        text += cell;
        last = cell;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return;
    const bool marked = text.size() > 1 && text[0] == '>';
    if (marked) text.erase(0, text[1] == ' ' ? 2 : 1);
    out.push_back({index, r, region.first_col, text, marked, false});
}

std::string said(const spoken_line& line) { return line.marked ? "> " + line.text : line.text; }

// Lines are the same line when they start at the same cell, whatever
// region of whichever screen holds them.
bool same_place(const spoken_line& a, const spoken_line& b) { return a.row == b.row && a.col == b.col; }

}  // namespace

std::vector<spoken_line> transcript::read(const std::string& screen, const uint8_t (*marks)[80],
                                          const std::vector<std::string>& names, int16_t shown) {
    const cell_rows rows = rows_of(screen, marks);
    const ScreenRegions table = screen_regions(shown);
    std::vector<const ScreenRegion*> order;
    for (int i = 0; i < table.count; ++i) order.push_back(&table.regions[i]);
    std::stable_sort(order.begin(), order.end(),
                     [](const ScreenRegion* a, const ScreenRegion* b) { return a->order < b->order; });
    std::vector<spoken_line> lines;
    for (int index = 0; index < static_cast<int>(order.size()); ++index) {
        const ScreenRegion& region = *order[static_cast<size_t>(index)];
        if (region.kind == REGION_CHART) {
            const std::vector<spoken_line> chart = chart_of(rows, names, index);
            if (!chart.empty()) {
                lines.insert(lines.end(), chart.begin(), chart.end());
                continue;
            }
        }
        std::vector<spoken_line> found;
        for (int r = region.first_row; r <= region.last_row && r < static_cast<int>(rows.size()); ++r) {
            if (region.kind == REGION_FIGURES)
                figures_of(rows[static_cast<size_t>(r)], r, region, index, found);
            else
                phrases_of(rows[static_cast<size_t>(r)], r, region, index, found);
        }
        // Choices are read down each column, then the next.
        if (region.kind == REGION_CHOICES)
            std::stable_sort(found.begin(), found.end(), [&](const spoken_line& a, const spoken_line& b) {
                const int column_a = (a.col - region.first_col) / region.step;
                const int column_b = (b.col - region.first_col) / region.step;
                return column_a != column_b ? column_a < column_b : a.row < b.row;
            });
        lines.insert(lines.end(), found.begin(), found.end());
    }
    return lines;
}

std::vector<std::string> transcript::next(const std::string& screen, const uint8_t (*marks)[80],
                                          const std::vector<std::string>& names, int16_t shown, bool key_wait,
                                          const uint64_t* stamps) {
    std::vector<spoken_line> now = read(screen, marks, names, shown);
    std::vector<std::string> lines;
    auto before_at = [&](const spoken_line& line) -> const spoken_line* {
        for (const spoken_line& b : before_)
            if (same_place(b, line)) return &b;
        return nullptr;
    };
    auto is_new = [&](const spoken_line& line) {
        const spoken_line* b = before_at(line);
        return b == nullptr || b->text != line.text;
    };
    if (key_wait) {
        std::vector<const spoken_line*> changed;
        for (const spoken_line& line : now)
            if (is_new(line)) changed.push_back(&line);
        size_t gone = 0;
        for (const spoken_line& b : before_) {
            bool kept = false;
            for (const spoken_line& line : now) kept = kept || same_place(b, line);
            if (!kept) ++gone;
        }
        if (shown != shown_before_ || changed.size() > 1 || gone > 1) {
            for (const spoken_line& line : now) lines.push_back(said(line));
        } else {
            // The marker moved onto a choice: the choice.
            for (const spoken_line& line : now) {
                const spoken_line* b = before_at(line);
                if (line.marked && b != nullptr && !b->marked && b->text == line.text) lines.push_back(said(line));
            }
            // A line changed: what was typed onto it, or the line.
            for (const spoken_line* line : changed) {
                const spoken_line* b = before_at(*line);
                if (b != nullptr && !line->marked && line->text.size() > b->text.size() &&
                    line->text.compare(0, b->text.size(), b->text) == 0)
                    lines.push_back(line->text.substr(b->text.size()));
                else
                    lines.push_back(said(*line));
            }
        }
    } else {
        // The lines that changed; in their regions, the rows drawn again;
        // a chart whole.
        auto drawn_again = [&](const spoken_line& line) {
            if (stamps == nullptr || line.row < 0 || static_cast<size_t>(line.row) >= stamps_before_.size())
                return false;
            return stamps[line.row] != stamps_before_[static_cast<size_t>(line.row)];
        };
        std::vector<bool> region_new;
        for (const spoken_line& line : now) {
            if (static_cast<size_t>(line.region) >= region_new.size()) region_new.resize(line.region + 1, false);
            if (is_new(line)) region_new[static_cast<size_t>(line.region)] = true;
        }
        for (const spoken_line& line : now) {
            if (!region_new[static_cast<size_t>(line.region)]) continue;
            if (line.chart || is_new(line) || drawn_again(line)) lines.push_back(said(line));
        }
    }
    before_ = std::move(now);
    shown_before_ = shown;
    if (stamps != nullptr)
        stamps_before_.assign(stamps, stamps + TEXT_ROWS);
    else
        stamps_before_.clear();
    return lines;
}

}  // namespace app
