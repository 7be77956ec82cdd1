// The US keyboard as the BIOS keyboard service (int 16h, function 00h)
// reports it: a key value for every key and combination that the service
// passes on, nothing for those it drops (the enhanced-only combinations such
// as Ctrl+Up or Alt+Tab).
#include "host/window_keys.h"

#include <array>

#include "pc/keys.h"

namespace host {
namespace {

window_key game(uint16_t v) { return {key_use::game, v}; }
window_key nothing() { return {}; }

// A key of the typing area: its scan code, its character unshifted and
// shifted, with Ctrl (-1: none) and the scan code it reports with Alt
// (0: none, the character is then 0).
struct typing_key {
    SDL_Scancode key;
    uint8_t scan;
    char plain;
    char shifted;
    int ctrl;
    uint8_t alt_scan;
};

constexpr std::array<typing_key, 47> TYPING_KEYS{{
    {SDL_SCANCODE_GRAVE, 41, '`', '~', -1, 0},
    {SDL_SCANCODE_1, 2, '1', '!', -1, 0x78},
    {SDL_SCANCODE_2, 3, '2', '@', 0x00, 0x79},
    {SDL_SCANCODE_3, 4, '3', '#', -1, 0x7A},
    {SDL_SCANCODE_4, 5, '4', '$', -1, 0x7B},
    {SDL_SCANCODE_5, 6, '5', '%', -1, 0x7C},
    {SDL_SCANCODE_6, 7, '6', '^', 0x1E, 0x7D},
    {SDL_SCANCODE_7, 8, '7', '&', -1, 0x7E},
    {SDL_SCANCODE_8, 9, '8', '*', -1, 0x7F},
    {SDL_SCANCODE_9, 10, '9', '(', -1, 0x80},
    {SDL_SCANCODE_0, 11, '0', ')', -1, 0x81},
    {SDL_SCANCODE_MINUS, 12, '-', '_', 0x1F, 0x82},
    {SDL_SCANCODE_EQUALS, 13, '=', '+', -1, 0x83},
    {SDL_SCANCODE_Q, 16, 'q', 'Q', 0x11, 16},
    {SDL_SCANCODE_W, 17, 'w', 'W', 0x17, 17},
    {SDL_SCANCODE_E, 18, 'e', 'E', 0x05, 18},
    {SDL_SCANCODE_R, 19, 'r', 'R', 0x12, 19},
    {SDL_SCANCODE_T, 20, 't', 'T', 0x14, 20},
    {SDL_SCANCODE_Y, 21, 'y', 'Y', 0x19, 21},
    {SDL_SCANCODE_U, 22, 'u', 'U', 0x15, 22},
    {SDL_SCANCODE_I, 23, 'i', 'I', 0x09, 23},
    {SDL_SCANCODE_O, 24, 'o', 'O', 0x0F, 24},
    {SDL_SCANCODE_P, 25, 'p', 'P', 0x10, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26, '[', '{', 0x1B, 0},
    {SDL_SCANCODE_RIGHTBRACKET, 27, ']', '}', 0x1D, 0},
    {SDL_SCANCODE_A, 30, 'a', 'A', 0x01, 30},
    {SDL_SCANCODE_S, 31, 's', 'S', 0x13, 31},
    {SDL_SCANCODE_D, 32, 'd', 'D', 0x04, 32},
    {SDL_SCANCODE_F, 33, 'f', 'F', 0x06, 33},
    {SDL_SCANCODE_G, 34, 'g', 'G', 0x07, 34},
    {SDL_SCANCODE_H, 35, 'h', 'H', 0x08, 35},
    {SDL_SCANCODE_J, 36, 'j', 'J', 0x0A, 36},
    {SDL_SCANCODE_K, 37, 'k', 'K', 0x0B, 37},
    {SDL_SCANCODE_L, 38, 'l', 'L', 0x0C, 38},
    {SDL_SCANCODE_SEMICOLON, 39, ';', ':', -1, 0},
    {SDL_SCANCODE_APOSTROPHE, 40, '\'', '"', -1, 0},
    {SDL_SCANCODE_BACKSLASH, 43, '\\', '|', 0x1C, 0},
    {SDL_SCANCODE_Z, 44, 'z', 'Z', 0x1A, 44},
    {SDL_SCANCODE_X, 45, 'x', 'X', 0x18, 45},
    {SDL_SCANCODE_C, 46, 'c', 'C', 0x03, 46},
    {SDL_SCANCODE_V, 47, 'v', 'V', 0x16, 47},
    {SDL_SCANCODE_B, 48, 'b', 'B', 0x02, 48},
    {SDL_SCANCODE_N, 49, 'n', 'N', 0x0E, 49},
    {SDL_SCANCODE_M, 50, 'm', 'M', 0x0D, 50},
    {SDL_SCANCODE_COMMA, 51, ',', '<', -1, 0},
    {SDL_SCANCODE_PERIOD, 52, '.', '>', -1, 0},
    {SDL_SCANCODE_SLASH, 53, '/', '?', -1, 0},
}};

// A key of the cursor block, or the cursor half of a keypad key: its scan
// code, and the one it reports with Ctrl (0: dropped).
struct cursor_key {
    uint8_t scan;
    uint8_t ctrl_scan;
};

// The keypad's digit keys with their cursor meaning, in the order 0..9, '.'.
constexpr std::array<SDL_Scancode, 11> KEYPAD_DIGITS{{
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3,
    SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7,
    SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_PERIOD,
}};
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

bool cursor_block(SDL_Scancode key, cursor_key& out) {
    switch (key) {
    case SDL_SCANCODE_INSERT: out = KEYPAD_CURSOR[0]; return true;
    case SDL_SCANCODE_END: out = KEYPAD_CURSOR[1]; return true;
    case SDL_SCANCODE_DOWN: out = KEYPAD_CURSOR[2]; return true;
    case SDL_SCANCODE_PAGEDOWN: out = KEYPAD_CURSOR[3]; return true;
    case SDL_SCANCODE_LEFT: out = KEYPAD_CURSOR[4]; return true;
    case SDL_SCANCODE_RIGHT: out = KEYPAD_CURSOR[6]; return true;
    case SDL_SCANCODE_HOME: out = KEYPAD_CURSOR[7]; return true;
    case SDL_SCANCODE_UP: out = KEYPAD_CURSOR[8]; return true;
    case SDL_SCANCODE_PAGEUP: out = KEYPAD_CURSOR[9]; return true;
    case SDL_SCANCODE_DELETE: out = KEYPAD_CURSOR[10]; return true;
    default: return false;
    }
}

window_key cursor_value(const cursor_key& k, bool ctrl, bool alt) {
    if (alt) return nothing();
    if (ctrl) return k.ctrl_scan ? game(key_value(k.ctrl_scan, 0)) : nothing();
    return game(key_value(k.scan, 0));
}

}  // namespace

window_key map_window_key(SDL_Scancode key, uint16_t mods) {
    const bool shift = mods & KMOD_SHIFT;
    const bool ctrl = mods & KMOD_CTRL;
    const bool alt = mods & KMOD_ALT;
    const bool caps = mods & KMOD_CAPS;
    const bool num = mods & KMOD_NUM;

    // The window's own keys come first, whatever else is held.
    if (key == SDL_SCANCODE_F11) return {key_use::fullscreen, 0};
    if (key == SDL_SCANCODE_F12) return {key_use::screenshot, 0};
    if (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER))
        return {key_use::fullscreen, 0};
    // Keys held with the system key belong to the desktop.
    if (mods & KMOD_GUI) return nothing();

