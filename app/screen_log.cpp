// Reading the image back as text.
#include "app/screen_log.h"

#include "pc/font.h"
#include "pc/text_grid.h"

namespace app {

std::string screen_text(const uint8_t* image) {
    std::string text;
    for (int row = 0; row < TEXT_ROWS; ++row) {
        std::string line;
        size_t kept = 0;  // the length without the trailing blanks
        for (int col = 0; col < TEXT_COLUMNS; ++col) {
            uint8_t cell[CELL_PIXELS];
            cell_rows(image, col, row, cell);
            int code = match_glyph(cell);
            if (code < 0)
                line += '#';
            else if (code < 128)
                line += static_cast<char>(code);
            else
                append_utf8(cp437_to_unicode(static_cast<uint8_t>(code)), line);
            if (code != ' ') kept = line.size();
        }
        line.resize(kept);
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace app
