// The terminal's byte stream as PC key values.
#include "host/terminal_keys.h"

#include <unordered_map>
#include <vector>

#include "pc/font.h"
#include "pc/keys.h"

namespace host {

namespace {

constexpr uint16_t ESC_KEY = key_value(SCAN_ESC, CH_ESC);

// The grey keys of the PC keyboard that terminals send as sequences. The
// modifiers that come with them are not passed on: the keyboard service the
// game reads gives Up for Ctrl+Up, and the game tells the arrows by scan
// code alone.
constexpr uint16_t UP = key_value(SCAN_UP, 0), DOWN = key_value(SCAN_DOWN, 0), RIGHT = key_value(SCAN_RIGHT, 0),
                   LEFT = key_value(SCAN_LEFT, 0), HOME = key_value(SCAN_HOME, 0), END = key_value(SCAN_END, 0),
                   PGUP = key_value(SCAN_PGUP, 0), PGDN = key_value(SCAN_PGDN, 0), INS = key_value(SCAN_INS, 0),
                   DEL = key_value(SCAN_DEL, 0), CENTER = key_value(SCAN_CENTER, 0), BACK_TAB = key_value(SCAN_TAB, 0);

// xterm's modifier parameter is 1 + Shift (1) + Alt (2) + Ctrl (4).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4;

// F1..F12 with Shift, Ctrl or Alt, as the PC gives them.
// clang-format off
uint16_t function_key(int n, int mods) {
    if (n < 1 || n > 12) return 0;
    if (n <= 10) {
        int base = 59;                       // F1..F10: 59..68
        if (mods & MOD_CTRL) base = 94;      // Ctrl+F1..F10: 94..103
        else if (mods & MOD_ALT) base = 104; // Alt+F1..F10: 104..113
        else if (mods & MOD_SHIFT) base = 84;// Shift+F1..F10: 84..93
        return key_value(base + n - 1, 0);
    }
    int base = 133;                          // F11, F12: 133, 134
    if (mods & MOD_CTRL) base = 137;
    else if (mods & MOD_ALT) base = 139;
    else if (mods & MOD_SHIFT) base = 135;
    return key_value(base + n - 11, 0);
}
// clang-format on

// "CSI n ~" (VT220 editing and function keys; rxvt ends some with $ ^ @).
// clang-format off
uint16_t tilde_key(int n, int mods) {
    switch (n) {
        case 1: case 7: return HOME;
        case 2: return INS;
        case 3: return DEL;
        case 4: case 8: return END;
        case 5: return PGUP;
        case 6: return PGDN;
        case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, mods);
        case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, mods);
        case 23: case 24: return function_key(n - 12, mods);
        default: return 0;  // bracketed paste marks and the like
    }
}
// clang-format on

// The final letter of "CSI ... x" and "SS3 x" for the cursor keys.
// clang-format off
uint16_t letter_key(char final, int mods) {
    switch (final) {
        case 'A': case 'a': return UP;
        case 'B': case 'b': return DOWN;
        case 'C': case 'c': return RIGHT;
        case 'D': case 'd': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'E': return CENTER;
        case 'P': return function_key(1, mods);
        case 'Q': return function_key(2, mods);
        case 'R': return function_key(3, mods);
        case 'S': return function_key(4, mods);
        default: return 0;
    }
}
// clang-format on

// The keypad in application mode ("SS3 p" .. "SS3 y" and the operators):
// the PC's keypad keys with Num Lock on, their digit and their scan code.
uint16_t keypad_key(char final) {
    static constexpr uint8_t DIGIT_SCANS[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (final >= 'p' && final <= 'y') {
        int digit = final - 'p';
        return key_value(DIGIT_SCANS[digit], '0' + digit);
    }
    switch (final) {
        case 'M': return key_value(SCAN_ENTER, CH_ENTER);  // keypad Enter
        case 'j': return key_value(55, '*');
        case 'k': return key_value(78, '+');
        case 'l': return key_for_char(',');
        case 'm': return key_value(74, '-');
        case 'n': return key_value(83, '.');
        case 'o': return key_value(53, '/');
        case 'X': return key_for_char('=');
        default: return 0;
    }
}

enum class escape_result { key, incomplete, not_a_sequence };

// Longer than this, an unfinished sequence is line noise and is dropped.
constexpr size_t MAX_SEQUENCE = 32;

// Reads the sequence that starts with the Esc at buf[i]: its length and key
// (0 for a sequence that means no key).
escape_result read_escape(const std::string& buf, size_t i, size_t& length, uint16_t& key) {
    const size_t n = buf.size();
    key = 0;
    if (i + 1 >= n) return escape_result::incomplete;
    const char intro = buf[i + 1];
    if (intro == '[') {
        if (i + 2 >= n) return escape_result::incomplete;
        if (buf[i + 2] == '[') {  // the Linux console's F1..F5: "CSI [ A".."E"
            if (i + 3 >= n) return escape_result::incomplete;
            char f = buf[i + 3];
            if (f >= 'A' && f <= 'E') key = function_key(f - 'A' + 1, 0);
            length = 4;
            return escape_result::key;
        }
        size_t j = i + 2;
        std::vector<int> params;
        int value = -1;
        bool private_marker = false;
        while (j < n) {
            unsigned char c = static_cast<unsigned char>(buf[j]);
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                if (value > 9999) value = 9999;
            } else if (c == ';') {
                params.push_back(value);
                value = -1;
            } else if (c >= 0x3A && c <= 0x3F) {
                private_marker = true;  // "<", "=", ">", "?", ":"
            } else if (c >= 0x20 && c <= 0x2F && c != '$') {
                // intermediate bytes: part of the sequence, no meaning here
            } else {
                break;
            }
            ++j;
            if (j - i > MAX_SEQUENCE) {
                length = j - i;
                return escape_result::key;
            }
        }
        if (j >= n) return escape_result::incomplete;
        params.push_back(value);
        const char final = buf[j];
        length = j - i + 1;
        if (private_marker) return escape_result::key;
        const int first = params[0] < 0 ? 1 : params[0];
        const int mods = params.size() > 1 && params[1] > 1 ? params[1] - 1 : 0;
        switch (final) {
            case '~': key = tilde_key(first, mods); break;
            case '$': key = tilde_key(first, mods | MOD_SHIFT); break;  // rxvt
            case '^': key = tilde_key(first, mods | MOD_CTRL); break;   // rxvt
            case '@': key = tilde_key(first, mods | MOD_CTRL | MOD_SHIFT); break;
            case 'Z': key = BACK_TAB; break;
            default: key = letter_key(final, mods); break;
        }
        return escape_result::key;
    }
    if (intro == 'O') {
        size_t j = i + 2;
        int mods = 0;
        while (j < n && buf[j] >= '0' && buf[j] <= '9') {  // old xterm: "SS3 2 P"
            mods = buf[j] - '0' - 1;
            ++j;
        }
        if (j >= n) return escape_result::incomplete;
        const char final = buf[j];
        length = j - i + 1;
        key = keypad_key(final);
        if (key == 0) key = letter_key(final, mods < 0 ? 0 : mods);
        return escape_result::key;
    }
    return escape_result::not_a_sequence;
}

