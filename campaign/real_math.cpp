// The extended-precision steps of the actions, the tally and the chart.
#include "campaign/real_math.h"

#include <cmath>

namespace {

constexpr double ONE_AND_HALF = 1.5;
constexpr double SIX_TENTHS = 0.6;
constexpr int32_t BAR_MAX = 150;

// sqrt(reach) x strength, truncated toward zero; below 0 (or no number at
// all, for a reach below 0) it is 0.
int32_t gain_of(int32_t reach, long double strength) {
    long double gain = sqrtl(static_cast<long double>(reach)) * strength;
    if (!(gain > 0.0L)) return 0;
    if (gain >= 2147483647.0L) return INT32_MAX;
    return static_cast<int32_t>(gain);
}

}  // namespace

int32_t speech_gain(int32_t reach, int32_t r, int32_t intellect) {
    long double strength = r + intellect * static_cast<long double>(ONE_AND_HALF);
    return gain_of(reach, strength);
}

int32_t performance_gain(int32_t reach, int32_t strength) {
    return gain_of(reach, static_cast<long double>(strength));
}

int32_t times_one_and_half(int32_t v) {
    return static_cast<int32_t>(v * static_cast<long double>(ONE_AND_HALF));
}

int16_t support_cut(int16_t v) {
    return static_cast<int16_t>(v * static_cast<long double>(SIX_TENTHS));
}

int32_t bar_height(int32_t value, int32_t total) {
    if (total == 0) return 0;
    long double share = static_cast<long double>(value) / static_cast<long double>(total);
    long double height = share * BAR_MAX;
    if (!(height > 0.0L)) return 0;
    if (height >= BAR_MAX) return BAR_MAX;
    return static_cast<int32_t>(height);
}
