// The seven actions: their costs, their rolls in order, and their effects.
#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "campaign/report.h"
#include "support/campaign_fixture.h"

using namespace campaign_test;

namespace {

// Seed for which the first rolls below the given n come out as wanted.
uint32_t seed_for_rolls(std::vector<std::pair<int, int>> rolls) {
    // Each pair is (n, wanted), in the order the action rolls, and the search looks at as many
    // draws as there are pairs. {{10, 3}, {4, 2}} asks for a first draw that leaves 3 when divided
    // by 10 and a second that leaves 2 when divided by 4. No n may be 0.
    return seed_where(static_cast<int>(rolls.size()), [&](const std::vector<int>& d) {
        for (size_t i = 0; i < rolls.size(); ++i) {
            if (d[i] % rolls[i].first != rolls[i].second) return false;
        }
        return true;
    });
}

}  // namespace

// The gains fit (r + intellect x 1.5) x the square root of the reach, where reach is the smaller
// of campaigners and twice the cars. With intellect 51, r 3 and reach 4 that is 79.5 x 2 = 159;
// cutting 79.5 to 79 first would give 158. A performance puts attraction x 2 in place of the
// intellect term: (5 + 40) x 3 = 135.
TEST(CampaignActions, SpeechStrengthGainAndResponse) {
    // clang-format off
    struct Case {
        const char* what;
        int16_t performance, weather, intellect, attraction, campaigners, cars;
        int r, response;         // first roll (below 10), second (below weather + 3)
        int16_t result, gain;    // the result, and what the support gains
        // The cost is 10 times the weather, taken from 100, whether or not there is a response.
        int16_t stamina_after;
    } cases[] = {
        {"intellect 10, r 0, reach 16", 0, 1, 10, 0, 16, 8, 0, 0, 1, 60, 90},
        {"strength 79.5 is not truncated first", 0, 1, 51, 0, 4, 10, 3, 2, 1, 159, 90},
        {"a performance: r + attraction x 2", 1, 2, 0, 20, 9, 5, 5, 2, 1, 135, 80},
        {"Clouds: 3 of 0..4 is no response", 1, 2, 0, 20, 9, 5, 5, 3, 0, 0, 80},
        {"reach is twice the cars when fewer", 0, 1, 10, 0, 30, 2, 0, 0, 1, 30, 90},
        {"no cars: a response, and nothing gained", 0, 1, 90, 0, 50, 0, 9, 0, 1, 0, 90},
        {"no campaigners: nothing gained", 1, 1, 0, 90, 0, 9, 9, 1, 1, 0, 90},
        {"Rain: 3 of 0..5 is no response", 0, 3, 10, 0, 16, 8, 0, 3, 0, 0, 70},
        {"Rain: 5 of 0..5 is no response", 0, 3, 10, 0, 16, 8, 0, 5, 0, 0, 70},
        {"Rain: 2 of 0..5 is a response", 0, 3, 10, 0, 16, 8, 0, 2, 1, 60, 70},
        {"Fine: 3 of 0..3 is no response", 1, 1, 0, 10, 16, 8, 0, 3, 0, 0, 90},
        {"a negative intellect never lowers support", 0, 1, -40, 0, 16, 8, 2, 0, 1, 0, 90},
        {"a negative attraction never lowers support", 1, 1, 0, -40, 16, 8, 2, 0, 1, 0, 90},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_campaign();
        campaign.weather = c.weather;
        me().intellect = c.intellect;
        me().attraction = c.attraction;
        me().campaigners = c.campaigners;
        me().cars = c.cars;
        // The two supports start unequal and above zero, so a gain that replaced the old value, or
        // went to the wrong support, would show.
        me().speech_support = 7;
        me().performance_support = 11;
        // The second roll's range widens with the weather while the responses in the table stay
        // within 0..2, so worse weather makes a response less likely.
        Rolls rolls(seed_for_rolls({{10, c.r}, {c.weather + 3, c.response}}));
        EXPECT_EQ(act_speech(c.performance), c.result);
        // Both rolls are used even when there is no response or nothing to gain; a skipped roll
        // would shift all later draws of the same seed.
        EXPECT_EQ(rolls.taken(), 2);
        EXPECT_EQ(me().stamina, c.stamina_after);
        EXPECT_EQ(me().speech_support, c.performance ? 7 : 7 + c.gain);
        EXPECT_EQ(me().performance_support, c.performance ? 11 + c.gain : 11);
        EXPECT_EQ(me().money, 100);
    }
}

// The gain here is over a million, far beyond 16 bits, so the sum has to be formed in a wider type
// and held to the bound before it is stored.
TEST(CampaignActions, SpeechSupportSaturatesAt32767) {
    fresh_campaign();
    me().intellect = 32767;
    me().campaigners = 999;
    me().cars = 999;
    me().speech_support = 32000;
    Rolls rolls(seed_for_rolls({{10, 0}, {4, 0}}));
    EXPECT_EQ(act_speech(0), 1);
    EXPECT_EQ(me().speech_support, 32767);
    // Stamina runs below zero, and stops at the bound rather than wrapping.
    me().stamina = -32760;
    // Weather 3 costs 30 stamina, and -32760 - 30 = -32790 lies below the smallest 16-bit value.
    // The result of this speech is not checked, since its rolls were not chosen.
    campaign.weather = 3;
    act_speech(0);
    EXPECT_EQ(me().stamina, -32768);
}

