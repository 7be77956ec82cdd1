// The window's keyboard as the PC's: every key and combination a player
// reaches for, with the key value the BIOS keyboard service gives.
#include <gtest/gtest.h>

#include "app/key_script.h"
#include "host/window_keys.h"
#include "pc/keys.h"

namespace {

using host::key_use;
using host::map_window_key;

// The modifiers are SDL's KMOD bits, so a combination is an OR of them. KMOD_LSHIFT, KMOD_LCTRL
// and KMOD_LALT each name one side of the keyboard. The constants have to stay constexpr: CAPS |
// SHIFT has type int, and a braced table row accepts it in a uint16_t field only because the value
// is known at compile time.
constexpr uint16_t SHIFT = KMOD_LSHIFT;
constexpr uint16_t RSHIFT = KMOD_RSHIFT;
constexpr uint16_t CTRL = KMOD_LCTRL;
constexpr uint16_t ALT = KMOD_LALT;
// Caps Lock and Num Lock bits tell that the lock is on, not that its key is held down.
constexpr uint16_t CAPS = KMOD_CAPS;
constexpr uint16_t NUM = KMOD_NUM;

// One key press and the value expected for it. The scancode names a key's position, so the rows
// don't depend on the keyboard layout of the machine that runs the test. In the value, the high
// byte is the scan code and the low byte the character: 0x1E61 is the A key, 0x1E, with 'a', 0x61.
struct key_case {
    const char* what;
    SDL_Scancode key;
    uint16_t mods;
    // The marker is the whole word being zero, not its low byte: Ctrl+2 expects 0x0300, which has
    // no character but is still a key for the game.
    uint16_t value;  // 0: no key for the game
};

// Each row is checked by itself, so their order is free. Some high bytes change with the modifier:
// F1 is 0x3B but 0x54 with Shift, and the 1 key is 0x02 but 0x78 with Alt. Caps Lock and Shift
// cancel out on a letter, and Ctrl outranks Num Lock on the keypad, where Ctrl+keypad 4 gives the
// 0x7300 of Ctrl+Left.
const key_case GAME_KEYS[] = {
    // Letters with Shift and Caps Lock on a US layout.
    {"a", SDL_SCANCODE_A, 0, 0x1E61},
    {"Shift+a", SDL_SCANCODE_A, SHIFT, 0x1E41},
    {"right Shift+z", SDL_SCANCODE_Z, RSHIFT, 0x2C5A},
    {"Caps Lock a", SDL_SCANCODE_A, CAPS, 0x1E41},
    {"Caps Lock Shift+a", SDL_SCANCODE_A, CAPS | SHIFT, 0x1E61},
    {"q", SDL_SCANCODE_Q, 0, 0x1071},
    {"m", SDL_SCANCODE_M, 0, 0x326D},
    // Digits and punctuation; Caps Lock leaves them alone.
    {"1", SDL_SCANCODE_1, 0, 0x0231},
    {"Shift+1", SDL_SCANCODE_1, SHIFT, 0x0221},
    {"Caps Lock 1", SDL_SCANCODE_1, CAPS, 0x0231},
    {"0", SDL_SCANCODE_0, 0, 0x0B30},
    {"Shift+2", SDL_SCANCODE_2, SHIFT, 0x0340},
    {"Shift+6", SDL_SCANCODE_6, SHIFT, 0x075E},
    {"-", SDL_SCANCODE_MINUS, 0, 0x0C2D},
    {"Shift+=", SDL_SCANCODE_EQUALS, SHIFT, 0x0D2B},
    {"[", SDL_SCANCODE_LEFTBRACKET, 0, 0x1A5B},
    {"Shift+]", SDL_SCANCODE_RIGHTBRACKET, SHIFT, 0x1B7D},
    {";", SDL_SCANCODE_SEMICOLON, 0, 0x273B},
    {"Shift+'", SDL_SCANCODE_APOSTROPHE, SHIFT, 0x2822},
    {"`", SDL_SCANCODE_GRAVE, 0, 0x2960},
    {"Shift+\\", SDL_SCANCODE_BACKSLASH, SHIFT, 0x2B7C},
    {",", SDL_SCANCODE_COMMA, 0, 0x332C},
    {"Shift+.", SDL_SCANCODE_PERIOD, SHIFT, 0x343E},
    {"Shift+/", SDL_SCANCODE_SLASH, SHIFT, 0x353F},
    // The keys the game tests.
    {"Enter", SDL_SCANCODE_RETURN, 0, 0x1C0D},
    {"Shift+Enter", SDL_SCANCODE_RETURN, SHIFT, 0x1C0D},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, CTRL, 0x1C0A},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
    {"Ctrl+keypad Enter", SDL_SCANCODE_KP_ENTER, CTRL, 0x1C0A},
    {"Esc", SDL_SCANCODE_ESCAPE, 0, 0x011B},
    {"Backspace", SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, CTRL, 0x0E7F},
    {"Space", SDL_SCANCODE_SPACE, 0, 0x3920},
    {"Shift+Space", SDL_SCANCODE_SPACE, SHIFT, 0x3920},
    {"Tab", SDL_SCANCODE_TAB, 0, 0x0F09},
    {"Shift+Tab", SDL_SCANCODE_TAB, SHIFT, 0x0F00},
    {"Up", SDL_SCANCODE_UP, 0, 0x4800},
    {"Down", SDL_SCANCODE_DOWN, 0, 0x5000},
    {"Left", SDL_SCANCODE_LEFT, 0, 0x4B00},
    {"Right", SDL_SCANCODE_RIGHT, 0, 0x4D00},
    {"Shift+Down", SDL_SCANCODE_DOWN, SHIFT, 0x5000},
    {"Down with Num Lock", SDL_SCANCODE_DOWN, NUM, 0x5000},
    {"Home", SDL_SCANCODE_HOME, 0, 0x4700},
    {"End", SDL_SCANCODE_END, 0, 0x4F00},
    {"PgUp", SDL_SCANCODE_PAGEUP, 0, 0x4900},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, 0, 0x5100},
    {"Ins", SDL_SCANCODE_INSERT, 0, 0x5200},
    {"Del", SDL_SCANCODE_DELETE, 0, 0x5300},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, CTRL, 0x7300},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, CTRL, 0x7400},
    {"Ctrl+End", SDL_SCANCODE_END, CTRL, 0x7500},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, CTRL, 0x7600},
    {"Ctrl+Home", SDL_SCANCODE_HOME, CTRL, 0x7700},
    {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, CTRL, 0x8400},
    // The keypad: arrows without Num Lock, digits with it, Shift the
    // other way round.
    {"keypad 8", SDL_SCANCODE_KP_8, 0, 0x4800},
    {"keypad 2", SDL_SCANCODE_KP_2, 0, 0x5000},
    {"keypad 4", SDL_SCANCODE_KP_4, 0, 0x4B00},
    {"keypad 6", SDL_SCANCODE_KP_6, 0, 0x4D00},
    {"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, NUM, 0x4838},
    {"keypad 2 with Num Lock", SDL_SCANCODE_KP_2, NUM, 0x5032},
    {"keypad 4 with Num Lock", SDL_SCANCODE_KP_4, NUM, 0x4B34},
    {"keypad 6 with Num Lock", SDL_SCANCODE_KP_6, NUM, 0x4D36},
    {"Shift+keypad 8 with Num Lock", SDL_SCANCODE_KP_8, NUM | SHIFT, 0x4800},
    {"Shift+keypad 8", SDL_SCANCODE_KP_8, SHIFT, 0x4838},
    {"keypad 7", SDL_SCANCODE_KP_7, 0, 0x4700},
    {"keypad 7 with Num Lock", SDL_SCANCODE_KP_7, NUM, 0x4737},
    {"keypad 9", SDL_SCANCODE_KP_9, 0, 0x4900},
    {"keypad 1", SDL_SCANCODE_KP_1, 0, 0x4F00},
    {"keypad 3 with Num Lock", SDL_SCANCODE_KP_3, NUM, 0x5133},
    {"keypad 5", SDL_SCANCODE_KP_5, 0, 0x4C00},
    {"keypad 5 with Num Lock", SDL_SCANCODE_KP_5, NUM, 0x4C35},
    {"keypad 0", SDL_SCANCODE_KP_0, 0, 0x5200},
    {"keypad 0 with Num Lock", SDL_SCANCODE_KP_0, NUM, 0x5230},
    {"keypad .", SDL_SCANCODE_KP_PERIOD, 0, 0x5300},
    {"keypad . with Num Lock", SDL_SCANCODE_KP_PERIOD, NUM, 0x532E},
    {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, CTRL | NUM, 0x7300},
    {"keypad -", SDL_SCANCODE_KP_MINUS, 0, 0x4A2D},
    {"keypad +", SDL_SCANCODE_KP_PLUS, NUM, 0x4E2B},
    {"keypad *", SDL_SCANCODE_KP_MULTIPLY, 0, 0x372A},
    {"keypad /", SDL_SCANCODE_KP_DIVIDE, 0, 0x352F},
    // Ctrl with a letter gives its control character.
    {"Ctrl+a", SDL_SCANCODE_A, CTRL, 0x1E01},
    {"Ctrl+c", SDL_SCANCODE_C, CTRL, 0x2E03},
    {"Ctrl+j", SDL_SCANCODE_J, CTRL, 0x240A},
    {"Ctrl+m", SDL_SCANCODE_M, CTRL, 0x320D},
    {"Ctrl+z", SDL_SCANCODE_Z, CTRL, 0x2C1A},
    {"Ctrl+Shift+z", SDL_SCANCODE_Z, CTRL | SHIFT, 0x2C1A},
    {"Ctrl+Caps Lock q", SDL_SCANCODE_Q, CTRL | CAPS, 0x1011},
    {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, CTRL, 0x1A1B},
    {"Ctrl+2", SDL_SCANCODE_2, CTRL, 0x0300},
    {"Ctrl+6", SDL_SCANCODE_6, CTRL, 0x071E},
    {"Ctrl+-", SDL_SCANCODE_MINUS, CTRL, 0x0C1F},
    // Alt with a letter or a digit: the scan code alone.
    {"Alt+a", SDL_SCANCODE_A, ALT, 0x1E00},
    {"Alt+x", SDL_SCANCODE_X, ALT, 0x2D00},
    {"Alt+1", SDL_SCANCODE_1, ALT, 0x7800},
    {"Alt+0", SDL_SCANCODE_0, ALT, 0x8100},
    // Function keys, with Shift, Ctrl and Alt.
    {"F1", SDL_SCANCODE_F1, 0, 0x3B00},
    {"F10", SDL_SCANCODE_F10, 0, 0x4400},
    {"Shift+F1", SDL_SCANCODE_F1, SHIFT, 0x5400},
    {"Ctrl+F10", SDL_SCANCODE_F10, CTRL, 0x6700},
    {"Alt+F2", SDL_SCANCODE_F2, ALT, 0x6900},
    // Keys the BIOS service passes nothing for.
    {"Shift alone", SDL_SCANCODE_LSHIFT, SHIFT, 0},
    {"Caps Lock alone", SDL_SCANCODE_CAPSLOCK, CAPS, 0},
    {"Num Lock alone", SDL_SCANCODE_NUMLOCKCLEAR, NUM, 0},
    {"Ctrl+1", SDL_SCANCODE_1, CTRL, 0},
    {"Ctrl+Up", SDL_SCANCODE_UP, CTRL, 0},
    {"Alt+Tab", SDL_SCANCODE_TAB, ALT, 0},
    {"Alt+keypad 5", SDL_SCANCODE_KP_5, ALT | NUM, 0},
    {"Super+a", SDL_SCANCODE_A, KMOD_LGUI, 0},
    {"Print Screen", SDL_SCANCODE_PRINTSCREEN, 0, 0},
};

