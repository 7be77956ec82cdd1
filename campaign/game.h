// Everything one game owns: the campaign, what it showed for the report,
// and the generator, each part the thread's own (toolkit/state.h). A
// program plays one game after another in one thread by making it fresh
// between them (game_reset), and one game in each of several threads.
#pragma once

#include <cstdint>

#include "campaign/campaign.h"
#include "campaign/report.h"
#include "toolkit/files.h"

// The one random generator: a 32-bit state, seeded once at the start.
struct Generator {
    uint32_t state;
    uint32_t seed_used;
    // A seed the run was given (--seed, a replayed recording), which the
    // start of the run takes in place of the clock's.
    bool seed_fixed;
    uint32_t fixed_seed;
};

// The generator of the game, the thread's own.
extern constinit GAME_STATE Generator generator;

struct Game {
    Campaign campaign;
    RunResults results;
    Generator generator;
};

// The game's parts are campaign (campaign/campaign.h), results
// (campaign/report.h) and generator; a Game holds them as a program just
// started has them.

// What a run gives the game as it begins: the seed the game takes at its
// start in place of the clock's (when fixed), and where its data files
// come from.
struct GameStart {
    bool seed_fixed;
    uint32_t seed;
    DataFiles files;
};

// The game as a program just started has it, and the toolkit under it
// fresh too (toolkit_reset): no host, no hooks, a blank display, no key
// waiting; then the start's seed and data files.
void game_reset(const GameStart& start = GameStart{});
