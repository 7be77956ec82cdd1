// KeyboardEvent.code names, place by place.
#include "host/browser_keys.h"

#include <array>
#include <utility>

namespace host {
namespace {

using pc::key_place;

// Turns the code name of a browser keydown into a PC key value in two steps: browser_key_place
// looks the name up in this table to find where the key sits, and browser_key_value hands that
// place and the held modifiers to pc::bios_key_value. The table knows nothing of modifiers, so
// KeyA finds the same place with or without Shift. No state is kept between calls. The 88 must
// match the number of entries: a larger figure would leave entries with an empty name, which an
// empty code would match.
constexpr std::array<std::pair<std::string_view, key_place>, 88> PLACES{{
    {"Backquote", key_place::grave},
    {"Digit1", key_place::digit1},
    {"Digit2", key_place::digit2},
    {"Digit3", key_place::digit3},
    {"Digit4", key_place::digit4},
    {"Digit5", key_place::digit5},
    {"Digit6", key_place::digit6},
    {"Digit7", key_place::digit7},
    {"Digit8", key_place::digit8},
    {"Digit9", key_place::digit9},
    {"Digit0", key_place::digit0},
    {"Minus", key_place::minus},
    {"Equal", key_place::equals},
    {"KeyQ", key_place::q},
    {"KeyW", key_place::w},
    {"KeyE", key_place::e},
    {"KeyR", key_place::r},
    {"KeyT", key_place::t},
    {"KeyY", key_place::y},
    {"KeyU", key_place::u},
    {"KeyI", key_place::i},
    {"KeyO", key_place::o},
    {"KeyP", key_place::p},
    {"BracketLeft", key_place::left_bracket},
    {"BracketRight", key_place::right_bracket},
    {"KeyA", key_place::a},
    {"KeyS", key_place::s},
    {"KeyD", key_place::d},
    {"KeyF", key_place::f},
    {"KeyG", key_place::g},
    {"KeyH", key_place::h},
    {"KeyJ", key_place::j},
    {"KeyK", key_place::k},
    {"KeyL", key_place::l},
    {"Semicolon", key_place::semicolon},
    {"Quote", key_place::apostrophe},
    {"Backslash", key_place::backslash},
    {"KeyZ", key_place::z},
    {"KeyX", key_place::x},
    {"KeyC", key_place::c},
    {"KeyV", key_place::v},
    {"KeyB", key_place::b},
    {"KeyN", key_place::n},
    {"KeyM", key_place::m},
    {"Comma", key_place::comma},
    {"Period", key_place::period},
    {"Slash", key_place::slash},
    {"Escape", key_place::escape},
    {"Backspace", key_place::backspace},
    {"Tab", key_place::tab},
    {"Enter", key_place::enter},
    {"Space", key_place::space},
    {"F1", key_place::f1},
    {"F2", key_place::f2},
    {"F3", key_place::f3},
    {"F4", key_place::f4},
    {"F5", key_place::f5},
    {"F6", key_place::f6},
    {"F7", key_place::f7},
    {"F8", key_place::f8},
    {"F9", key_place::f9},
    {"F10", key_place::f10},
    {"Insert", key_place::insert},
    {"Delete", key_place::del},
    {"Home", key_place::home},
    {"End", key_place::end},
    {"PageUp", key_place::page_up},
    {"PageDown", key_place::page_down},
    {"ArrowUp", key_place::up},
    {"ArrowDown", key_place::down},
    {"ArrowLeft", key_place::left},
    {"ArrowRight", key_place::right},
    {"Numpad0", key_place::kp_0},
    {"Numpad1", key_place::kp_1},
    {"Numpad2", key_place::kp_2},
    {"Numpad3", key_place::kp_3},
    {"Numpad4", key_place::kp_4},
    {"Numpad5", key_place::kp_5},
    {"Numpad6", key_place::kp_6},
    {"Numpad7", key_place::kp_7},
    {"Numpad8", key_place::kp_8},
    {"Numpad9", key_place::kp_9},
    {"NumpadDecimal", key_place::kp_period},
    {"NumpadEnter", key_place::kp_enter},
    {"NumpadSubtract", key_place::kp_minus},
    {"NumpadAdd", key_place::kp_plus},
    {"NumpadMultiply", key_place::kp_multiply},
    {"NumpadDivide", key_place::kp_divide},
}};

}  // namespace

pc::key_place browser_key_place(std::string_view code) {
    // The match is exact, case included, so "keya" finds nothing. No name appears twice, so the
    // order of the entries does not matter.
    for (const auto& [name, place] : PLACES)
        if (name == code) return place;
    // Names outside the table end here, such as ShiftLeft or F11.
    return key_place::none;
}

// The result 0 stands for no key; the browser host's take_keys drops it instead of queueing it.
uint16_t browser_key_value(std::string_view code, pc::key_mods mods, bool meta) {
    // Keys held with the system key belong to the desktop.
    if (meta) return 0;
    // A place of none is passed on unchecked, so the header's promise of 0 for a modifier alone
    // rests on bios_key_value giving 0 for none.
    return pc::bios_key_value(browser_key_place(code), mods);
}

}  // namespace host
