// The game's one random generator: a 32-bit state, seeded once at start-up.
#include "campaign/game.h"

constinit GAME_STATE Generator generator{};

void random_seed(uint32_t seed) {
    generator.state = seed;
    generator.seed_used = seed;
}

uint32_t random_start(uint32_t tick_seed) {
    random_seed(generator.seed_fixed ? generator.fixed_seed : tick_seed);
    return generator.seed_used;
}

// state = state * 22695477 + 1 (mod 2^32); the draw is bits 16 to 30.
int16_t random_next() {
    generator.state = generator.state * 22695477u + 1u;
    return static_cast<int16_t>((generator.state >> 16) & 0x7FFF);
}

// A roll below n is a draw taken modulo n, the remainder of truncating
// division: 0..n-1 for a positive n, 0..|n|-1 for a negative one. A roll
// below 0 still takes its draw, so that the sequence stays the same, and
// gives 0.
int16_t roll(int32_t n) {
    int32_t draw = random_next();
    if (n == 0) return 0;
    return static_cast<int16_t>(draw % n);
}

uint32_t random_seed_used() { return generator.seed_used; }