// Calls the mapping directly, with no window or event queue. The EXPECT checks don't end the test,
// so one run reports every wrong row, each named by its text.
TEST(WindowKeys, GiveThePcKeyValues) {
    for (const key_case& c : GAME_KEYS) {
        const host::window_key k = map_window_key(c.key, c.mods);
        // For a key that gives nothing, only the use is checked; whatever the value holds then is
        // left open.
        if (c.value == 0) {
            EXPECT_EQ(k.use, key_use::none) << c.what;
        } else {
            EXPECT_EQ(k.use, key_use::game) << c.what;
            // The test library prints the compared integers in decimal, so the message adds the
            // value in hex, to be read against the table.
            EXPECT_EQ(k.value, c.value) << c.what << ": got 0x" << std::hex << k.value;
        }
    }
}

// These keys are taken before the game sees them, so only the use is compared and no value is
// expected. The rows with Shift, Ctrl and the locks pin down that such modifiers don't turn F11 or
// F12 back into game keys, while Enter needs Alt, from either side.
TEST(WindowKeys, TheWindowKeepsFullscreenAndScreenshotKeys) {
    const struct {
        const char* what;
        SDL_Scancode key;
        uint16_t mods;
        key_use use;
    } cases[] = {
        {"F11", SDL_SCANCODE_F11, 0, key_use::fullscreen},
        {"Shift+F11", SDL_SCANCODE_F11, SHIFT, key_use::fullscreen},
        {"Alt+Enter", SDL_SCANCODE_RETURN, ALT, key_use::fullscreen},
        {"right Alt+Enter", SDL_SCANCODE_RETURN, KMOD_RALT, key_use::fullscreen},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, ALT, key_use::fullscreen},
        {"F12", SDL_SCANCODE_F12, 0, key_use::screenshot},
        {"Ctrl+F12", SDL_SCANCODE_F12, CTRL, key_use::screenshot},
        {"F12 with Num Lock and Caps Lock", SDL_SCANCODE_F12, NUM | CAPS, key_use::screenshot},
    };
    for (const auto& c : cases) EXPECT_EQ(map_window_key(c.key, c.mods).use, c.use) << c.what;
}

