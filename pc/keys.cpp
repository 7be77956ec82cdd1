// The US keyboard: the scan codes of the characters it types.
#include "pc/keys.h"

namespace {

// Scan codes of the printable characters on a US keyboard, from 32 to 126.
uint8_t scan_of_printable(char c) {
    // clang-format off
    const char* const rows[] = {
        "1234567890-=", "!@#$%^&*()_+", "qwertyuiop[]", "QWERTYUIOP{}",
        "asdfghjkl;'`", "ASDFGHJKL:\"~", "zxcvbnm,./",   "ZXCVBNM<>?",
    };
    // clang-format on
    const uint8_t first[] = {2, 2, 16, 16, 30, 30, 44, 44};
    if (c == ' ') return SCAN_SPACE;
    if (c == '\\' || c == '|') return 43;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; rows[r][i] != 0; ++i)
            if (rows[r][i] == c) return static_cast<uint8_t>(first[r] + i);
    return 0;
}

}  // namespace

uint16_t key_for_char(unsigned char c) {
    switch (c) {
        case CH_BACKSPACE: return key_value(SCAN_BACKSPACE, CH_BACKSPACE);
        case CH_TAB: return key_value(SCAN_TAB, CH_TAB);
        case CH_LINE_FEED: return key_value(SCAN_ENTER, CH_LINE_FEED);
        case CH_ENTER: return key_value(SCAN_ENTER, CH_ENTER);
        case CH_ESC: return key_value(SCAN_ESC, CH_ESC);
        default: break;
    }
    if (c >= 1 && c <= 26) return key_value(scan_of_printable(static_cast<char>('a' + c - 1)), c);
    if (c >= 32 && c <= 126) {
        uint8_t scan = scan_of_printable(static_cast<char>(c));
        if (scan != 0) return key_value(scan, c);
    }
    return 0;
}
