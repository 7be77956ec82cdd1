// When a key for anyone counts. The game's "PRESS ANY KEY" waits (the
// survey's standings, the winner named, the closing screen) are every
// page's, and a key typed ahead would take every page past the picture it
// is about to show. Online such a key is taken only once every page that
// plays the keys as they come can have come to the wait: the game's own
// time from the key before to this wait, one message pause more for the
// way there, and never less than a floor after the key before.
#pragma once

#include <cstdint>

namespace server {

// The key before the wait, as the room keeps it.
struct anyone_clock {
    double key_time = 0;     // steady seconds: the key taken, or the server's start after a restart
    uint32_t key_ticks = 0;  // the game's clock as it read that key
};

// The steady time from which a key for anyone is taken, the game waiting
// at its clock's `ticks`, played with the wait option `wait`; `floor`
// seconds at least after the key before.
double anyone_from(const anyone_clock& before, uint32_t ticks, int wait, double floor);

// A key for anyone come at `now` is too early for the pages. A floor of 0
// takes every such key at once.
bool anyone_early(const anyone_clock& before, uint32_t ticks, int wait, double floor, double now);

}  // namespace server
