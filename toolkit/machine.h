// Inside the toolkit: the host it stands on and the hooks of the run.
#pragma once

#include <cstdint>
#include <deque>

#include "host/host.h"

// The host of this run.
host::Host& machine();
// Before every wait for a key or for ticks: the screen log's next screen,
// then the picture on the glass.
void machine_before_wait();
// A key press the game has taken from the queue (for the recording).
void machine_key_taken(uint16_t key);
// The key queue, filled by the type-ahead and by the host.
std::deque<uint16_t>& machine_key_queue();
// Puts the image on the glass.
void machine_present();
