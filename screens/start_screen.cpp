// Placeholder until the start screen lands: straight on to the set-up.
#include "screens/screens.h"
#include "toolkit/gfx.h"
#include "toolkit/screen.h"

void start_screen() {
    gfx_clear();
    scr_goto(0, 0);
}
