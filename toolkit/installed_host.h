// Inside the toolkit: the host installed under it and the hooks of the run.
#pragma once

#include <cstdint>
#include <deque>

#include "host/host.h"
#include "toolkit/files.h"
#include "toolkit/seam.h"
#include "toolkit/state.h"

// The host of this run.
host::Host& installed_host();
// Before every wait for a key or for ticks: the run's hooks (the event
// and the n ticks of a timed wait for the frame log), then the display to
// the host.
void before_wait(frame_event event, uint16_t ticks = 0);
// A frame of the game for the run's frame hook, without a wait.
void frame_hook(frame_event event, uint16_t ticks = 0);
// A key press the game has taken from the queue.
void key_taken_hook(uint16_t key);
// The key queue, filled by the type-ahead and by the host.
std::deque<uint16_t>& key_queue();
// Sends the display (its image and cursor) to the host.
void present_display();
// Lets n ticks of the host's clock pass, sleeping (never spinning).
void sleep_ticks(uint32_t n);
// Sleeps until the host's clock reaches `until` (at once when it has).
void sleep_until(uint32_t until);
// Where the run's data files come from (toolkit_reset gives them).
extern GAME_STATE DataFiles data_files;
