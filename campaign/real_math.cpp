// The extended-precision steps of the actions, the tally and the chart,
// worked out in the PC's extended format so that every machine gets the
// PC's numbers.
#include "campaign/real_math.h"

#include "pc/extended.h"

namespace {

constexpr double ONE_AND_HALF = 1.5;
constexpr double SIX_TENTHS = 0.6;
constexpr int32_t BAR_MAX = 150;

bool above(Extended a, int32_t b) { return ext_compare(a, ext_from_int32(b)) == 1; }
bool at_least(Extended a, int32_t b) {
    const int order = ext_compare(a, ext_from_int32(b));
    return order == 0 || order == 1;
}

// sqrt(reach) x strength, truncated toward zero; below 0 (or no number at
// all, for a reach below 0) it is 0.
int32_t gain_of(int32_t reach, Extended strength) {
    const Extended gain = ext_mul(ext_sqrt(ext_from_int32(reach)), strength);
    if (!above(gain, 0)) return 0;
    if (at_least(gain, INT32_MAX)) return INT32_MAX;
    return ext_to_int32(gain);
}

// v x c, truncated toward zero.
int32_t times(int32_t v, double c) { return ext_to_int32(ext_mul(ext_from_int32(v), ext_from_double(c))); }

}  // namespace

int32_t speech_gain(int32_t reach, int32_t r, int32_t intellect) {
    const Extended strength =
        ext_add(ext_from_int32(r), ext_mul(ext_from_int32(intellect), ext_from_double(ONE_AND_HALF)));
    return gain_of(reach, strength);
}

int32_t performance_gain(int32_t reach, int32_t strength) { return gain_of(reach, ext_from_int32(strength)); }

int32_t times_one_and_half(int32_t v) { return times(v, ONE_AND_HALF); }

int16_t support_cut(int16_t v) { return static_cast<int16_t>(times(v, SIX_TENTHS)); }

int32_t bar_height(int32_t value, int32_t total) {
    if (total == 0) return 0;
    // A share of a positive total whose height is no whole number of pixels
    // lies at least 1 / total (2^-31 or more) from the nearest whole number,
    // and the quotient's and the product's two roundings move it by less
    // than 2^-50: truncated, it is the integer quotient. On a whole number
    // the roundings may land just below it, so those go the long way.
    if (total > 0 && value >= 0 && value <= total) {
        const int64_t scaled = static_cast<int64_t>(value) * BAR_MAX;
        if (scaled % total != 0) return static_cast<int32_t>(scaled / total);
    }
    const Extended share = ext_div(ext_from_int32(value), ext_from_int32(total));
    const Extended height = ext_mul(share, ext_from_int32(BAR_MAX));
    if (!above(height, 0)) return 0;
    if (at_least(height, BAR_MAX)) return BAR_MAX;
    return ext_to_int32(height);
}
