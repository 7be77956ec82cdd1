// A person's turn in this process: quitting shows the text cursor again on
// the way out.
#include <gtest/gtest.h>

#include <cstring>

#include "campaign/campaign.h"
#include "screens/screens.h"
#include "support/game_run.h"
#include "toolkit/display.h"
#include "toolkit/screen.h"

namespace {

// Clears the whole campaign first, because the test calls this twice in one process and the second
// play must not start from what the first one left.
void play_one_command() {
    campaign = Campaign{};
    campaign.last_row = 24;
    campaign.days_total = 30;
    campaign.day = 1;
    campaign.weather = 1;
    campaign.candidate_count = 1;
    campaign.current = 0;
    std::strcpy(campaign.candidates[0].name, "Tester");
    campaign.candidates[0].money = 100;
    campaign.candidates[0].stamina = 100;
    // Starts with the cursor hidden, so a visible cursor after the quit can only come from the way
    // out.
    scr_cursor_off();
    player_command();
}

TEST(TurnMenuQuit, QuittingShowsTheCursor) {
    EXPECT_EQ(run_play({"--display=none", "--keys=<Esc>y"}, play_one_command), 1);
    EXPECT_TRUE(display.cursor_visible);
    // The n declines the quit, the second Esc asks again and the script runs out there: status 3,
    // cursor still hidden.
    EXPECT_EQ(run_play({"--display=none", "--keys=<Esc>n<Esc>"}, play_one_command), 3);
    EXPECT_FALSE(display.cursor_visible);
}

}  // namespace
