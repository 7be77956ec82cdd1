// The PC's 80-bit extended real format, worked out in integers so that every
// machine gets the numbers the PC's coprocessor gave: a 64-bit significand
// with its integer bit written out, a 15-bit exponent biased by 16383 and a
// sign. Every operation rounds to the nearest value, ties to the even
// significand, in 64-bit precision, as the coprocessor does when it is set
// to extended precision.
#pragma once

#include <cstdint>

struct Extended {
    uint64_t significand;  // bit 63 is the integer bit: set for normal numbers
    uint16_t exponent;     // 0 for zero and denormals, 0x7FFF for infinity and NaN
    uint16_t negative;     // 1 for a minus sign
};

constexpr uint16_t EXT_EXPONENT_BIAS = 16383;
constexpr uint16_t EXT_EXPONENT_SPECIAL = 0x7FFF;

// What ext_compare gives when either side is NaN.
constexpr int EXT_UNORDERED = 2;

// Exact conversions: every int32 and every double has an extended value.
Extended ext_from_int32(int32_t v);
Extended ext_from_double(double d);

// The four operations the game uses, each rounded once. An invalid one
// (infinity minus infinity, zero times infinity, 0 / 0, the square root of a
// number below zero) gives the coprocessor's default NaN; a NaN operand is
// passed on, quieted.
Extended ext_add(Extended a, Extended b);
Extended ext_mul(Extended a, Extended b);
Extended ext_div(Extended a, Extended b);
Extended ext_sqrt(Extended a);

// -1, 0 or 1 as a is below, equal to or above b (zeros of both signs are
// equal), EXT_UNORDERED when either is NaN.
int ext_compare(Extended a, Extended b);

// The integer store with truncation toward zero. A NaN, an infinity or a
// value outside int32 gives INT32_MIN, the coprocessor's integer indefinite.
int32_t ext_to_int32(Extended a);