// The length of the UTF-8 form that starts with lead, or 0 for a byte that
// cannot start one.
size_t utf8_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

const std::unordered_map<char32_t, uint8_t>& cp437_codes() {
    static const std::unordered_map<char32_t, uint8_t> codes = [] {
        std::unordered_map<char32_t, uint8_t> m;
        for (int code = 128; code < 256; ++code)
            m.emplace(cp437_to_unicode(static_cast<uint8_t>(code)), static_cast<uint8_t>(code));
        return m;
    }();
    return codes;
}

}  // namespace

uint16_t key_for_code_point(char32_t c) {
    switch (c) {
        case 0: return key_value(3, 0);  // Ctrl+Space, Ctrl+@
        case 8:
        case 127: return key_value(SCAN_BACKSPACE, CH_BACKSPACE);
        case 28: return key_value(43, 28);  // Ctrl+backslash
        case 29: return key_value(27, 29);  // Ctrl+]
        case 30: return key_value(7, 30);   // Ctrl+^
        case 31: return key_value(12, 31);  // Ctrl+_
        default: break;
    }
    if (c < 127) {
        uint16_t key = key_for_char(static_cast<unsigned char>(c));
        if (key == 0 && c >= 32) key = static_cast<uint16_t>(c);
        return key;
    }
    const auto& codes = cp437_codes();
    auto it = codes.find(c);
    return it == codes.end() ? 0 : it->second;
}

void key_decoder::feed(const char* bytes, size_t n, std::deque<uint16_t>& keys) {
    std::string buf;
    buf.swap(held_);
    buf.append(bytes, n);
    size_t i = 0;
    while (i < buf.size()) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c == 0x1B) {
            size_t length = 0;
            uint16_t key = 0;
            switch (read_escape(buf, i, length, key)) {
                case escape_result::incomplete: held_ = buf.substr(i); return;
                case escape_result::not_a_sequence:
                    keys.push_back(ESC_KEY);
                    i += 1;
                    continue;
                case escape_result::key:
                    if (key != 0) keys.push_back(key);
                    i += length;
                    continue;
            }
        }
        if (c < 0x80) {
            if (uint16_t key = key_for_code_point(c)) keys.push_back(key);
            ++i;
            continue;
        }
        const size_t length = utf8_length(c);
        if (length == 0) {  // a stray byte
            ++i;
            continue;
        }
        char32_t cp = c & (0x7F >> length);
        size_t k = 1;
        for (; k < length && i + k < buf.size(); ++k) {
            unsigned char next = static_cast<unsigned char>(buf[i + k]);
            if ((next & 0xC0) != 0x80) break;
            cp = cp << 6 | (next & 0x3F);
        }
        if (k < length && i + k >= buf.size()) {  // the rest is still to come
            held_ = buf.substr(i);
            return;
        }
        if (k == length)
            if (uint16_t key = key_for_code_point(cp)) keys.push_back(key);
        i += k;
    }
}

void key_decoder::flush(std::deque<uint16_t>& keys) {
    std::string held;
    held.swap(held_);
    if (held.empty() || held[0] != 0x1B) return;  // a cut-off character
    // A lone Esc; Esc then "[" or "O" typed quickly; or a cut-off sequence,
    // which is dropped.
    if (held.size() == 1) {
        keys.push_back(ESC_KEY);
    } else if (held.size() == 2) {
        keys.push_back(ESC_KEY);
        keys.push_back(key_for_code_point(static_cast<unsigned char>(held[1])));
    }
}

}  // namespace host