// Every printable character typed in the window has the value that the
// key-script notation gives it, so that a game played in the window replays
// headless from its recording; and every one can be typed.
TEST(WindowKeys, TypedCharactersAgreeWithTheKeyScript) {
    // Indexed by character code; the range check below keeps the index within 32 to 126.
    bool typed[128] = {};
    // Goes through every scancode number, including those that belong to no key, so a character
    // produced by an unexpected key is compared too.
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
        // Both list elements must have the same type for the loop to compile, hence uint16_t{0}
        // instead of a plain 0.
        for (uint16_t mods : {uint16_t{0}, SHIFT}) {
            const host::window_key k = map_window_key(static_cast<SDL_Scancode>(key), mods);
            // The low byte is the character: 0x1E61 gives 0x61, 'a', which is compared, while
            // Enter's 0x1C0D gives 13 and Up's 0x4800 gives 0, which the next line skips.
            const int c = k.value & 0xFF;
            if (k.use != key_use::game || c < 32 || c > 126) continue;
            // The keypad's digits and signs are other keys with the same
            // characters; the script types them on the main keys.
            if (key >= SDL_SCANCODE_KP_DIVIDE && key <= SDL_SCANCODE_KP_PERIOD) continue;
            // Compares the whole value, scan code included, so 'a' must be 0x1E61 on both sides.
            // Where two keys give the same character, both have to match the script's single
            // value.
            EXPECT_EQ(k.value, key_for_char(static_cast<unsigned char>(c)))
                << "'" << static_cast<char>(c) << "' from scancode " << key;
            // Reached even when the comparison above fails, so a wrong value isn't reported a
            // second time as a missing character.
            typed[c] = true;
        }
    }
    // Runs after all keys are tried, as any of them may supply a character. Keypad keys were
    // skipped before being marked, so a digit that only the keypad could type fails here.
    for (int c = 32; c <= 126; ++c) EXPECT_TRUE(typed[c]) << "'" << static_cast<char>(c) << "' cannot be typed";
}

}  // namespace
