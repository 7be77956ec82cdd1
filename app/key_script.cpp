// The key-script notation and the US keyboard's scan codes.
#include "app/key_script.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "pc/keys.h"
#include "pc/whole_file.h"

namespace app {

namespace {

// Turns key-script text into 16-bit key values and back. parse_key_script walks the text once and
// hands what stands between "<" and ">" to parse_name, which tries the table of names and then the
// hexadecimal form. format_key goes the other way over the same table, so a name added there
// serves both directions. A value has the scan code in its high byte and the character in its low
// one: F1 is 59 and 0, 0x3B00.
struct named_key {
    const char* name;
    uint16_t key;
};

// In the order format_key prefers them when two names give one value.
// clang-format off
constexpr std::array<named_key, 27> NAMED_KEYS{{
    {"Enter", key_value(SCAN_ENTER, CH_ENTER)}, {"C-Enter", key_value(SCAN_ENTER, CH_LINE_FEED)}, {"Esc", key_value(SCAN_ESC, CH_ESC)},
    {"BS", key_value(SCAN_BACKSPACE, CH_BACKSPACE)},     {"Tab", key_value(SCAN_TAB, CH_TAB)},      {"Space", key_value(SCAN_SPACE, CH_SPACE)},
    {"Up", key_value(SCAN_UP, 0)},     {"Down", key_value(SCAN_DOWN, 0)},     {"Left", key_value(SCAN_LEFT, 0)},
    {"Right", key_value(SCAN_RIGHT, 0)},  {"Home", key_value(SCAN_HOME, 0)},     {"End", key_value(SCAN_END, 0)},
    {"PgUp", key_value(SCAN_PGUP, 0)},   {"PgDn", key_value(SCAN_PGDN, 0)},     {"Ins", key_value(SCAN_INS, 0)},
    {"Del", key_value(SCAN_DEL, 0)},    {"F1", key_value(59, 0)},       {"F2", key_value(60, 0)},
    {"F3", key_value(61, 0)},     {"F4", key_value(62, 0)},       {"F5", key_value(63, 0)},
    {"F6", key_value(64, 0)},     {"F7", key_value(65, 0)},       {"F8", key_value(66, 0)},
    {"F9", key_value(67, 0)},     {"F10", key_value(68, 0)},      {"lt", key_value(51, '<')},
}};
// clang-format on

bool iequal(std::string_view a, std::string_view b) {
    // Equal lengths keep b[i] within range in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Writes key only when it returns true.
bool parse_name(std::string_view name, uint16_t& key) {
    for (const auto& k : NAMED_KEYS)
        if (iequal(name, k.name)) {
            key = k.key;
            return true;
        }
    // One to four digits after the x, so the value fits 16 bits; <x12345> is refused as an unknown
    // key.
    if (name.size() >= 2 && name.size() <= 5 && (name[0] == 'x' || name[0] == 'X')) {
        unsigned value = 0;
        for (char c : name.substr(1)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
            // For x3B00 the value goes 3, 59, 944, 15104, which is F1's key.
            value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                           ? c - '0'
                                                           : std::tolower(c) - 'a' + 10);
        }
        key = static_cast<uint16_t>(value);
        return true;
    }
    return false;
}

// A keys file or a recording is read whole, up to a size no script comes
// near.
constexpr size_t SCRIPT_MAX_BYTES = 16u << 20;

}  // namespace

bool read_script_file(const std::string& path, std::string& text, std::string& error) {
    switch (read_whole_file(path, SCRIPT_MAX_BYTES, text, false)) {
        case whole_file_read::ok: return true;
        case whole_file_read::too_large: error = "is larger than 16 MiB"; return false;
        default: error = "cannot be read"; return false;
    }
}

// Keys are appended as they are read: several scripts join into one, and after a false return
// those before the fault are still in keys.
bool parse_key_script(std::string_view script, bool in_file, std::vector<uint16_t>& keys, std::string& error,
                      std::vector<size_t>* ends) {
    for (size_t i = 0; i < script.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(script[i]);
        // Line breaks are skipped only between keys; inside "<...>" they are part of the name and
        // make it unknown.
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
            // One offset for each key appended: "<Up>a" gives 4 and 5.
            if (ends != nullptr) ends->push_back(end + 1);
            i = end;
            continue;
        }
        // A tab, or a byte of a UTF-8 character beyond ASCII, ends here; a tab is written <Tab>.
        if (c < 32 || c > 126) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "byte 0x%02X at character %zu cannot be typed", c, i + 1);
            error = buf;
            return false;
        }
        keys.push_back(key_for_char(c));
        if (ends != nullptr) ends->push_back(i + 1);
    }
    return true;
}

std::string format_key(uint16_t key) {
    unsigned char c = static_cast<unsigned char>(key & 0xFF);
    // The comparison with key_for_char keeps the scan code: the same character from another key
    // must not be written as the plain character, which would read back as a different value.
    // Space and "<" go on to their names.
    if (c > 32 && c <= 126 && c != '<' && key_for_char(c) == key) return std::string(1, static_cast<char>(c));
    for (const auto& k : NAMED_KEYS)
        if (k.key == key) return std::string("<") + k.name + ">";
    char buf[16];
    std::snprintf(buf, sizeof buf, "<x%04X>", key);
    return buf;
}

}  // namespace app
