// The generator and its rolls, and the extended-precision steps.
#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "campaign/real_math.h"

TEST(CampaignRandom, DrawsFollowTheGeneratorFromItsSeed) {
    random_seed(0);
    const int from_zero[] = {0, 346, 130, 10982, 1090, 11656};
    for (int expected : from_zero) EXPECT_EQ(random_next(), expected);
    random_seed(12345);
    const int from_12345[] = {15301, 24996, 10921, 23577};
    for (int expected : from_12345) EXPECT_EQ(random_next(), expected);
    // The state is 32 bits: the top seed wraps as it should.
    random_seed(0xFFFFFFFFu);
    EXPECT_EQ(random_next(), static_cast<int>(((0xFFFFFFFFu * 22695477u + 1u) >> 16) & 0x7FFF));
    EXPECT_EQ(random_seed_used(), 0xFFFFFFFFu);
}

TEST(CampaignRandom, RollsAreDrawsModuloN) {
    // From seed 0 the draws are 0, 346, 130, 10982, 1090, 11656.
    struct Case {
        int32_t n;
        int expected[6];
    } cases[] = {
        {10, {0, 6, 0, 2, 0, 6}},
        {3, {0, 1, 1, 2, 1, 1}},
        {1, {0, 0, 0, 0, 0, 0}},
        // A negative n gives 0..|n|-1, as the remainder of truncating division.
        {-7, {0, 3, 4, 6, 5, 1}},
        // A roll below 0 gives 0, but takes its draw all the same.
        {0, {0, 0, 0, 0, 0, 0}},
        // Beyond 16 bits the roll is the draw itself.
        {32768, {0, 346, 130, 10982, 1090, 11656}},
    };
    for (const Case& c : cases) {
        random_seed(0);
        for (int expected : c.expected) EXPECT_EQ(roll(c.n), expected) << "below " << c.n;
        EXPECT_EQ(random_next(), 7117) << "below " << c.n << ": one draw a roll";
    }
}

TEST(CampaignRealMath, SupportCutIsJustBelowThreeFifths) {
    const int16_t cases[][2] = {{5, 2},   {10, 5}, {100, 59}, {-10, -5}, {1, 0}, {7, 4},         {12, 7},
                                {99, 59}, {0, 0},  {15, 8},   {-7, -4},  {3, 1}, {32767, 19660}, {-32768, -19660}};
    for (const auto& c : cases) EXPECT_EQ(support_cut(c[0]), c[1]) << c[0];
}

TEST(CampaignRealMath, BarHeightIsTheShareTimes150) {
    // clang-format off
    const int32_t cases[][3] = {
        {21, 25, 125},  // not 126: the quotient is formed first
        {25, 25, 150},  {0, 25, 0},    {1, 3, 50},    {2, 3, 100},   {1, 150, 1},
        {7, 0, 0},      {0, 0, 0},     // a total of 0 gives no bar
        {30, 25, 150},  {-5, 25, 0},   // held to 0..150
        {100000, 1000000, 15},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(bar_height(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(CampaignRealMath, GainsAndTheComputersBonus) {
    // sqrt(reach) x strength, truncated; a speech's strength is r + intellect x 1.5.
    EXPECT_EQ(speech_gain(16, 0, 10), 60);
    EXPECT_EQ(speech_gain(4, 3, 51), 159);  // strength 79.5, not truncated first
    EXPECT_EQ(speech_gain(2, 0, 10), 21);   // 1.41421.. x 15
    EXPECT_EQ(speech_gain(0, 9, 99), 0);
    EXPECT_EQ(performance_gain(9, 45), 135);
    EXPECT_EQ(performance_gain(3, 7), 12);  // 1.73205.. x 7
    // A negative strength gives nothing rather than a loss.
    EXPECT_EQ(speech_gain(16, 2, -10), 0);
    EXPECT_EQ(performance_gain(16, -3), 0);
    // The computer's 1.5, truncated toward zero.
    EXPECT_EQ(times_one_and_half(103), 154);
    EXPECT_EQ(times_one_and_half(1), 1);
    EXPECT_EQ(times_one_and_half(-3), -4);
    EXPECT_EQ(times_one_and_half(100000), 150000);
}
