// The window's keyboard: SDL key presses turned into the PC's key values
// (scan code set 1 in the high byte, the character in the low byte), as the
// BIOS keyboard service gives them on a US layout, and the few keys the
// window keeps for itself.
#pragma once

#include <cstdint>

#include <SDL.h>

namespace host {

enum class key_use {
    none,        // no key value on the PC (a modifier alone, Ctrl+1, ...)
    game,        // a key value for the game
    fullscreen,  // Alt+Enter, F11: the window toggles fullscreen
    screenshot,  // F12: the window saves a PNG of the image
};

struct window_key {
    key_use use = key_use::none;
    uint16_t value = 0;  // the key value when use is game
};

// What a key press means, from its physical key (the US layout's key at
// that place) and the modifier and lock state (SDL_Keymod bits: Shift,
// Ctrl, Alt, Caps Lock, Num Lock).
window_key map_window_key(SDL_Scancode key, uint16_t mods);

}  // namespace host
