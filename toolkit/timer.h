// The timer: the tick count of the host's clock (pc/clock.h).
#pragma once

#include <cstdint>

// The low 16-bit word of the tick count.
uint16_t tick_count();
// Returns after n changes of the tick count.
void wait_ticks(uint16_t n);
// The same wait over a message the player is to read (the game's message
// pause): the host is told, and may hold it longer, until a key that is
// its own. The game sees only the ticks passing.
void wait_message(uint16_t n);
