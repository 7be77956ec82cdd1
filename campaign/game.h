// Everything one game owns: the campaign, what it showed for the report,
// and the generator. A program plays one game after another in one process
// by making it fresh between them (game_reset).
#pragma once

#include <cstdint>

#include "campaign/campaign.h"
#include "campaign/report.h"

// The one random generator: a 32-bit state, seeded once at the start.
struct Generator {
    uint32_t state;
    uint32_t seed_used;
    // A seed the run was given (--seed, a replayed recording), which the
    // start of the run takes in place of the clock's.
    bool seed_fixed;
    uint32_t fixed_seed;
};

struct Game {
    Campaign campaign;
    RunResults results;
    Generator generator;
};

// The game; campaign and results are its parts.
extern Game game;

// The game as a program just started has it, and the toolkit under it
// fresh too (toolkit_reset): no host, no hooks, a blank display, no key
// waiting, no data folders.
void game_reset();
