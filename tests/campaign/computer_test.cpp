// The computer's decision tree, played through the generator: which action a
// turn takes, with which argument, and how many rolls it uses.
#include <gtest/gtest.h>

#include <cstring>

#include "campaign/campaign.h"
#include "support/campaign_fixture.h"
#include "toolkit/gfx.h"
#include "toolkit/display.h"

using namespace campaign_test;

namespace {

using Draws = std::vector<int>;

// A computer candidate in a state where only the choosing loop decides: it
// has cars and campaigners, and stamina 100 passes step 4 whatever it rolls.
void ready_candidate(int count = 2) {
    fresh_campaign(count);
    me().cars = 5;
    me().campaigners = 10;
}

// The attempt that starts at draw i takes the fair branch for this
// conscience (the roll d below 10, then x below d + 1).
bool fair_at(const Draws& d, size_t i, int conscience) { return d[i + 1] % (d[i] % 10 + 1) <= conscience; }

}  // namespace

TEST(CampaignComputer, FirstTurnsRentCarsThenEmploy) {
    // The first turn rents as many cars as 100 dollars buy, without a roll.
    fresh_campaign();
    Rolls first(1);
    computer_turn();
    EXPECT_EQ(me().cars, 5);
    EXPECT_EQ(me().money, 0);
    EXPECT_EQ(first.taken(), 0);
    // The next employs with the day's income: 30 dollars, 6 campaigners
    // (a first roll above 10 hires them all).
    me().money = 30;
    Rolls next(seed_where(1, [](const Draws& d) { return d[0] % 50 > 10; }));
    computer_turn();
    EXPECT_EQ(me().campaigners, 6);
    EXPECT_EQ(me().money, 0);
    EXPECT_EQ(next.taken(), 1);
    // Under 20 dollars no car can be had: it employs instead.
    fresh_campaign();
    me().money = 19;
    Rolls poor(seed_where(1, [](const Draws& d) { return d[0] % 50 > 10; }));
    computer_turn();
    EXPECT_EQ(me().cars, 0);
    EXPECT_EQ(me().campaigners, 3);
    EXPECT_EQ(me().money, 4);
    EXPECT_EQ(poor.taken(), 1);
}

