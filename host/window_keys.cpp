// The window's keyboard: SDL's physical keys to the places of the PC's US
// keyboard, whose key values pc/keyboard_layout gives, and the few keys
// the window keeps for itself.
#include "host/window_keys.h"

#include <array>
#include <utility>

#include "pc/keyboard_layout.h"

namespace host {
namespace {

using pc::key_place;

// Keyed by scancode, the key's position, not by the letter the user's layout prints on it: the key
// marked A on a French keyboard sits where the US Q is, and so gives q. Each scancode stands in
// one row, so the order of rows doesn't matter. The size must follow the rows: one row too many
// doesn't compile, and a size too large leaves zeroed rows at the end, which would match
// SDL_SCANCODE_UNKNOWN. F11 and F12 have no row because map_window_key takes them before it looks
// here.
constexpr std::array<std::pair<SDL_Scancode, key_place>, 88> PLACES{{
    {SDL_SCANCODE_GRAVE, key_place::grave},
    {SDL_SCANCODE_1, key_place::digit1},
    {SDL_SCANCODE_2, key_place::digit2},
    {SDL_SCANCODE_3, key_place::digit3},
    {SDL_SCANCODE_4, key_place::digit4},
    {SDL_SCANCODE_5, key_place::digit5},
    {SDL_SCANCODE_6, key_place::digit6},
    {SDL_SCANCODE_7, key_place::digit7},
    {SDL_SCANCODE_8, key_place::digit8},
    {SDL_SCANCODE_9, key_place::digit9},
    {SDL_SCANCODE_0, key_place::digit0},
    {SDL_SCANCODE_MINUS, key_place::minus},
    {SDL_SCANCODE_EQUALS, key_place::equals},
    {SDL_SCANCODE_Q, key_place::q},
    {SDL_SCANCODE_W, key_place::w},
    {SDL_SCANCODE_E, key_place::e},
    {SDL_SCANCODE_R, key_place::r},
    {SDL_SCANCODE_T, key_place::t},
    {SDL_SCANCODE_Y, key_place::y},
    {SDL_SCANCODE_U, key_place::u},
    {SDL_SCANCODE_I, key_place::i},
    {SDL_SCANCODE_O, key_place::o},
    {SDL_SCANCODE_P, key_place::p},
    {SDL_SCANCODE_LEFTBRACKET, key_place::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, key_place::right_bracket},
    {SDL_SCANCODE_A, key_place::a},
    {SDL_SCANCODE_S, key_place::s},
    {SDL_SCANCODE_D, key_place::d},
    {SDL_SCANCODE_F, key_place::f},
    {SDL_SCANCODE_G, key_place::g},
    {SDL_SCANCODE_H, key_place::h},
    {SDL_SCANCODE_J, key_place::j},
    {SDL_SCANCODE_K, key_place::k},
    {SDL_SCANCODE_L, key_place::l},
    {SDL_SCANCODE_SEMICOLON, key_place::semicolon},
    {SDL_SCANCODE_APOSTROPHE, key_place::apostrophe},
    {SDL_SCANCODE_BACKSLASH, key_place::backslash},
    {SDL_SCANCODE_Z, key_place::z},
    {SDL_SCANCODE_X, key_place::x},
    {SDL_SCANCODE_C, key_place::c},
    {SDL_SCANCODE_V, key_place::v},
    {SDL_SCANCODE_B, key_place::b},
    {SDL_SCANCODE_N, key_place::n},
    {SDL_SCANCODE_M, key_place::m},
    {SDL_SCANCODE_COMMA, key_place::comma},
    {SDL_SCANCODE_PERIOD, key_place::period},
    {SDL_SCANCODE_SLASH, key_place::slash},
    {SDL_SCANCODE_ESCAPE, key_place::escape},
    {SDL_SCANCODE_BACKSPACE, key_place::backspace},
    {SDL_SCANCODE_TAB, key_place::tab},
    {SDL_SCANCODE_RETURN, key_place::enter},
    {SDL_SCANCODE_SPACE, key_place::space},
    {SDL_SCANCODE_F1, key_place::f1},
    {SDL_SCANCODE_F2, key_place::f2},
    {SDL_SCANCODE_F3, key_place::f3},
    {SDL_SCANCODE_F4, key_place::f4},
    {SDL_SCANCODE_F5, key_place::f5},
    {SDL_SCANCODE_F6, key_place::f6},
    {SDL_SCANCODE_F7, key_place::f7},
    {SDL_SCANCODE_F8, key_place::f8},
    {SDL_SCANCODE_F9, key_place::f9},
    {SDL_SCANCODE_F10, key_place::f10},
    {SDL_SCANCODE_INSERT, key_place::insert},
    {SDL_SCANCODE_DELETE, key_place::del},
    {SDL_SCANCODE_HOME, key_place::home},
    {SDL_SCANCODE_END, key_place::end},
    {SDL_SCANCODE_PAGEUP, key_place::page_up},
    {SDL_SCANCODE_PAGEDOWN, key_place::page_down},
    {SDL_SCANCODE_UP, key_place::up},
    {SDL_SCANCODE_DOWN, key_place::down},
    {SDL_SCANCODE_LEFT, key_place::left},
    {SDL_SCANCODE_RIGHT, key_place::right},
    {SDL_SCANCODE_KP_0, key_place::kp_0},
    {SDL_SCANCODE_KP_1, key_place::kp_1},
    {SDL_SCANCODE_KP_2, key_place::kp_2},
    {SDL_SCANCODE_KP_3, key_place::kp_3},
    {SDL_SCANCODE_KP_4, key_place::kp_4},
    {SDL_SCANCODE_KP_5, key_place::kp_5},
    {SDL_SCANCODE_KP_6, key_place::kp_6},
    {SDL_SCANCODE_KP_7, key_place::kp_7},
    {SDL_SCANCODE_KP_8, key_place::kp_8},
    {SDL_SCANCODE_KP_9, key_place::kp_9},
    {SDL_SCANCODE_KP_PERIOD, key_place::kp_period},
    {SDL_SCANCODE_KP_ENTER, key_place::kp_enter},
    {SDL_SCANCODE_KP_MINUS, key_place::kp_minus},
    {SDL_SCANCODE_KP_PLUS, key_place::kp_plus},
    {SDL_SCANCODE_KP_MULTIPLY, key_place::kp_multiply},
    {SDL_SCANCODE_KP_DIVIDE, key_place::kp_divide},
}};

// A plain scan of the rows, run at most once for a key press. A key without a row, such as Shift
// alone, comes out as key_place::none, which the caller passes on to bios_key_value without a test
// of its own.
key_place place_of(SDL_Scancode key) {
    for (const auto& [scancode, place] : PLACES)
        if (scancode == key) return place;
    return key_place::none;
}

}  // namespace

// The order of the tests decides who gets a key: first the window, then the desktop, and the game
// last. Moving the system key's test to the top would stop F11, F12 and Alt+Enter from working
// while that key is held.
window_key map_window_key(SDL_Scancode key, uint16_t mods) {
    // KMOD_ALT holds the bits of the left and the right Alt key, so either one will do.
    const bool alt = mods & KMOD_ALT;
    // The window's own keys come first, whatever else is held.
    if (key == SDL_SCANCODE_F11) return {key_use::fullscreen, 0};
    // The value stays 0 for the window's own keys; it carries something only with key_use::game.
    if (key == SDL_SCANCODE_F12) return {key_use::screenshot, 0};
    // Both Enter keys toggle, so the game never receives Alt with either of them. Without Alt they
    // go on to the table, where they keep separate places, enter and kp_enter.
    if (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)) return {key_use::fullscreen, 0};
    // Keys held with the system key belong to the desktop.
    if (mods & KMOD_GUI) return {};

    // Each mask is compared with 0 because the braces don't allow an int to narrow to bool. The
    // two lock fields tell whether the lock is on, not whether its key is held down.
    const pc::key_mods held{.shift = (mods & KMOD_SHIFT) != 0,
                            .ctrl = (mods & KMOD_CTRL) != 0,
                            .alt = alt,
                            .caps_lock = (mods & KMOD_CAPS) != 0,
                            .num_lock = (mods & KMOD_NUM) != 0};
    const uint16_t v = pc::bios_key_value(place_of(key), held);
    // The whole 16-bit value is tested, not just the character in its low byte: function keys have
    // no character, as with F1, which the BIOS gives as 3B00h, and must still reach the game.
    if (v == 0) return {};
    return {key_use::game, v};
}

}  // namespace host