// The first roll is below the size of the attraction. Above 10 it hires all; otherwise a second
// roll below the count is itself the number hired. Attraction 11 rolls at most 10, so it never
// hires all.
TEST(CampaignActions, EmployHiresAllOnAFirstRollAboveTen) {
    struct Case {
        const char* what;
        int16_t attraction, count;
        // The pair {1, 0} fits any draw, as every number leaves 0 when divided by 1. It only holds
        // the first roll's place so that the second can be chosen.
        std::vector<std::pair<int, int>> rolls;
        int taken;
        int16_t hired;
    } cases[] = {
        {"first roll 11: all hired, no second roll", 20, 8, {{20, 11}}, 1, 8},
        {"first roll 10: the second decides", 20, 8, {{20, 10}, {8, 3}}, 2, 3},
        {"attraction 11 always takes the second roll", 11, 8, {{11, 10}, {8, 7}}, 2, 7},
        {"one campaigner with attraction 11 is never hired", 11, 1, {{11, 4}, {1, 0}}, 2, 0},
        {"attraction 0: the roll below 0 gives 0", 0, 6, {{1, 0}, {6, 2}}, 2, 2},
        {"a negative attraction rolls below its size", -30, 6, {{30, 25}}, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_campaign();
        me().attraction = c.attraction;
        me().campaigners = 4;
        Rolls rolls(seed_for_rolls(c.rolls));
        // The return value is how many were not hired: 8 asked and 3 hired gives 5.
        EXPECT_EQ(act_employ(c.count), c.count - c.hired);
        EXPECT_EQ(rolls.taken(), c.taken);
        EXPECT_EQ(me().campaigners, 4 + c.hired);
        EXPECT_EQ(me().money, 100 - 5 * c.count);  // all are paid for
    }
}

TEST(CampaignActions, CarsPostersAndRestTakeNoRoll) {
    fresh_campaign();
    me().cars = 3;
    me().posters = 10;
    me().poster_support = 4;
    // Any seed will do; the generator is watched only to show at the end that nothing was drawn.
    Rolls rolls(99);
    act_rent_cars(2);
    // A car costs 20 dollars and a poster 2: 100 - 40 = 60, then 60 - 50 = 10.
    EXPECT_EQ(me().money, 60);
    EXPECT_EQ(me().cars, 5);
    act_print_posters(25);
    EXPECT_EQ(me().money, 10);
    EXPECT_EQ(me().posters, 35);
    // Support grows by one for each poster printed, 4 + 25, and not by the total now held.
    EXPECT_EQ(me().poster_support, 29);
    me().stamina = 30;
    act_rest();
    EXPECT_EQ(me().stamina, 50);
    // There is no upper bound on stamina, only the 16-bit one.
    me().stamina = 32760;
    act_rest();
    EXPECT_EQ(me().stamina, 32767);
    EXPECT_EQ(rolls.taken(), 0);
}

// The actor rolls below its intellect of 50 and the target below 60. Only a strictly higher
// actor's roll cuts the target; otherwise the actor is cut instead.
TEST(CampaignActions, ScandalCutsTheLoser) {
    struct Case {
        const char* what;
        int actor_roll, target_roll;
        int16_t result;
        bool target_loses;
    } cases[] = {
        {"the actor rolls higher", 31, 30, 1, true},
        {"equal rolls fail", 17, 17, 0, false},
        {"the target rolls higher", 2, 40, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_campaign();
        // Unlike the actor's 50, so that rolling the two in the wrong order or with the wrong
        // range would show.
        campaign.candidates[1].intellect = 60;
        for (Candidate* who : {&campaign.candidates[0], &campaign.candidates[1]}) {
            who->poster_support = 100;
            who->speech_support = 7;
            who->performance_support = 12;
            who->bribe_support = -10;
        }
        Rolls rolls(seed_for_rolls({{50, c.actor_roll}, {60, c.target_roll}}));
        EXPECT_EQ(act_scandal(1), c.result);
        EXPECT_EQ(rolls.taken(), 2);
        const Candidate& loser = campaign.candidates[c.target_loses ? 1 : 0];
        const Candidate& spared = campaign.candidates[c.target_loses ? 0 : 1];
        // About two fifths are lost and the fraction is dropped toward zero. A negative support
        // shrinks in size too: -10 becomes -5, where rounding down would give -6.
        EXPECT_EQ(loser.poster_support, 59);
        EXPECT_EQ(loser.speech_support, 4);
        EXPECT_EQ(loser.performance_support, 7);
        EXPECT_EQ(loser.bribe_support, -5);
        EXPECT_EQ(spared.poster_support, 100);
        EXPECT_EQ(spared.speech_support, 7);
        // The actor pays either way; the target pays nothing.
        EXPECT_EQ(campaign.candidates[0].money, 50);
        EXPECT_EQ(campaign.candidates[0].stamina, 50);
        EXPECT_EQ(campaign.candidates[1].money, 100);
        EXPECT_EQ(campaign.candidates[1].stamina, 100);
    }
}

TEST(CampaignActions, ScandalCanLeaveMoneyAndStaminaBelowZero) {
    fresh_campaign();
    me().money = 30;
    me().stamina = 40;
    // The seed does not matter, because the cost of 50 dollars and 50 stamina is the same whoever
    // wins.
    random_seed(5);
    act_scandal(1);
    EXPECT_EQ(me().money, -20);
    EXPECT_EQ(me().stamina, -10);
}

// Actor and target are one candidate, so both rolls are below 50. The cut must fall once: 100
// becomes 59, and a second cut would leave less.
TEST(CampaignActions, ScandalOnOneselfAlwaysCutsOneself) {
    for (int outcome = 0; outcome < 2; ++outcome) {
        fresh_campaign();
        me().speech_support = 100;
        // Either roll may be the higher: the cut falls on the actor all the same.
        Rolls rolls(seed_for_rolls({{50, outcome ? 40 : 10}, {50, 20}}));
        act_scandal(0);
        EXPECT_EQ(me().speech_support, 59);
        EXPECT_EQ(rolls.taken(), 2);
    }
}

// A single roll below 2 decides: 1 works and adds twice the amount, 0 confines and leaves the
// support alone. The amount is not looked at first, so even a bribe of 0 can confine.
TEST(CampaignActions, BribeWorksOrConfines) {
    struct Case {
        const char* what;
        int16_t amount;
        int roll;
        int16_t result, bribe_support, confined_days;
    } cases[] = {
        {"a bribe that works doubles into support", 80, 1, 1, 3 + 160, 0},
        {"a bribe that comes to light confines for 7 days", 80, 0, 0, 3, 7},
        {"a bribe of 0 that works adds nothing", 0, 1, 1, 3, 0},
        {"a bribe of 0 that comes to light still confines", 0, 0, 0, 3, 7},
        {"a huge bribe saturates the support", 32767, 1, 1, 32767, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_campaign();
        me().bribe_support = 3;
        Rolls rolls(seed_for_rolls({{2, c.roll}}));
        EXPECT_EQ(act_bribe(c.amount), c.result);
        EXPECT_EQ(rolls.taken(), 1);
        // With the largest amount this is 100 - 32767 = -32667, a debt that still fits in 16 bits.
        EXPECT_EQ(me().money, sat16(100 - c.amount));  // gone whatever happens
        EXPECT_EQ(me().stamina, 50);
        EXPECT_EQ(me().bribe_support, c.bribe_support);
        EXPECT_EQ(me().confined_days, c.confined_days);
    }
}

TEST(CampaignActions, Sat16HoldsValuesToSixteenBits) {
    EXPECT_EQ(sat16(32767), 32767);
    EXPECT_EQ(sat16(32768), 32767);
    // The low sixteen bits of this value are all zero, so plain narrowing would give 0 instead of
    // the bound.
    EXPECT_EQ(sat16(1 << 30), 32767);
    EXPECT_EQ(sat16(-32768), -32768);
    EXPECT_EQ(sat16(-32769), -32768);
    EXPECT_EQ(sat16(-5), -5);
}

TEST(CampaignActions, EachActionIsCountedForTheCandidateWhoTookIt) {
    // What kavotia-odds reads of a campaign: each action once for the
    // candidate whose turn it is, whatever came of it.
    struct Case {
        const char* what;
        void (*act)();
        // The start of a counter array, indexed by candidate; it also serves below to tell which
        // counter the action belongs to.
        int16_t* counted;  // in results, for candidate 0
    } cases[] = {
        {"a speech", [] { act_speech(0); }, results.speeches},
        {"a performance", [] { act_speech(1); }, results.performances},
        {"employing", [] { act_employ(3); }, results.employs},
        {"renting cars", [] { act_rent_cars(1); }, results.cars},
        {"printing posters", [] { act_print_posters(10); }, results.posters},
        {"a rest", [] { act_rest(); }, results.rests},
        {"a bribe", [] { act_bribe(10); }, results.bribes},
    };
    int16_t* const all[] = {results.speeches, results.performances, results.employs, results.cars,
                            results.posters,  results.rests,        results.bribes};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int candidate : {0, 1}) {
            fresh_campaign();
            // The checks want exact totals, so the counts have to be cleared before each
            // candidate's round.
            report_reset();
            campaign.current = static_cast<int16_t>(candidate);
            Rolls rolls(1);
            c.act();
            // Taken twice, so that a counter merely set to 1 would not pass for one that adds up.
            c.act();
            for (int16_t* counts : all) {
                // This compares addresses, not counts: the action's own array must hold 2 for the
                // candidate and the other arrays 0.
                EXPECT_EQ(counts[candidate], counts == c.counted ? 2 : 0);
                EXPECT_EQ(counts[1 - candidate], 0);
            }
        }
    }
}
