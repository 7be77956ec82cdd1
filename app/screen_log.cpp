// Reading the image back as text.
#include "app/screen_log.h"

#include <cstring>

#include "pc/font.h"

namespace app {

namespace {

// One row of cells as text, the trailing blanks left off.
std::string row_text(const uint8_t* image, const uint8_t* inked, int row) {
    // Past the last cell that may be lit, the row is blanks to its end.
    int end = TEXT_COLUMNS;
    if (inked != nullptr)
        while (end > 0 && inked[end - 1] == 0) --end;
    char line[TEXT_COLUMNS * 4];  // the longest UTF-8 form is 3 bytes a cell
    size_t length = 0, kept = 0;  // kept: the length without the trailing blanks
    for (int col = 0; col < end; ++col) {
        if (inked != nullptr && inked[col] == 0) {
            line[length++] = ' ';  // a cell with no lit pixel reads as a blank
            continue;
        }
        uint8_t cell[CELL_PIXELS];
        cell_rows(image, col, row, cell);
        const int code = match_glyph(cell);
        if (code < 0) {
            line[length++] = '#';
        } else if (code < 128) {
            line[length++] = static_cast<char>(code);
        } else {
            std::string utf8;
            append_utf8(cp437_to_unicode(static_cast<uint8_t>(code)), utf8);
            std::memcpy(line + length, utf8.data(), utf8.size());
            length += utf8.size();
        }
        if (code != ' ') kept = length;
    }
    return std::string(line, kept);
}

// Whether no cell of a row may be lit: eight cells at a time.
bool nothing_inked(const uint8_t* row) {
    static_assert(TEXT_COLUMNS % 8 == 0);
    uint64_t any = 0;
    for (int col = 0; col < TEXT_COLUMNS; col += 8) {
        uint64_t eight;
        std::memcpy(&eight, row + col, 8);
        any |= eight;
    }
    return any == 0;
}

}  // namespace

std::string screen_text(const uint8_t* image, const uint8_t (*inked)[TEXT_COLUMNS], screen_memo* memo) {
    std::string text;
    text.reserve(TEXT_ROWS * 32);
    for (int row = 0; row < TEXT_ROWS; ++row) {
        const uint8_t* inked_row = inked != nullptr ? inked[row] : nullptr;
        if (inked_row != nullptr && nothing_inked(inked_row)) {
            // Not a pixel lit in the row: an empty line, nothing to read.
            if (memo != nullptr) memo->known[row] = false;
            text += '\n';
            continue;
        }
        if (memo == nullptr) {
            text += row_text(image, inked_row, row);
            text += '\n';
            continue;
        }
        // A text row is four scanlines in each bank, one after the other.
        const int y = row * CELL_PIXELS;
        const uint8_t* halves[2] = {image + image_row_offset(y), image + image_row_offset(y + 1)};
        const size_t half = sizeof memo->pixels[row][0];
        const bool same = memo->known[row] && std::memcmp(memo->pixels[row][0], halves[0], half) == 0 &&
                          std::memcmp(memo->pixels[row][1], halves[1], half) == 0;
        if (!same) {
            memo->lines[row] = row_text(image, inked_row, row);
            std::memcpy(memo->pixels[row][0], halves[0], half);
            std::memcpy(memo->pixels[row][1], halves[1], half);
            memo->known[row] = true;
        }
        text += memo->lines[row];
        text += '\n';
    }
    return text;
}

}  // namespace app
