// The window's icon, drawn at build time from the icon's one-bit drawings.
#include "host/window_icon.h"

#include <SDL.h>

#include <cstdint>

namespace host {

namespace {

constexpr int ICON_SIDE = 64;

const uint8_t ICON_GREY[ICON_SIDE * ICON_SIDE] = {
#include "kavotia_icon_64.inc"
};

}  // namespace

void set_window_icon(SDL_Window* window) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, ICON_SIDE, ICON_SIDE, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // a window without an icon plays as well
    for (int y = 0; y < ICON_SIDE; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < ICON_SIDE; ++x) {
            const uint32_t g = ICON_GREY[y * ICON_SIDE + x];
            row[x] = 0xFF000000u | g << 16 | g << 8 | g;
        }
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace host
