// When a key for anyone is taken: the game's time from the key before to
// its wait (its ticks, a message pause more, at its wait option), never
// less than the floor after that key; a floor of 0 takes it at once.
#include <gtest/gtest.h>

#include "fair_end.h"
#include "pc/clock.h"

namespace {

struct anyone_case {
    const char* name;
    server::anyone_clock before;
    uint32_t ticks;  // the game's clock at the wait
    int wait;
    double floor;
    double from;  // the first steady second the key is taken
};

TEST(FairEnd, AKeyForAnyoneIsTakenFromTheGamesTimeAndAPauseOrTheFloor) {
    const double tick = 1 / TICKS_PER_SECOND;
    // clang-format off
    const anyone_case cases[] = {
        {"the survey, sooner than the floor", {100, 500}, 509, 0, 1, 101},
        {"the vote's count, longer than it", {100, 500}, 645, 0, 1, 100 + 146 * tick},
        {"a longer message pause at wait 3", {100, 20}, 200, 3, 1, 100 + (180 + 16) * tick},
        {"a second key at once: the floor", {250.5, 7000}, 7000, 1, 1, 251.5},
        {"a floor of its own", {100, 500}, 509, 0, 2.5, 102.5},
        {"the game's clock wrapped between", {100, 0xFFFFFFF0u}, 0x10, 0, 1, 100 + 33 * tick},
    };
    // clang-format on
    for (const anyone_case& c : cases) {
        SCOPED_TRACE(c.name);
        const double from = server::anyone_from(c.before, c.ticks, c.wait, c.floor);
        EXPECT_NEAR(from, c.from, 1e-9);
        EXPECT_TRUE(server::anyone_early(c.before, c.ticks, c.wait, c.floor, from - 0.01));
        EXPECT_FALSE(server::anyone_early(c.before, c.ticks, c.wait, c.floor, from));
        // No floor: taken at once, whatever the game's time.
        EXPECT_FALSE(server::anyone_early(c.before, c.ticks, c.wait, 0, c.before.key_time));
    }
}

}  // namespace
