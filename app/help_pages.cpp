// How to play, as plain lines and as pages of the game's own look.
#include "app/help_pages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "pc/font.h"
#include "pc/image.h"
#include "pc/keys.h"
#include "pc/text_grid.h"

namespace app {

namespace {

// The code points of a UTF-8 line.
std::u32string code_points(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of the sequence, and its mask keeps the bits it carries.
        // E2 80 94 starts as 2, becomes 0x80, then 0x2014, a long dash.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        // The bound on i + k keeps a sequence cut off by the end of the text from reading past it.
        for (size_t k = 1; k < n && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t cp : text) append_utf8(cp, out);
    return out;
}

// Emphasis, code and links made their words alone.
std::string plain_inline(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A star before a word opens emphasis and one after a word closes it, so both go; a star
        // with blanks on both sides, as in "3 * 4", stays.
        if (c == '`' || (c == '*' && i + 1 < text.size() && text[i + 1] != ' ')) continue;
        if (c == '*' && i > 0 && text[i - 1] != ' ') continue;
        if (c == '[') {
            // "[the rules](rules.md)" becomes "the rules", its words made plain by the same
            // method. Without both "](" and a later ")", the bracket is kept as an ordinary
            // character.
            const size_t close = text.find("](", i);
            const size_t end = close == std::string::npos ? close : text.find(')', close);
            if (end != std::string::npos) {
                out += plain_inline(text.substr(i + 1, close - i - 1));
                i = end;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A table's row as "first: second; third", or "" for the line under its
// headings.
std::string table_row(const std::string& line) {
    if (line.find_first_not_of("|:- ") == std::string::npos) return "";
    std::vector<std::string> cells;
    size_t at = line[0] == '|' ? 1 : 0;
    while (at < line.size()) {
        size_t bar = line.find('|', at);
        if (bar == std::string::npos) bar = line.size();
        const std::string cell = trimmed(line.substr(at, bar - at));
        // An empty cell closed by a bar is kept, so that the cells after it hold their places;
        // what follows the last bar counts only if it has words.
        if (!cell.empty() || bar < line.size()) cells.push_back(plain_inline(cell));
        at = bar + 1;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    std::string out;
    // Three cells "Enter", "start", "now" give "Enter: start; now".
    for (size_t i = 0; i < cells.size(); ++i) out += (i == 0 ? "" : i == 1 ? ": " : "; ") + cells[i];
    return out;
}

// A line folded at blanks into lines of at most 80 columns, the rest
// indented as far as its first words were.
void fold(const std::string& line, std::vector<std::string>& out) {
    // Folding counts code points, not bytes, since each one takes one cell when drawn.
    std::u32string text = code_points(line);
    size_t indent = 0;
    while (indent < text.size() && text[indent] == U' ') ++indent;
    // A list item's further lines stand under its words, not under its dash: "  - word" gives an
    // indent of 4.
    if (indent < text.size() && text[indent] == U'-' && indent + 1 < text.size() && text[indent + 1] == U' ')
        indent += 2;
    // The cap leaves most of a row for words. As every cut below lies beyond the indent, each pass
    // shortens the text and the loop ends.
    indent = std::min<size_t>(indent, 8);
    while (text.size() > static_cast<size_t>(TEXT_COLUMNS)) {
        // The search starts at the character after a full row: a blank there lets all 80 columns
        // be used.
        size_t cut = static_cast<size_t>(TEXT_COLUMNS);
        while (cut > indent + 1 && text[cut] != U' ') --cut;
        if (cut <= indent + 1) cut = static_cast<size_t>(TEXT_COLUMNS);  // one word longer than a row
        out.push_back(utf8(text.substr(0, cut)));
        // The blanks at the fold are dropped, as the indent takes their place.
        size_t rest = cut;
        while (rest < text.size() && text[rest] == U' ') ++rest;
        text = std::u32string(indent, U' ') + text.substr(rest);
    }
    out.push_back(utf8(text));
}

// The code page 437 code of a code point, '?' for one it lacks.
uint8_t cp437_of(char32_t cp) {
    static const std::map<char32_t, uint8_t> codes = [] {
        std::map<char32_t, uint8_t> m;
        // Counting down lets the lowest code win where several share a code point, as the last one
        // written stays.
        for (int code = 255; code >= 1; --code)
            m[cp437_to_unicode(static_cast<uint8_t>(code))] = static_cast<uint8_t>(code);
        // Signs the font lacks, as a typewriter would write them.
        for (const auto& [sign, like] : {std::pair{U'×', 'x'},
                                         {U'−', '-'},
                                         {U'–', '-'},
                                         {U'—', '-'},
                                         {U'‘', '\''},
                                         {U'’', '\''},
                                         {U'“', '"'},
                                         {U'”', '"'}})
            m[sign] = static_cast<uint8_t>(like);
        return m;
    }();
    if (cp >= 32 && cp < 127) return static_cast<uint8_t>(cp);
    const auto it = codes.find(cp);
    return it == codes.end() ? '?' : it->second;
}

// A cell is 8 pixels wide, one byte of a scanline, so the text column is also the byte offset in
// it. Each scanline's place is looked up because the image's rows are interleaved.
void draw_cell(uint8_t* image, int col, int row, uint8_t code, bool reverse) {
    for (int y = 0; y < CELL_PIXELS; ++y)
        image[image_row_offset(row * CELL_PIXELS + y) + col] =
            static_cast<uint8_t>(reverse ? ~FONT_8X8[code][y] : FONT_8X8[code][y]);
}

void draw_row(uint8_t* image, int row, const std::string& text, bool reverse) {
    const std::u32string cells = code_points(text);
    // All the columns are drawn, blanks after the text's end, so a reversed row is lit to the
    // right edge; text beyond the last column is left out.
    for (int col = 0; col < TEXT_COLUMNS; ++col)
        draw_cell(image, col, row,
                  col < static_cast<int>(cells.size()) ? cp437_of(cells[static_cast<size_t>(col)]) : ' ', reverse);
}

}  // namespace

std::vector<std::string> help_lines(const std::string& markdown) {
    std::vector<std::string> out;
    bool code = false;
    for (size_t start = 0; start < markdown.size();) {
        size_t end = markdown.find('\n', start);
        if (end == std::string::npos) end = markdown.size();
        std::string line = markdown.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The fence lines themselves are not shown. Between them lines skip the Markdown handling,
        // so their stars, bars and "#" signs stay, but they are still folded.
        if (line.rfind("```", 0) == 0) {
            code = !code;
            continue;
        }
        if (code) {
            fold(line, out);
            continue;
        }
        if (!line.empty() && line[0] == '#') {
            const size_t words = line.find_first_not_of("# ");
            line = words == std::string::npos ? "" : plain_inline(line.substr(words));
        } else if (!line.empty() && line[0] == '|') {
            line = table_row(line);
            // The line under a table's headings vanishes here, while an empty line of the text
            // goes on to fold and stays as a blank row.
            if (line.empty()) continue;
        } else {
            line = plain_inline(line);
        }
        fold(line, out);
    }
    while (!out.empty() && trimmed(out.back()).empty()) out.pop_back();
    return out;
}

int help_scrolled(int first, uint16_t key, int line_count) {
    // The last page is a full one: 100 lines give 76, and fewer than a page's rows give 0.
    const int last_first = std::max(0, line_count - HELP_PAGE_ROWS);
    switch (key_scan(key)) {
        case SCAN_UP: --first; break;
        case SCAN_DOWN: ++first; break;
        // A page moves one row less than it shows, so one line stays in sight from page to page.
        case SCAN_PGUP: first -= HELP_PAGE_ROWS - 1; break;
        case SCAN_PGDN:
        case SCAN_SPACE: first += HELP_PAGE_ROWS - 1; break;
        case SCAN_HOME: first = 0; break;
        case SCAN_END: first = last_first; break;
        default: break;
    }
    // The moves above may overshoot: PgDn at 70 of 100 lines gives 93, brought back to 76.
    return std::clamp(first, 0, last_first);
}

void draw_help_page(const std::vector<std::string>& lines, int first, uint8_t* image) {
    std::memset(image, 0, IMAGE_BYTES);
    for (int row = 0; row < HELP_PAGE_ROWS; ++row) {
        // Rows past the last line are drawn blank. `first` must not be negative, which
        // help_scrolled ensures.
        const size_t at = static_cast<size_t>(first + row);
        draw_row(image, row, at < lines.size() ? lines[at] : "", false);
    }
    // Lines are counted from 1 for the reader: a page from 76 of 100 says "77-100".
    const int shown_to = std::min(static_cast<int>(lines.size()), first + HELP_PAGE_ROWS);
    const std::string keys = " How to play, lines " + std::to_string(first + 1) + "-" + std::to_string(shown_to) +
                             " of " + std::to_string(lines.size()) + "   Up Down PgUp PgDn: read on   Esc: back";
    draw_row(image, TEXT_LAST_ROW, keys, true);
}

}  // namespace app
