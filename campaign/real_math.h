// The game's few real-valued steps: the factors 1.5 and 0.6, the square root
// of a speech's reach, and the shares of the bar chart. Each is worked out in
// the PC's extended precision (a 64-bit significand, pc/extended.h) from
// double-precision constants and truncated toward zero, the same on every
// machine.
#pragma once

#include <cstdint>

// A speech: strength = r + intellect x 1.5 (not truncated); the gain is the
// square root of reach times strength, truncated. A gain that would be below
// 0 is 0: a speech never lowers support.
int32_t speech_gain(int32_t reach, int32_t r, int32_t intellect);
// A performance: the same gain for an integer strength (r + attraction x 2).
int32_t performance_gain(int32_t reach, int32_t strength);
// A computer candidate's tally: v x 1.5, truncated.
int32_t times_one_and_half(int32_t v);
// The support cut of a scandal: v x 0.6, truncated. The constant 0.6 lies
// just below 0.6, so 100 becomes 59 and 7 becomes 4.
int16_t support_cut(int16_t v);
// The height of a bar: (value / total) x 150, the quotient first, truncated,
// held to 0..150; a total of 0 gives 0.
int32_t bar_height(int32_t value, int32_t total);