    for (const typing_key& k : TYPING_KEYS) {
        if (k.key != key) continue;
        if (alt) return k.alt_scan ? game(key_value(k.alt_scan, 0)) : nothing();
        if (ctrl) return k.ctrl >= 0 ? game(key_value(k.scan, k.ctrl)) : nothing();
        bool upper = shift;
        if (k.plain >= 'a' && k.plain <= 'z' && caps) upper = !upper;
        return game(key_value(k.scan, upper ? k.shifted : k.plain));
    }

    if (key >= SDL_SCANCODE_F1 && key <= SDL_SCANCODE_F10) {
        const int n = key - SDL_SCANCODE_F1;
        if (alt) return game(key_value(0x68 + n, 0));
        if (ctrl) return game(key_value(0x5E + n, 0));
        if (shift) return game(key_value(0x54 + n, 0));
        return game(key_value(59 + n, 0));
    }

    for (size_t i = 0; i < KEYPAD_DIGITS.size(); ++i) {
        if (KEYPAD_DIGITS[i] != key) continue;
        if (alt) return nothing();
        // Shift turns the keypad the other way from Num Lock.
        if (!ctrl && num != shift) return game(key_value(KEYPAD_CURSOR[i].scan, KEYPAD_CHARS[i]));
        return cursor_value(KEYPAD_CURSOR[i], ctrl, false);
    }

    cursor_key ck;
    if (cursor_block(key, ck)) return cursor_value(ck, ctrl, alt);

    switch (key) {
    case SDL_SCANCODE_ESCAPE:
        return alt ? nothing() : game(key_value(1, 27));
    case SDL_SCANCODE_BACKSPACE:
        if (alt) return nothing();
        return game(key_value(14, ctrl ? 0x7F : 8));
    case SDL_SCANCODE_TAB:
        if (alt || ctrl) return nothing();
        return game(key_value(15, shift ? 0 : 9));
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return game(key_value(28, ctrl ? 10 : 13));
    case SDL_SCANCODE_SPACE:
        return game(key_value(57, 32));
    case SDL_SCANCODE_KP_MINUS:
        return (alt || ctrl) ? nothing() : game(key_value(74, '-'));
    case SDL_SCANCODE_KP_PLUS:
        return (alt || ctrl) ? nothing() : game(key_value(78, '+'));
    case SDL_SCANCODE_KP_MULTIPLY:
        return (alt || ctrl) ? nothing() : game(key_value(55, '*'));
    case SDL_SCANCODE_KP_DIVIDE:
        return (alt || ctrl) ? nothing() : game(key_value(53, '/'));
    default:
        return nothing();
    }
}

}  // namespace host
