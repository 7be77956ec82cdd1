// The transcript of the text grid.
#include "app/transcript.h"

#include <sstream>

#include "app/screen_log.h"
#include "toolkit/screen.h"

namespace app {

namespace {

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
std::vector<std::vector<std::string>> rows_of(const std::string& screen, const uint8_t (*marks)[80]) {
    std::vector<std::vector<std::string>> rows;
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
std::vector<chart_entry> chart_of(const std::vector<std::vector<std::string>>& rows,
                                  const std::vector<std::string>& names) {
    if (rows.size() < 2 || names.empty()) return {};
    bool bars = false;
    for (const auto& row : rows)
        for (const std::string& cell : row) bars = bars || cell == "#";
    const std::string top = joined(rows[0], 0, rows[0].size());
    if (!bars || (top.find("Points") == std::string::npos && top.find("--Votes--") == std::string::npos)) return {};
    std::vector<chart_entry> chart;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string count;
        for (size_t col = i * 10 + 2; col < rows[1].size() && rows[1][col] >= "0" && rows[1][col] <= "9"; ++col)
            count += rows[1][col];
        // The name as the screen shows its bytes, whatever they are.
        chart.push_back({shown_text(names[i]), count});
    }
    return chart;
}

}  // namespace

std::vector<std::string> transcript::next(const std::string& screen, const uint8_t (*marks)[80],
                                          const std::vector<std::string>& names) {
    const auto rows = rows_of(screen, marks);
    std::vector<std::string> lines;
    const std::vector<chart_entry> chart = chart_of(rows, names);
    if (!chart.empty()) {
        bool changed = chart.size() != chart_before_.size();
        for (size_t i = 0; !changed && i < chart.size(); ++i) changed = chart[i].count != chart_before_[i].count;
        if (changed) {
            const std::string top = joined(rows[0], 0, rows[0].size());
            lines.push_back(top.find("Points") != std::string::npos ? "Points:" : "Votes:");
            for (const chart_entry& e : chart) lines.push_back(e.name + " " + e.count);
        }
    }
    chart_before_ = chart;
    // The phrases: runs of cells parted by three blanks or more, by the
    // divider, or by cells of no character.
    std::map<std::pair<int, int>, phrase> now;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[r];
        // A chart's captions and numbers (its top rows) and names (the
        // bottom row) are said with it.
        const bool chart_row = !chart.empty() && (r <= 1 || r == 24);
        size_t col = 0;
        while (col < row.size()) {
            auto parts = [&](size_t c) {
                if (row[c] == "|" || row[c] == "#") return true;
                auto blank = [&](size_t i) { return i >= row.size() || row[i] == " "; };
                return blank(c) && blank(c + 1) && blank(c + 2);
            };
            if (parts(col) || row[col] == " ") {
                ++col;
                continue;
            }
            size_t end = col;
            while (end < row.size() && !parts(end)) ++end;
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
            if (!chart_row) now[{r, static_cast<int>(start)}] = {text, marked};
            col = end;
        }
    }
    for (const auto& [where, p] : now) {
        const auto old = before_.find(where);
        const bool is_new = old == before_.end() || old->second.text != p.text;
        if (!is_new && !(p.marked && !old->second.marked)) continue;
        // What was typed onto a line: the characters added.
        if (old != before_.end() && !p.marked && p.text.size() > old->second.text.size() &&
            p.text.compare(0, old->second.text.size(), old->second.text) == 0) {
            lines.push_back(p.text.substr(old->second.text.size()));
            continue;
        }
        lines.push_back(p.marked ? "> " + p.text : p.text);
    }
    before_ = std::move(now);
    return lines;
}

}  // namespace app
