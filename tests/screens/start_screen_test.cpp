// The start screen in this process: Esc shows the cursor again on the way
// out, and Enter leaves the screen blank with the cursor at the top left
// corner.
#include <gtest/gtest.h>

#include <cstring>

#include "campaign/campaign.h"
#include "screens/screens.h"
#include "support/game_run.h"
#include "toolkit/display.h"

namespace {

void play_start() {
    campaign.last_row = 24;
    campaign.wait = 1;
    campaign.days_total = 30;
    std::strcpy(campaign.roster_path, "kavotia.dat");
    start_screen();
}

TEST(StartScreenCursor, EscShowsTheCursorEnterLeavesItHidden) {
    EXPECT_EQ(run_play({"--display=none", "--keys=<Esc>"}, play_start), 1);
    EXPECT_TRUE(display.cursor_visible);

    EXPECT_EQ(run_play({"--display=none", "--keys=<Down><Space><Enter>"}, play_start), 0);
    EXPECT_FALSE(display.cursor_visible);
    EXPECT_EQ(display.cursor_col, 0);
    EXPECT_EQ(display.cursor_row, 0);
    EXPECT_EQ(campaign.days_total, 31);
    bool blank = true;
    for (int i = 0; i < 16000; ++i) blank = blank && display.image[i < 8000 ? i : i + 192] == 0;
    EXPECT_TRUE(blank);
}

}  // namespace
