// The one state of the run, and the rule that keeps its 16-bit fields in
// range.
#include "campaign/campaign.h"

namespace {

// Every field is zero when the program starts, but wait, which is 1.
Campaign fresh_campaign() {
    Campaign fresh{};
    fresh.wait = 1;
    return fresh;
}

}  // namespace

Campaign campaign = fresh_campaign();

void campaign_reset() { campaign = fresh_campaign(); }

int16_t sat16(int32_t value) {
    if (value < INT16_MIN) return INT16_MIN;
    if (value > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(value);
}
