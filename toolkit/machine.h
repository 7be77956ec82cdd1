// Inside the toolkit: the host installed under it and the hooks of the run.
#pragma once

#include <cstdint>
#include <deque>

#include "host/host.h"
#include "toolkit/seam.h"

// The host of this run.
host::Host& machine();
// Before every wait for a key or for ticks: the run's hooks (the event
// and the n ticks of a timed wait for the frame log), then the picture on
// the glass.
void machine_before_wait(frame_event event, uint16_t ticks = 0);
// A frame of the game for the run's frame hook, without a wait.
void machine_frame(frame_event event, uint16_t ticks = 0);
// A key press the game has taken from the queue.
void machine_key_taken(uint16_t key);
// The key queue, filled by the type-ahead and by the host.
std::deque<uint16_t>& machine_key_queue();
// Puts the image on the glass.
void machine_present();
// Lets n ticks of the host's clock pass, sleeping (never spinning).
void machine_sleep_ticks(uint32_t n);
// Sleeps until the host's clock reaches `until` (at once when it has).
void machine_sleep_until(uint32_t until);
