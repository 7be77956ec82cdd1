// Reading the image back as text.
#include "app/screen_log.h"

#include <cstring>

#include "pc/font.h"
#include "toolkit/screen.h"

namespace app {

namespace {

// What a cell adds to a line: '#' for no code, a code's UTF-8 form for the
// others; and whether it is a blank, which a line's end leaves off.
struct cell_text {
    char bytes[4];
    uint8_t length;
    bool blank;
};

struct cell_texts {
    cell_text of_code[257];   // of code + 1: the first for no code
    cell_text of_glyph[256];  // of a cell that holds the glyph of a code
};

cell_text text_of_code(int code) {
    std::string utf8;
    if (code < 0)
        utf8 = "#";
    else if (code < 128)
        utf8 = static_cast<char>(code);
    else
        append_utf8(cp437_to_unicode(static_cast<uint8_t>(code)), utf8);
    cell_text t{};
    std::memcpy(t.bytes, utf8.data(), utf8.size());
    t.length = static_cast<uint8_t>(utf8.size());
    t.blank = code == ' ';
    return t;
}

const cell_texts& texts() {
    static const cell_texts t = [] {
        cell_texts made{};
        for (int code = -1; code < 256; ++code) made.of_code[code + 1] = text_of_code(code);
        for (int code = 0; code < 256; ++code)
            made.of_glyph[code] = text_of_code(match_code_glyph(static_cast<uint8_t>(code)));
        return made;
    }();
    return t;
}

}  // namespace

std::string shown_text(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const cell_text& cell = texts().of_glyph[static_cast<unsigned char>(c)];
        text.append(cell.bytes, cell.length);
    }
    return text;
}

namespace {

uint64_t load8(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, 8);
    return eight;
}

// One row of cells as text, the trailing blanks left off, added to line;
// no cell from column end on is marked. With codes, the cells marked as
// holding a glyph of their code read as it.
void row_text(const uint8_t* image, const uint8_t* marks, const uint8_t* codes, int row, int end, std::string& line) {
    const cell_texts& t = texts();
    // Past the last cell that may be lit, the row is blanks to its end.
    if (marks != nullptr)
        while (end > 0 && marks[end - 1] == CELL_BLANK) --end;
    // The longest UTF-8 form is 3 bytes a cell; each cell copies 4, and
    // eight blank cells 8 bytes at once.
    char text[TEXT_COLUMNS * 3 + 8];
    size_t length = 0, kept = 0;  // kept: the length without the trailing blanks
    for (int col = 0; col < end; ++col) {
        const cell_text* cell = nullptr;
        if (marks != nullptr && col + 8 <= end && load8(marks + col) == 0) {
            std::memcpy(text + length, "        ", 8);
            length += 8;
            col += 7;
            continue;
        }
        if (marks != nullptr && marks[col] == CELL_BLANK) {
            cell = &t.of_code[' ' + 1];  // a cell with no lit pixel reads as a blank
        } else if (codes != nullptr && marks[col] == CELL_GLYPH) {
            cell = &t.of_glyph[codes[col]];
        } else {
            uint8_t pixels[CELL_PIXELS];
            cell_rows(image, col, row, pixels);
            cell = &t.of_code[match_glyph(pixels) + 1];
        }
        std::memcpy(text + length, cell->bytes, sizeof cell->bytes);
        length += cell->length;
        if (!cell->blank) kept = length;
    }
    line.append(text, kept);
}

// Whether no cell of a row may be lit: eight cells at a time.
bool all_blank(const uint8_t* row) {
    static_assert(TEXT_COLUMNS % 8 == 0);
    uint64_t any = 0;
    for (int col = 0; col < TEXT_COLUMNS; col += 8) any |= load8(row + col);
    return any == 0;
}

}  // namespace

std::string screen_text(const uint8_t* image, const uint8_t (*marks)[TEXT_COLUMNS]) {
    std::string text;
    text.reserve(TEXT_ROWS * 32);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        const uint8_t* row_marks = marks != nullptr ? marks[row] : nullptr;
        // Not a pixel lit in the row: an empty line, nothing to read.
        if (row_marks == nullptr || !all_blank(row_marks)) row_text(image, row_marks, nullptr, row, TEXT_COLUMNS, text);
        text += '\n';
    }
    return text;
}

std::string_view next_screen_text(std::string_view heading, screen_memo& memo) {
    const uint8_t* image = scr_image();
    std::string& out = memo.spare;
    out.assign(heading);
    uint32_t starts[TEXT_ROWS + 1];
    ScrRow rows[TEXT_ROWS];
    for (int row = 0; row < TEXT_ROWS; ++row) rows[row] = scr_row(row);
    auto here = [&] { return static_cast<uint32_t>(out.size()); };
    for (int row = 0; row < TEXT_ROWS;) {
        const ScrRow& shown = rows[row];
        if (!memo.known || memo.stamps[row] != shown.stamp) {
            starts[row] = here();
            if (shown.ink_start < shown.ink_end) row_text(image, shown.marks, shown.codes, row, shown.ink_end, out);
            out += '\n';
            memo.stamps[row] = shown.stamp;
            ++row;
            continue;
        }
        // Rows as they were, all the lines of them copied at once.
        int end = row + 1;
        while (end < TEXT_ROWS && memo.stamps[end] == rows[end].stamp) ++end;
        const uint32_t from = memo.line_starts[row];
        for (int r = row; r < end; ++r) starts[r] = here() + (memo.line_starts[r] - from);
        out.append(memo.text, from, memo.line_starts[end] - from);
        row = end;
    }
    starts[TEXT_ROWS] = here();
    memo.text.swap(out);
    std::memcpy(memo.line_starts, starts, sizeof starts);
    memo.known = true;
    return memo.text;
}

std::string last_text_line(const std::string& text) {
    std::string found;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" #");
        if (first != std::string::npos) found = line.substr(first, line.find_last_not_of(' ') - first + 1);
    }
    return found;
}

}  // namespace app
