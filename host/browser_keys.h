// The browser's keyboard: KeyboardEvent.code (the physical key, named after
// the US layout whatever layout is in use) to the PC's key values.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/keyboard_layout.h"

namespace host {

// The place of the key that KeyboardEvent.code names; none for a key the PC
// did not have.
pc::key_place browser_key_place(std::string_view code);

// The key value of a keydown, or 0 when the game gets nothing from it (a
// modifier alone, a key held with the system key, a combination the BIOS
// drops).
uint16_t browser_key_value(std::string_view code, pc::key_mods mods, bool meta);

}  // namespace host
