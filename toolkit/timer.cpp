// The tick count and waits on it.
#include "toolkit/timer.h"

#include "toolkit/installed_host.h"

uint16_t tick_count() { return static_cast<uint16_t>(installed_host().now()); }

void wait_ticks(uint16_t n) {
    before_wait(frame_event::wait, n);
    sleep_ticks(n);
}

void wait_message(uint16_t n) {
    before_wait(frame_event::wait, n);
    host::Host& h = installed_host();
    // The end is fixed before the pause, so ticks that pass inside message_pause count towards n
    // rather than adding to it.
    const uint32_t until = h.now() + n;
    h.message_pause();
    sleep_until(until);
}
