// The tick count and waits on it.
#include "toolkit/timer.h"

#include "toolkit/machine.h"

uint16_t tick_count() { return static_cast<uint16_t>(machine().now()); }

void wait_ticks(uint16_t n) {
    machine_before_wait(frame_event::wait, n);
    machine_sleep_ticks(n);
}
