// The display the toolkit draws on: the image and the text cursor, as the
// PC's video memory and CRT controller held them.
#pragma once

#include <cstdint>

#include "toolkit/gfx.h"

struct Display {
    uint8_t image[IMAGE_BYTES];
    int cursor_col;
    int cursor_row;
    bool cursor_visible;
};

extern Display display;
