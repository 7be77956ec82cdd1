// The monitor's colours: the phosphor of a lit pixel and the screen behind
// a dark one, for each palette a host offers (--palette, the page's bar).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct colour {
    uint8_t r, g, b;
    bool operator==(const colour&) const = default;
};

struct phosphor {
    colour lit;   // a pixel at 1
    colour dark;  // a pixel at 0
};

// The palettes by name, the first being the default.
constexpr const char* PALETTE_NAMES[] = {"white", "green", "amber", "paper"};

// The colours of white, green, amber or paper; white for any other name.
// The border around the picture is always black.
inline phosphor phosphor_named(const std::string& name) {
    if (name == "green") return {{0x33, 0xFF, 0x33}, {0x00, 0x00, 0x00}};
    if (name == "amber") return {{0xFF, 0xB0, 0x00}, {0x00, 0x00, 0x00}};
    if (name == "paper") return {{0x20, 0x20, 0x20}, {0xF4, 0xF0, 0xE4}};
    return {{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}};
}

}  // namespace host
