// The timer: the tick count of the host's clock (pc/clock.h).
#pragma once

#include <cstdint>

// The low 16-bit word of the tick count.
uint16_t tick_count();
// Returns after n changes of the tick count.
void wait_ticks(uint16_t n);