TEST(CampaignComputer, RestsAtStepFourBelowItsRoll) {
    struct Case {
        int16_t stamina;
        int first_roll;  // below 50; 30 is added
        bool rests;
    } cases[] = {
        {29, 0, true}, {78, 49, true}, {79, 49, false}, {30, 0, false}, {60, 31, true}, {61, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stamina " << c.stamina << ", roll " << c.first_roll);
        ready_candidate();
        me().conscience = 10;
        me().stamina = c.stamina;
        // Should the turn go on, its first attempt prints posters (fair, k = 4).
        Rolls rolls(seed_where(4, [&](const Draws& d) { return d[0] % 50 == c.first_roll && d[3] % 6 == 4; }));
        computer_turn();
        if (c.rests) {
            EXPECT_EQ(rolls.taken(), 1);
            EXPECT_EQ(me().stamina, c.stamina + 20);
            EXPECT_EQ(me().posters, 0);
        } else {
            EXPECT_EQ(rolls.taken(), 4);
            EXPECT_EQ(me().posters, 50);
            // At 50 stamina or less the fair branch rests first, in the same turn.
            EXPECT_EQ(me().stamina, c.stamina <= 50 ? c.stamina + 20 : c.stamina);
        }
    }
}

TEST(CampaignComputer, FairBranchRestsAtFiftyMoneyAndActsInTheSameTurn) {
    // Exactly 50 dollars: a rest, then 25 posters.
    ready_candidate();
    me().conscience = 10;
    me().money = 50;
    Rolls posters(seed_where(4, [](const Draws& d) { return d[3] % 6 == 5; }));
    computer_turn();
    EXPECT_EQ(posters.taken(), 4);
    EXPECT_EQ(me().stamina, 120);
    EXPECT_EQ(me().posters, 25);
    EXPECT_EQ(me().money, 0);
    // 40 dollars: a rest, then a speech (its two choosing rolls, then the
    // speech's own two).
    ready_candidate();
    me().conscience = 10;
    me().money = 40;
    Rolls speech(seed_where(4, [](const Draws& d) { return d[3] % 6 == 1; }));
    computer_turn();
    EXPECT_EQ(speech.taken(), 8);
    EXPECT_EQ(me().stamina, 110);
    EXPECT_EQ(me().money, 40);
}

TEST(CampaignComputer, FairBranchPurchasesStopAtTheirThresholds) {
    struct Case {
        const char* what;
        int k;
        int16_t money, campaigners, cars, posters;
        int16_t money_after, campaigners_after, cars_after, posters_after;
    } cases[] = {
        {"employs from 150 dollars", 2, 150, 10, 5, 0, 0, 40, 5, 0},
        {"employs up to 999", 2, 500, 990, 5, 0, 455, 999, 5, 0},
        {"rents from 200 dollars", 3, 200, 10, 5, 0, 0, 10, 15, 0},
        {"rents up to 999", 3, 999, 10, 997, 0, 959, 10, 999, 0},
        {"prints up to 999", 4, 999, 10, 5, 900, 801, 10, 5, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ready_candidate();
        me().conscience = 10;
        me().attraction = 200;  // every campaigner hired
        me().money = c.money;
        me().campaigners = c.campaigners;
        me().cars = c.cars;
        me().posters = c.posters;
        Rolls rolls(seed_where(5, [&](const Draws& d) { return d[3] % 6 == c.k && d[4] % 200 > 10; }));
        computer_turn();
        EXPECT_EQ(me().money, c.money_after);
        EXPECT_EQ(me().campaigners, c.campaigners_after);
        EXPECT_EQ(me().cars, c.cars_after);
        EXPECT_EQ(me().posters, c.posters_after);
        EXPECT_EQ(rolls.taken(), c.k == 2 ? 5 : 4);
    }
}

TEST(CampaignComputer, NoAttemptCanActSoItRests) {
    struct Case {
        const char* what;
        int16_t conscience, weather, money, campaigners, cars, posters, day, count;
    } cases[] = {
        {"honest, Rain, 999 posters, 100 dollars", 10, 3, 100, 10, 5, 999, 1, 2},
        {"conscience 9 never plays foul", 9, 3, 180, 999, 5, 999, 1, 2},
        {"conscience 8, alone and too late to bribe", 8, 3, 100, 10, 5, 999, 20, 1},
        {"conscience 1, alone, too late, little money", 1, 3, 51, 10, 5, 999, 25, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ready_candidate(c.count);
        me().conscience = c.conscience;
        campaign.weather = c.weather;
        me().money = c.money;
        me().campaigners = c.campaigners;
        me().cars = c.cars;
        me().posters = c.posters;
        campaign.day = c.day;
        Rolls rolls(3);
        computer_turn();
        // Step 4's roll and no more: the rest, and the turn is over.
        EXPECT_EQ(rolls.taken(), 1);
        EXPECT_EQ(me().stamina, 120);
        EXPECT_EQ(me().money, c.money);
    }
}

TEST(CampaignComputer, OneWayOutIsEnoughToKeepChoosing) {
    // Each of these is one change away from the states above; the turn must
    // find the one action left to it, however many attempts that takes.
    struct Case {
        const char* what;
        int16_t conscience, weather, money, day, count;
        int16_t stamina_after, money_after;
    } cases[] = {
        {"a rival to disclose", 8, 3, 100, 20, 2, 50, 50},
        {"days enough to bribe", 8, 3, 100, 19, 1, 50, 0},
        {"weather for a speech", 10, 2, 100, 1, 2, 80, 100},
        {"money for posters", 10, 3, 100, 1, 2, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ready_candidate(c.count);
        me().conscience = c.conscience;
        campaign.weather = c.weather;
        me().money = c.money;
        me().posters = c.money == 100 && c.conscience == 10 && c.weather == 3 ? 0 : 999;
        campaign.day = c.day;
        Rolls rolls(11);
        computer_turn();
        EXPECT_GT(rolls.taken(), 1);
        EXPECT_EQ(me().stamina, c.stamina_after);
        EXPECT_EQ(me().money, c.money_after);
    }
}

TEST(CampaignComputer, FoulBranchBribesOnlyWhileTenDaysRemain) {
    // A first attempt that is foul with k = 1, then a bribe that works.
    auto bribe_path = [](const Draws& d) {
        return !fair_at(d, 1, 1) && d[3] % 3 == 1 && d[4] % 2 == 1 && fair_at(d, 5, 1);
    };
    const uint32_t seed = seed_where(10, bribe_path);
    struct Case {
        int16_t day, days_total;
        bool bribes;
    } cases[] = {{1, 30, true}, {19, 30, true}, {20, 30, false}, {1, 11, false}, {1, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.day << " of " << c.days_total);
        ready_candidate();
        me().conscience = 1;
        campaign.day = c.day;
        campaign.days_total = c.days_total;
        Rolls rolls(seed);
        computer_turn();
        if (c.bribes) {
            EXPECT_EQ(rolls.taken(), 5);
            EXPECT_EQ(me().money, 0);  // everything is offered
            EXPECT_EQ(me().bribe_support, 200);
            EXPECT_EQ(me().stamina, 50);
        } else {
            EXPECT_EQ(me().bribe_support, 0);
            EXPECT_EQ(me().confined_days, 0);
            EXPECT_GT(rolls.taken(), 4);
        }
    }
}

TEST(CampaignComputer, FoulBranchRestsBelowFiftyStaminaAndStillBribes) {
    ready_candidate();
    me().conscience = 1;
    me().stamina = 40;
    // Step 4 does not rest (roll 5: 35 is not above 40); the foul attempt rests
    // to 60 and then bribes, which comes to light.
    Rolls rolls(seed_where(
        5, [](const Draws& d) { return d[0] % 50 == 5 && !fair_at(d, 1, 1) && d[3] % 3 == 2 && d[4] % 2 == 0; }));
    computer_turn();
    EXPECT_EQ(rolls.taken(), 5);
    EXPECT_EQ(me().stamina, 10);
    EXPECT_EQ(me().money, 0);
    EXPECT_EQ(me().confined_days, 7);
}

TEST(CampaignComputer, ABribeNeverOffersADebt) {
    ready_candidate();
    me().conscience = 1;
    me().money = -20;
    Rolls rolls(seed_where(5, [](const Draws& d) { return !fair_at(d, 1, 1) && d[3] % 3 == 1 && d[4] % 2 == 1; }));
    computer_turn();
    EXPECT_EQ(rolls.taken(), 5);
    EXPECT_EQ(me().money, -20);        // offering -20 would have paid 20
    EXPECT_EQ(me().bribe_support, 0);  // and added -40
    EXPECT_EQ(me().stamina, 50);
}

TEST(CampaignComputer, ScandalRollsForEveryRivalThenDrawsATarget) {
    // Candidate 1 of 3 digs: one roll per rival (0 and 2), then target rolls
    // until one is not itself (1, then 2), then the scandal's two rolls.
    campaign_test::fresh_campaign(3);
    campaign.current = 1;
    me().cars = 5;
    me().campaigners = 10;
    me().conscience = 1;
    campaign.candidates[2].speech_support = 100;
    Rolls rolls(seed_where(11, [](const Draws& d) {
        return !fair_at(d, 1, 1) && d[3] % 3 == 0 && d[4] % 3 == 0 && d[7] % 3 == 1 && d[8] % 3 == 2 &&
               d[9] % 50 > d[10] % 50;
    }));
    gfx_clear();  // the image and what the toolkit knows of its cells
    computer_turn();
    EXPECT_EQ(rolls.taken(), 11);
    EXPECT_EQ(me().money, 50);
    EXPECT_EQ(me().stamina, 50);
    EXPECT_EQ(campaign.candidates[2].speech_support, 59);
    EXPECT_EQ(row_text(7), "Cand2's scandal has been disclosed !");
}

TEST(CampaignComputer, AloneItTakesTheScandalRollButNeverDigs) {
    // First attempt: foul, k = 0, and the roll below 3 is 0, with money and
    // stamina enough; alone, nothing follows. The second attempt, from draw
    // 5, is fair and prints posters.
    ready_candidate(1);
    me().conscience = 1;
    Rolls rolls(seed_where(8, [](const Draws& d) {
        return !fair_at(d, 1, 1) && d[3] % 3 == 0 && d[4] % 3 == 0 && fair_at(d, 5, 1) && d[7] % 6 == 4;
    }));
    computer_turn();
    EXPECT_EQ(rolls.taken(), 8);
    EXPECT_EQ(me().posters, 50);
    EXPECT_EQ(me().stamina, 100);
}

TEST(CampaignComputer, EchoesNameTheActionAndMessagesStandOnRowSeven) {
    // A performance is announced as "Speech", on row 6 from column 0.
    ready_candidate();
    me().conscience = 10;
    me().intellect = 1;  // the intellect's roll is 0: never above the attraction's
    campaign.show_actions = 1;
    gfx_clear();  // the image and what the toolkit knows of its cells
    Rolls rolls(seed_where(4, [](const Draws& d) { return d[3] % 6 == 0; }));
    computer_turn();
    EXPECT_EQ(row_text(6), "Speech");
    EXPECT_EQ(me().stamina, 90);
    // A bribe that comes to light says so on rows 7 and 8, after the echo.
    ready_candidate();
    me().conscience = 1;
    campaign.show_actions = 1;
    gfx_clear();  // the image and what the toolkit knows of its cells
    Rolls bribe(seed_where(5, [](const Draws& d) { return !fair_at(d, 1, 1) && d[3] % 3 == 1 && d[4] % 2 == 0; }));
    computer_turn();
    EXPECT_EQ(row_text(6), "Bribe");
    EXPECT_EQ(row_text(7), "Your bribery has come to light!");
    EXPECT_EQ(row_text(8), "                                you must be confined at home for 7 days...");
    // Without -s there is no echo, but the message all the same.
    ready_candidate();
    me().conscience = 1;
    gfx_clear();  // the image and what the toolkit knows of its cells
    Rolls quiet(seed_where(5, [](const Draws& d) { return !fair_at(d, 1, 1) && d[3] % 3 == 1 && d[4] % 2 == 0; }));
    computer_turn();
    EXPECT_EQ(row_text(6), "");
    EXPECT_EQ(row_text(7), "Your bribery has come to light!");
}

TEST(CampaignComputer, InRainThereIsNoSpeech) {
    // The first attempt chooses a speech (k = 0), which Rain forbids; the
    // second prints posters.
    ready_candidate();
    me().conscience = 10;
    campaign.weather = 3;
    Rolls rolls(seed_where(7, [](const Draws& d) { return d[3] % 6 == 0 && d[6] % 6 == 4; }));
    computer_turn();
    EXPECT_EQ(rolls.taken(), 7);
    EXPECT_EQ(me().stamina, 100);
    EXPECT_EQ(me().speech_support + me().performance_support, 0);
    EXPECT_EQ(me().posters, 50);
}
