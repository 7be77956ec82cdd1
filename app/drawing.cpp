// Drawing outside a game, with the game's toolkit.
#include "app/drawing.h"

#include "toolkit/gfx.h"
#include "toolkit/screen.h"
#include "toolkit/seam.h"

namespace app {

void drawing_start() { toolkit_reset(); }

void drawing_text(int col, int row, const std::string& text) { scr_puts_at(col, row, text.c_str()); }

void drawing_box(int x0, int y0, int x1, int y1, drawing_ink ink) {
    gfx_box(x0, y0, x1, y1, ink == drawing_ink::lit ? GFX_SET : GFX_TOGGLE);
}

const uint8_t* drawing_image() { return scr_image(); }

}  // namespace app
