// The PC's US keyboard as the BIOS keyboard service (int 16h, function 00h)
// reports it: the key value (scan code set 1 in the high byte, the character
// in the low byte) of every key and combination that the service passes on.
// Keys are named by their place, after what they show on a US layout, so a
// host maps its physical keys here whatever layout its machine has.
#pragma once

#include <cstdint>

namespace pc {

// clang-format off
enum class key_place : uint8_t {
    none,
    // The typing area, row by row.
    grave, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0,
    minus, equals,
    q, w, e, r, t, y, u, i, o, p, left_bracket, right_bracket,
    a, s, d, f, g, h, j, k, l, semicolon, apostrophe, backslash,
    z, x, c, v, b, n, m, comma, period, slash,
    escape, backspace, tab, enter, space,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10,
    // The cursor block.
    insert, del, home, end, page_up, page_down, up, down, left, right,
    // The keypad.
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9, kp_period,
    kp_enter, kp_minus, kp_plus, kp_multiply, kp_divide,
};
// clang-format on

struct key_mods {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

// The key value of a press, or 0 when the BIOS passes nothing on (a key it
// does not know, or a combination only the enhanced service reports, such
// as Ctrl+Up or Alt+Tab). No key value of the PC is 0.
uint16_t bios_key_value(key_place key, key_mods mods);

}  // namespace pc
