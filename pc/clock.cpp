// The tick clock of the real hosts.
#include "pc/clock.h"

#include <chrono>
#include <ctime>

namespace {

constexpr int64_t NS_PER_SECOND = 1000000000;

// The local time of day in nanoseconds.
int64_t ns_since_midnight() {
    const auto now = std::chrono::system_clock::now();
    const time_t seconds = std::chrono::system_clock::to_time_t(now);
    tm local{};
    // Without a local time the count starts as if at midnight.
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    const int64_t fraction =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % NS_PER_SECOND;
    // 01:02:03.5 gives 3723 seconds, so 3723500000000.
    return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * NS_PER_SECOND + fraction;
}

// 128 bits wide because multiplying by a tick count above about 140000 would overflow 64.
constexpr __int128 NS_PER_TICK_DENOMINATOR = static_cast<__int128>(TICK_RATE_DENOMINATOR) * NS_PER_SECOND;

}  // namespace

// Rounds down: one second is 18.2 ticks and gives 18.
uint64_t ticks_in_ns(int64_t ns) {
    return static_cast<uint64_t>(static_cast<__int128>(ns) * TICK_RATE_NUMERATOR / NS_PER_TICK_DENOMINATOR);
}

int64_t ns_of_tick(uint64_t tick) {
    // Tick 1 falls at 54925401.15 ns and gives 54925402, which ticks_in_ns turns back into 1.
    return static_cast<int64_t>((static_cast<__int128>(tick) * NS_PER_TICK_DENOMINATOR + TICK_RATE_NUMERATOR - 1) /
                                TICK_RATE_NUMERATOR);
}

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TickClock tick_clock_start() { return TickClock{steady_ns(), ns_since_midnight()}; }

// Runs on past the next midnight without restarting, and later changes to the wall clock do not
// move it.
int64_t tick_clock_ns(const TickClock& clock) { return steady_ns() - clock.steady_start_ns + clock.origin_ns; }

uint32_t tick_clock_now(const TickClock& clock) { return static_cast<uint32_t>(ticks_in_ns(tick_clock_ns(clock))); }
