#include "fair_end.h"

#include <algorithm>

#include "app/door.h"
#include "pc/clock.h"

namespace server {

double anyone_from(const anyone_clock& before, uint32_t ticks, int wait, double floor) {
    // The clock wraps; the game's time between two of its waits never does.
    const uint32_t played = ticks - before.key_ticks;
    const double game_seconds = (double(played) + app::door_message_pause_ticks(static_cast<int16_t>(wait))) / TICKS_PER_SECOND;
    return before.key_time + std::max(floor, game_seconds);
}

bool anyone_early(const anyone_clock& before, uint32_t ticks, int wait, double floor, double now) {
    if (floor <= 0) return false;
    return now < anyone_from(before, ticks, wait, floor);
}

}  // namespace server
