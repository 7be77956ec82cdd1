// The tick count and waits on it.
#include "toolkit/timer.h"

#include "toolkit/machine.h"

uint16_t tick_count() { return static_cast<uint16_t>(machine().now()); }

void wait_ticks(uint16_t n) {
    machine_before_wait(frame_event::wait, n);
    machine_sleep_ticks(n);
}

void wait_message(uint16_t n) {
    machine_before_wait(frame_event::wait, n);
    host::Host& h = machine();
    const uint32_t until = h.now() + n;
    h.message_pause();
    machine_sleep_until(until);
}
