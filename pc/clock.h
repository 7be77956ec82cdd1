// The PC's timer: a tick count advanced 1193182/65536 times a second (about
// 18.2), counted from local midnight.
#pragma once

#include <cstdint>

constexpr int64_t TICK_RATE_NUMERATOR = 1193182;
constexpr int64_t TICK_RATE_DENOMINATOR = 65536;
constexpr double TICKS_PER_SECOND = double(TICK_RATE_NUMERATOR) / double(TICK_RATE_DENOMINATOR);

// The whole ticks in a span of nanoseconds.
uint64_t ticks_in_ns(int64_t ns);
// The first nanosecond at which `tick` ticks have passed (rounded up, so
// that the time found for a tick has reached it).
int64_t ns_of_tick(uint64_t tick);

// A real host's tick clock: steady time from its start, counted on from
// the local time of day at the start, as the PC's tick count counts from
// midnight (so that its low byte, which seeds the game, differs from game
// to game).
struct TickClock {
    int64_t steady_start_ns;  // the steady clock at the start
    int64_t origin_ns;        // the local time of day at the start
};

TickClock tick_clock_start();
// Nanoseconds since the midnight the clock started after.
int64_t tick_clock_ns(const TickClock& clock);
// The tick count now, wrapping at 2^32.
uint32_t tick_clock_now(const TickClock& clock);
// The steady clock, in nanoseconds since some fixed point.
int64_t steady_ns();
