/*
 * Copies printable ASCII and whole, non-control UTF-8 characters unchanged and writes each
 * remaining byte as an escape, deciding from left to right.
 */
#include "pc/escape.h"

namespace {

// The length of the UTF-8 sequence at text[i] when it is whole and no
// control character (U+0080..U+009F), else 0.
size_t printable_sequence(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // 0x80 to 0xC1 cannot start a valid sequence; 0xF5 and up get 3 here and are refused below.
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (c >= 0xF5 || length == 0 || i + length > text.size()) return 0;
    // Keeps the lead byte's payload bits: E2 82 AC starts from 2 and ends as 0x20AC.
    char32_t cp = c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0xA0, 0x800, 0x10000};  // below: too long, or a control
    // C2 85 gives 0x85, below 0xA0, and is refused as a control.
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // After a refusal one byte is escaped and the next judged afresh.
        if (const size_t n = c >= 0x80 ? printable_sequence(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        static const char HEX[] = "0123456789abcdef";
        out += "\\x";
        out += HEX[c >> 4];
        out += HEX[c & 15];
        ++i;
    }
    return out;
}
