// The US keyboard as the BIOS keyboard service (int 16h, function 00h)
// reports it: a key value for every key and combination that the service
// passes on, nothing for those it drops (the enhanced-only combinations such
// as Ctrl+Up or Alt+Tab).
#include "pc/keyboard_layout.h"

#include <array>
#include <cstddef>

#include "pc/keys.h"

namespace pc {
namespace {

constexpr uint16_t NOTHING = 0;

// A key of the typing area: its scan code, its character unshifted and
// shifted, with Ctrl (-1: none) and the scan code it reports with Alt
// (0: none, the character is then 0).
struct typing_key {
    key_place key;
    uint8_t scan;
    char plain;
    char shifted;
    int ctrl;
    uint8_t alt_scan;
};

constexpr std::array<typing_key, 47> TYPING_KEYS{{
    {key_place::grave, 41, '`', '~', -1, 0},
    {key_place::digit1, 2, '1', '!', -1, 0x78},
    {key_place::digit2, 3, '2', '@', 0x00, 0x79},
    {key_place::digit3, 4, '3', '#', -1, 0x7A},
    {key_place::digit4, 5, '4', '$', -1, 0x7B},
    {key_place::digit5, 6, '5', '%', -1, 0x7C},
    {key_place::digit6, 7, '6', '^', 0x1E, 0x7D},
    {key_place::digit7, 8, '7', '&', -1, 0x7E},
    {key_place::digit8, 9, '8', '*', -1, 0x7F},
    {key_place::digit9, 10, '9', '(', -1, 0x80},
    {key_place::digit0, 11, '0', ')', -1, 0x81},
    {key_place::minus, 12, '-', '_', 0x1F, 0x82},
    {key_place::equals, 13, '=', '+', -1, 0x83},
    {key_place::q, 16, 'q', 'Q', 0x11, 16},
    {key_place::w, 17, 'w', 'W', 0x17, 17},
    {key_place::e, 18, 'e', 'E', 0x05, 18},
    {key_place::r, 19, 'r', 'R', 0x12, 19},
    {key_place::t, 20, 't', 'T', 0x14, 20},
    {key_place::y, 21, 'y', 'Y', 0x19, 21},
    {key_place::u, 22, 'u', 'U', 0x15, 22},
    {key_place::i, 23, 'i', 'I', 0x09, 23},
    {key_place::o, 24, 'o', 'O', 0x0F, 24},
    {key_place::p, 25, 'p', 'P', 0x10, 25},
    {key_place::left_bracket, 26, '[', '{', 0x1B, 0},
    {key_place::right_bracket, 27, ']', '}', 0x1D, 0},
    {key_place::a, 30, 'a', 'A', 0x01, 30},
    {key_place::s, 31, 's', 'S', 0x13, 31},
    {key_place::d, 32, 'd', 'D', 0x04, 32},
    {key_place::f, 33, 'f', 'F', 0x06, 33},
    {key_place::g, 34, 'g', 'G', 0x07, 34},
    {key_place::h, 35, 'h', 'H', 0x08, 35},
    {key_place::j, 36, 'j', 'J', 0x0A, 36},
    {key_place::k, 37, 'k', 'K', 0x0B, 37},
    {key_place::l, 38, 'l', 'L', 0x0C, 38},
    {key_place::semicolon, 39, ';', ':', -1, 0},
    {key_place::apostrophe, 40, '\'', '"', -1, 0},
    {key_place::backslash, 43, '\\', '|', 0x1C, 0},
    {key_place::z, 44, 'z', 'Z', 0x1A, 44},
    {key_place::x, 45, 'x', 'X', 0x18, 45},
    {key_place::c, 46, 'c', 'C', 0x03, 46},
    {key_place::v, 47, 'v', 'V', 0x16, 47},
    {key_place::b, 48, 'b', 'B', 0x02, 48},
    {key_place::n, 49, 'n', 'N', 0x0E, 49},
    {key_place::m, 50, 'm', 'M', 0x0D, 50},
    {key_place::comma, 51, ',', '<', -1, 0},
    {key_place::period, 52, '.', '>', -1, 0},
    {key_place::slash, 53, '/', '?', -1, 0},
}};

// A key of the cursor block, or the cursor half of a keypad key: its scan
// code, and the one it reports with Ctrl (0: dropped).
struct cursor_key {
    uint8_t scan;
    uint8_t ctrl_scan;
};

// The keypad's digit keys with their cursor meaning, in the order 0..9, '.'.
// clang-format off
constexpr std::array<key_place, 11> KEYPAD_DIGITS{{
    key_place::kp_0, key_place::kp_1, key_place::kp_2, key_place::kp_3,
    key_place::kp_4, key_place::kp_5, key_place::kp_6, key_place::kp_7,
    key_place::kp_8, key_place::kp_9, key_place::kp_period,
}};
// clang-format on
constexpr std::array<cursor_key, 11> KEYPAD_CURSOR{{
    {82, 0},     // 0: Ins
    {79, 0x75},  // 1: End
    {80, 0},     // 2: Down
    {81, 0x76},  // 3: PgDn
    {75, 0x73},  // 4: Left
    {76, 0},     // 5: the middle key
    {77, 0x74},  // 6: Right
    {71, 0x77},  // 7: Home
    {72, 0},     // 8: Up
    {73, 0x84},  // 9: PgUp
    {83, 0},     // .: Del
}};
constexpr char KEYPAD_CHARS[] = "0123456789.";

// clang-format off
bool cursor_block(key_place key, cursor_key& out) {
    switch (key) {
    case key_place::insert: out = KEYPAD_CURSOR[0]; return true;
    case key_place::end: out = KEYPAD_CURSOR[1]; return true;
    case key_place::down: out = KEYPAD_CURSOR[2]; return true;
    case key_place::page_down: out = KEYPAD_CURSOR[3]; return true;
    case key_place::left: out = KEYPAD_CURSOR[4]; return true;
    case key_place::right: out = KEYPAD_CURSOR[6]; return true;
    case key_place::home: out = KEYPAD_CURSOR[7]; return true;
    case key_place::up: out = KEYPAD_CURSOR[8]; return true;
    case key_place::page_up: out = KEYPAD_CURSOR[9]; return true;
    case key_place::del: out = KEYPAD_CURSOR[10]; return true;
    default: return false;
    }
}
// clang-format on

uint16_t cursor_value(const cursor_key& k, bool ctrl, bool alt) {
    if (alt) return NOTHING;
    if (ctrl) return k.ctrl_scan ? key_value(k.ctrl_scan, 0) : NOTHING;
    return key_value(k.scan, 0);
}

}  // namespace

uint16_t bios_key_value(key_place key, key_mods mods) {
    const bool shift = mods.shift;
    const bool ctrl = mods.ctrl;
    const bool alt = mods.alt;

    for (const typing_key& k : TYPING_KEYS) {
        if (k.key != key) continue;
        if (alt) return k.alt_scan ? key_value(k.alt_scan, 0) : NOTHING;
        if (ctrl) return k.ctrl >= 0 ? key_value(k.scan, k.ctrl) : NOTHING;
        bool upper = shift;
        if (k.plain >= 'a' && k.plain <= 'z' && mods.caps_lock) upper = !upper;
        return key_value(k.scan, upper ? k.shifted : k.plain);
    }

    if (key >= key_place::f1 && key <= key_place::f10) {
        const int n = static_cast<int>(key) - static_cast<int>(key_place::f1);
        if (alt) return key_value(0x68 + n, 0);
        if (ctrl) return key_value(0x5E + n, 0);
        if (shift) return key_value(0x54 + n, 0);
        return key_value(59 + n, 0);
    }

    for (std::size_t i = 0; i < KEYPAD_DIGITS.size(); ++i) {
        if (KEYPAD_DIGITS[i] != key) continue;
        if (alt) return NOTHING;
        // Shift turns the keypad the other way from Num Lock.
        if (!ctrl && mods.num_lock != shift) return key_value(KEYPAD_CURSOR[i].scan, KEYPAD_CHARS[i]);
        return cursor_value(KEYPAD_CURSOR[i], ctrl, false);
    }

    cursor_key ck;
    if (cursor_block(key, ck)) return cursor_value(ck, ctrl, alt);

    // clang-format off
    switch (key) {
    case key_place::escape:
        return alt ? NOTHING : key_value(1, 27);
    case key_place::backspace:
        if (alt) return NOTHING;
        return key_value(14, ctrl ? 0x7F : 8);
    case key_place::tab:
        if (alt || ctrl) return NOTHING;
        return key_value(15, shift ? 0 : 9);
    case key_place::enter:
    case key_place::kp_enter:
        return key_value(28, ctrl ? 10 : 13);
    case key_place::space:
        return key_value(57, 32);
    case key_place::kp_minus:
        return (alt || ctrl) ? NOTHING : key_value(74, '-');
    case key_place::kp_plus:
        return (alt || ctrl) ? NOTHING : key_value(78, '+');
    case key_place::kp_multiply:
        return (alt || ctrl) ? NOTHING : key_value(55, '*');
    case key_place::kp_divide:
        return (alt || ctrl) ? NOTHING : key_value(53, '/');
    default:
        return NOTHING;
    }
    // clang-format on
}

}  // namespace pc
