// The seven campaign actions, on the candidate whose turn it is. They test
// no precondition and print nothing: deciding whether an action may be
// taken, and saying what came of it, is the caller's business. Every stored
// field is held to 16 bits (sat16); sums are formed in 32 bits first.
#include "campaign/campaign.h"
#include "campaign/real_math.h"
#include "campaign/report.h"

namespace {

Candidate& actor() { return campaign.candidates[campaign.current]; }

// The support cut of a scandal, on the loser's four support values.
void cut_support(Candidate& loser) {
    loser.poster_support = support_cut(loser.poster_support);
    loser.speech_support = support_cut(loser.speech_support);
    loser.performance_support = support_cut(loser.performance_support);
    loser.bribe_support = support_cut(loser.bribe_support);
}

}  // namespace

int16_t act_speech(int16_t performance) {
    Candidate& c = actor();
    ++(performance ? results.performances : results.speeches)[campaign.current];
    // The stamina it costs: 10, 20 or 30 by the weather.
    c.stamina = sat16(c.stamina - campaign.weather * 10);
    // The reach: the campaigners, or twice the cars when that is fewer.
    int32_t reach = c.campaigners < 2 * c.cars ? c.campaigners : 2 * c.cars;
    // First roll, the strength and the gain.
    int16_t r = roll(10);
    int32_t gain = performance ? performance_gain(reach, r + c.attraction * 2) : speech_gain(reach, r, c.intellect);
    // Second roll: 3 or more, and the audience did not respond.
    if (roll(campaign.weather + 3) >= 3) return 0;
    // The gain goes to the support of its kind.
    if (performance) {
        c.performance_support = sat16(c.performance_support + gain);
    } else {
        c.speech_support = sat16(c.speech_support + gain);
    }
    return 1;
}

int16_t act_employ(int16_t count) {
    Candidate& c = actor();
    ++results.employs[campaign.current];
    // The whole count is paid for, hired or not.
    c.money = sat16(c.money - 5 * count);
    // Above 10 on the first roll all are hired; otherwise a second roll
    // says how many.
    int16_t hired = roll(c.attraction) > 10 ? count : roll(count);
    // The rest were not hired.
    c.campaigners = sat16(c.campaigners + hired);
    return static_cast<int16_t>(count - hired);
}

void act_rent_cars(int16_t count) {
    Candidate& c = actor();
    ++results.cars[campaign.current];
    c.money = sat16(c.money - 20 * count);
    c.cars = sat16(c.cars + count);
}

void act_print_posters(int16_t count) {
    Candidate& c = actor();
    ++results.posters[campaign.current];
    c.money = sat16(c.money - 2 * count);
    c.posters = sat16(c.posters + count);
    c.poster_support = sat16(c.poster_support + count);
}

void act_rest() {
    Candidate& c = actor();
    ++results.rests[campaign.current];
    c.stamina = sat16(c.stamina + c.youth);
}

int16_t act_scandal(int16_t target) {
    Candidate& c = actor();
    Candidate& rival = campaign.candidates[target];
    // What the digging costs.
    c.stamina = sat16(c.stamina - 50);
    c.money = sat16(c.money - 50);
    // The actor's roll, then the target's.
    int16_t actor_roll = roll(c.intellect);
    int16_t target_roll = roll(rival.intellect);
    // Strictly greater: the cut falls on the target.
    if (actor_roll > target_roll) {
        cut_support(rival);
        ++results.scandals[campaign.current];
        return 1;
    }
    // Otherwise, ties included, on the actor.
    cut_support(c);
    return 0;
}

int16_t act_bribe(int16_t amount) {
    Candidate& c = actor();
    // The money is gone whatever happens next.
    c.money = sat16(c.money - amount);
    c.stamina = sat16(c.stamina - 50);
    ++results.bribes[campaign.current];
    // One roll: 1, and the bribe worked.
    if (roll(2) == 1) {
        c.bribe_support = sat16(c.bribe_support + 2 * amount);
        return 1;
    }
    // 0: it came to light.
    c.confined_days = 7;
    ++results.confinements[campaign.current];
    return 0;
}
