// The browser's keyboard as the PC's: KeyboardEvent.code with the modifier
// and lock state gives the key value the BIOS keyboard service gives.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/browser_keys.h"
#include "pc/keys.h"

namespace {

using host::browser_key_value;
using pc::key_mods;
using pc::key_place;

constexpr key_mods NONE{};
constexpr key_mods SHIFT{.shift = true};
constexpr key_mods CTRL{.ctrl = true};
constexpr key_mods ALT{.alt = true};
constexpr key_mods CAPS{.caps_lock = true};
constexpr key_mods NUM{.num_lock = true};
constexpr key_mods NUM_SHIFT{.shift = true, .num_lock = true};

TEST(BrowserKeys, GiveThePcKeyValues) {
    const struct {
        const char* code;
        key_mods mods;
        bool meta;
        uint16_t value;  // 0: nothing for the game
    } cases[] = {
        // The code names the place: on a French layout the key labelled A
        // is "KeyQ" and types q, as on the PC with its US keyboard.
        {"KeyA", NONE, false, 0x1E61},
        {"KeyA", SHIFT, false, 0x1E41},
        {"KeyA", CAPS, false, 0x1E41},
        {"KeyQ", NONE, false, 0x1071},
        {"Digit1", SHIFT, false, 0x0221},
        {"Digit0", NONE, false, 0x0B30},
        {"Quote", SHIFT, false, 0x2822},
        {"Backquote", NONE, false, 0x2960},
        {"Slash", SHIFT, false, 0x353F},
        // The keys the game tests.
        {"Enter", NONE, false, 0x1C0D},
        {"Enter", CTRL, false, 0x1C0A},
        {"NumpadEnter", NONE, false, 0x1C0D},
        {"NumpadEnter", CTRL, false, 0x1C0A},
        {"Escape", NONE, false, 0x011B},
        {"Backspace", NONE, false, 0x0E08},
        {"Space", NONE, false, 0x3920},
        {"ArrowUp", NONE, false, 0x4800},
        {"ArrowDown", NONE, false, 0x5000},
        {"ArrowLeft", NONE, false, 0x4B00},
        {"ArrowRight", NONE, false, 0x4D00},
        {"Tab", SHIFT, false, 0x0F00},
        {"F1", NONE, false, 0x3B00},
        {"F10", ALT, false, 0x7100},
        // The keypad follows Num Lock, and Shift turns it the other way.
        {"Numpad8", NONE, false, 0x4800},
        {"Numpad8", NUM, false, 0x4838},
        {"Numpad8", NUM_SHIFT, false, 0x4800},
        {"Numpad5", NUM, false, 0x4C35},
        {"NumpadDecimal", NUM, false, 0x532E},
        {"NumpadSubtract", NONE, false, 0x4A2D},
        {"NumpadMultiply", NONE, false, 0x372A},
        {"NumpadDivide", NONE, false, 0x352F},
        // Combinations with Ctrl and Alt.
        {"KeyC", CTRL, false, 0x2E03},
        {"KeyX", ALT, false, 0x2D00},
        {"Digit2", CTRL, false, 0x0300},
        {"ArrowLeft", CTRL, false, 0x7300},
        // Nothing: a modifier alone, keys the PC had not, enhanced-only
        // combinations, the system key.
        {"ShiftLeft", SHIFT, false, 0},
        {"ControlRight", CTRL, false, 0},
        {"F11", NONE, false, 0},
        {"F12", NONE, false, 0},
        {"MetaLeft", NONE, true, 0},
        {"KeyA", NONE, true, 0},
        {"ArrowUp", CTRL, false, 0},
        {"Tab", ALT, false, 0},
        {"IntlBackslash", NONE, false, 0},
        {"", NONE, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(browser_key_value(c.code, c.mods, c.meta), c.value)
            << c.code << ": got 0x" << std::hex << browser_key_value(c.code, c.mods, c.meta);
    }
}

// Every place of the PC's keyboard has its code, and every printable
// character typed has the value the key-script notation gives it, so that
// a game played in the page replays headless.
TEST(BrowserKeys, EveryKeyCanBeTypedAsTheKeyScriptTypesIt) {
    std::set<key_place> named;
    const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    // clang-format off
    std::vector<std::string> codes = {"Backquote", "Minus", "Equal", "BracketLeft", "BracketRight",
                                      "Semicolon", "Quote", "Backslash", "Comma", "Period", "Slash",
                                      "Escape", "Backspace", "Tab", "Enter", "Space", "Insert",
                                      "Delete", "Home", "End", "PageUp", "PageDown", "ArrowUp",
                                      "ArrowDown", "ArrowLeft", "ArrowRight", "NumpadDecimal",
                                      "NumpadEnter", "NumpadSubtract", "NumpadAdd",
                                      "NumpadMultiply", "NumpadDivide"};
    // clang-format on
    for (char c : letters) codes.push_back(std::string("Key") + c);
    for (int d = 0; d <= 9; ++d) {
        codes.push_back("Digit" + std::to_string(d));
        codes.push_back("Numpad" + std::to_string(d));
    }
    for (int f = 1; f <= 10; ++f) codes.push_back("F" + std::to_string(f));
    bool typed[128] = {};
    for (const std::string& code : codes) {
        const key_place place = host::browser_key_place(code);
        EXPECT_NE(place, key_place::none) << code;
        EXPECT_TRUE(named.insert(place).second) << code << " names a place twice";
        if (code.rfind("Numpad", 0) == 0) continue;  // the script types on the main keys
        for (key_mods mods : {NONE, SHIFT}) {
            const uint16_t v = browser_key_value(code, mods, false);
            const int c = v & 0xFF;
            if (c < 32 || c > 126) continue;
            EXPECT_EQ(v, key_for_char(static_cast<unsigned char>(c))) << code;
            typed[c] = true;
        }
    }
    EXPECT_EQ(named.size(), static_cast<size_t>(key_place::kp_divide));
    for (int c = 32; c <= 126; ++c) EXPECT_TRUE(typed[c]) << "'" << static_cast<char>(c) << "' cannot be typed";
}

}  // namespace
