// Looking at pixels of the display's image from the tests.
#pragma once

#include "toolkit/display.h"
#include "toolkit/gfx.h"

inline bool lit(int x, int y) {
    GfxAddress a = gfx_address(x, y);
    return (display.image[a.offset] & a.mask) != 0;
}

inline int count_lit() {
    int n = 0;
    for (int y = 0; y < IMAGE_HEIGHT; ++y)
        for (int x = 0; x < IMAGE_WIDTH; ++x) n += lit(x, y);
    return n;
}
