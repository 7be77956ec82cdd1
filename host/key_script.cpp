// The key-script notation and the US keyboard's scan codes.
#include "host/key_script.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

namespace host {

namespace {

// Translates between key-script text and 16-bit key values, the scan code in the high byte and the
// character in the low one. parse_key_script walks the text, sending plain characters through
// key_for_char and names in angle brackets through parse_name; format_key goes the other way. Both
// directions share the name table and the scan code lookup, so what format_key writes parses back
// to the same value.
struct named_key {
    const char* name;
    uint16_t key;
};

// Enter is 28 << 8 | 13, or 0x1C0D. A ch above 255 would spill into the scan code.
constexpr uint16_t key_of(int scan, int ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// In the order format_key prefers them when two names give one value.
constexpr std::array<named_key, 27> NAMED_KEYS{{
    {"Enter", key_of(28, 13)}, {"C-Enter", key_of(28, 10)}, {"Esc", key_of(1, 27)},
    {"BS", key_of(14, 8)},     {"Tab", key_of(15, 9)},      {"Space", key_of(57, 32)},
    {"Up", key_of(72, 0)},     {"Down", key_of(80, 0)},     {"Left", key_of(75, 0)},
    {"Right", key_of(77, 0)},  {"Home", key_of(71, 0)},     {"End", key_of(79, 0)},
    {"PgUp", key_of(73, 0)},   {"PgDn", key_of(81, 0)},     {"Ins", key_of(82, 0)},
    {"Del", key_of(83, 0)},    {"F1", key_of(59, 0)},       {"F2", key_of(60, 0)},
    {"F3", key_of(61, 0)},     {"F4", key_of(62, 0)},       {"F5", key_of(63, 0)},
    {"F6", key_of(64, 0)},     {"F7", key_of(65, 0)},       {"F8", key_of(66, 0)},
    {"F9", key_of(67, 0)},     {"F10", key_of(68, 0)},      {"lt", key_of(51, '<')},
}};

// Scan codes of the printable characters on a US keyboard, from 32 to 126.
constexpr uint8_t scan_of_printable(char c) {
    // Rows come in pairs, plain then shifted, with each key at the same index in both.
    const char* const rows[] = {
        "1234567890-=", "!@#$%^&*()_+", "qwertyuiop[]", "QWERTYUIOP{}",
        "asdfghjkl;'`", "ASDFGHJKL:\"~", "zxcvbnm,./",   "ZXCVBNM<>?",
    };
    // The scan code of each row's leftmost key; codes rise by one to the right, so 'e' and 'E', at
    // index 2, both give 16 + 2 = 18.
    const uint8_t first[] = {2, 2, 16, 16, 30, 30, 44, 44};
    if (c == ' ') return 57;
    if (c == '\\' || c == '|') return 43;
    for (int r = 0; r < 8; ++r)
        for (int i = 0; rows[r][i] != 0; ++i)
            if (rows[r][i] == c) return static_cast<uint8_t>(first[r] + i);
    return 0;
}

bool iequal(std::string_view a, std::string_view b) {
    // Equal lengths keep the index into b within bounds below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool parse_name(std::string_view name, uint16_t& key) {
    for (const auto& k : NAMED_KEYS)
        if (iequal(name, k.name)) {
            key = k.key;
            return true;
        }
    // An x and one to four hex digits give a raw value, which therefore fits 16 bits: x1C0D is
    // Enter.
    if (name.size() >= 2 && name.size() <= 5 && (name[0] == 'x' || name[0] == 'X')) {
        unsigned value = 0;
        for (char c : name.substr(1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : std::tolower(c) - 'a' + 10);
        }
        key = static_cast<uint16_t>(value);
        return true;
    }
    return false;
}

}  // namespace

uint16_t key_for_char(unsigned char c) {
    // These come before the Ctrl+letter rule, which would otherwise turn 8 into Ctrl+H instead of
    // Backspace.
    switch (c) {
        case 8: return key_of(14, 8);
        case 9: return key_of(15, 9);
        case 10: return key_of(28, 10);
        case 13: return key_of(28, 13);
        case 27: return key_of(1, 27);
        default: break;
    }
    // Ctrl+letter keeps the letter's scan code: 3 maps to 'c', scan code 46, giving 0x2E03.
    if (c >= 1 && c <= 26) return key_of(scan_of_printable(static_cast<char>('a' + c - 1)), c);
    if (c >= 32 && c <= 126) {
        uint8_t scan = scan_of_printable(static_cast<char>(c));
        if (scan != 0) return key_of(scan, c);
    }
    return 0;
}

// Keys are appended as they are read, so after a failure those before the bad spot remain in keys.
bool parse_key_script(std::string_view script, bool in_file, std::vector<uint16_t>& keys,
                      std::string& error) {
    for (size_t i = 0; i < script.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(script[i]);
        // Only line breaks between keys are skipped; one inside angle brackets becomes part of the
        // name.
        if (in_file && (c == '\n' || c == '\r')) continue;
        if (c == '<') {
            size_t end = script.find('>', i + 1);
            if (end == std::string_view::npos) {
                error = "unclosed \"<\" at character " + std::to_string(i + 1);
                return false;
            }
            std::string_view name = script.substr(i + 1, end - i - 1);
            uint16_t key = 0;
            if (!parse_name(name, key)) {
                error = "unknown key <" + std::string(name) + ">";
                return false;
            }
            keys.push_back(key);
            // The loop's own increment then steps past the '>'.
            i = end;
            continue;
        }
        if (c < 32 || c > 126) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "byte 0x%02X at character %zu cannot be typed", c, i + 1);
            error = buf;
            return false;
        }
        keys.push_back(key_for_char(c));
    }
    return true;
}

std::string format_key(uint16_t key) {
    unsigned char c = static_cast<unsigned char>(key & 0xFF);
    // Space and '<' must be written as names. A digit with another scan code, such as 0x4F31,
    // fails the comparison and comes out as <x4F31>.
    if (c > 32 && c <= 126 && c != '<' && key_for_char(c) == key) return std::string(1, static_cast<char>(c));
    for (const auto& k : NAMED_KEYS)
        if (k.key == key) return std::string("<") + k.name + ">";
    char buf[16];
    std::snprintf(buf, sizeof buf, "<x%04X>", key);
    return buf;
}

}  // namespace host
