// A headless run from the outside: the host's options, the screen log,
// the screenshot, and how a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/game_run.h"
#include "toolkit/gfx.h"
#include "toolkit/keyboard.h"
#include "app/recording.h"
#include "app/run.h"
#include "campaign/campaign.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

namespace fs = std::filesystem;

// A tiny program: text, a box, a wait, a key, then text over the box.
void hello() {
    // Positions are column first, then row, so this is row 1 from column 2.
    scr_puts_at(2, 1, "Hello, voters!");
    scr_goto(0, 24);
    scr_printf("row %d", 24);
    // Both corners belong to the box. At 8 pixels a column, 100 / 8 is 12 and 139 / 8 is 17, so
    // the two end columns are only half filled, yet the log shows a # for them too.
    gfx_box(100, 40, 139, 47, GFX_SET);  // row 5, columns 12 to 17
    wait_ticks(3);
    kbd_read();
    // Replaces columns 12 to 14 and leaves the box in 15 to 17. It is drawn between the two key
    // waits, so the third screen is the first to show it.
    scr_puts_at(12, 5, "\x82\x9C=");  // e-acute, the pound sign, "="
    kbd_getch();
}

TEST(HeadlessRun, ScreenLogShowsEachWaitAndTheEnd) {
    std::string dir = temp_dir();
    // The a answers kbd_read and the Up key answers kbd_getch, so hello returns and the run ends
    // with 0.
    int status = run_play(
        {"--display=none", "--keys=a<Up>", "--screen-log=" + dir + "/log", "--screenshot=" + dir + "/shot.png"}, hello);
    EXPECT_EQ(status, 0);
    std::string log = read_file(dir + "/log");
    std::vector<std::string> all = screens(log);
    ASSERT_EQ(all.size(), 4u) << log;  // wait_ticks, kbd_read, kbd_getch, the end
    // A search by rfind from position 0 can match only at the start, so nothing may come before
    // the first heading.
    EXPECT_EQ(log.rfind("--- screen 1 ---\n", 0), 0u);
    EXPECT_NE(log.find("--- screen 4 ---\n"), std::string::npos);
    EXPECT_EQ(screen_row(all[0], 0), "");
    EXPECT_EQ(screen_row(all[0], 1), "  Hello, voters!");
    EXPECT_EQ(screen_row(all[0], 5), "            ######");
    EXPECT_EQ(screen_row(all[0], 24), "row 24");
    // Nothing is drawn between the timed wait and the first key wait, but each still gets a block
    // of its own.
    EXPECT_EQ(all[0], all[1]);
    // The log is UTF-8: the font's bytes 0x82 and 0x9C come out as the characters they show.
    EXPECT_EQ(screen_row(all[2], 5), "            \u00e9\u00a3=###");
    // Every block has a line for each of the 25 rows.
    for (const std::string& s : all) EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 25);

    grey_image shot = read_png_grey(dir + "/shot.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 200);
    // The shot is of the last picture. Pixel (100, 40) is in column 12, which the e-acute has
    // replaced by then, so it is the letter that lights it; (139, 47) is still the box's own
    // corner.
    EXPECT_TRUE(shot.lit(100, 40));
    EXPECT_TRUE(shot.lit(139, 47));
    EXPECT_FALSE(shot.lit(139, 48));
    EXPECT_FALSE(shot.lit(99, 40));
    int lit = 0;
    for (int x = 0; x < 640; ++x) lit += shot.lit(x, 40);
    EXPECT_GT(lit, 0);
}

TEST(HeadlessRun, RunningOutOfKeysStillWritesTheLastScreenAndTheShot) {
    std::string dir = temp_dir();
    testing::internal::CaptureStderr();
    // The only key goes to kbd_read, so the run stops inside kbd_getch and hello never returns.
    int status = run_play(
        {"--display=none", "--keys=a", "--screen-log=" + dir + "/log", "--screenshot=" + dir + "/shot.png"}, hello);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(err, "kavotia: no more keys\n");
    std::vector<std::string> all = screens(read_file(dir + "/log"));
    ASSERT_EQ(all.size(), 4u);  // wait, read, getch (which found nothing), the end
    // The text was drawn before the key that could not be had, so the last block must hold it.
    EXPECT_EQ(screen_row(all[3], 5), "            \u00e9\u00a3=###");
    EXPECT_EQ(read_png_grey(dir + "/shot.png").width, 640);
}

std::vector<std::string> seen_args;
void note_nothing() {}

TEST(HostOptions, AreTakenOutBeforeTheGameSeesTheRest) {
    std::vector<std::string> all{"kavotia",        "-d20",         "--display=none",  "--seed=42",    "/s",
                                 "--keys=<Enter>", "--fullscreen", "--palette=amber", "-lx--display", "-x",
                                 "--no-save"};
    std::vector<char*> argv;
    // These pointers reach into the strings of `all`, which must neither grow nor go away while
    // argv is in use.
    for (std::string& a : all) argv.push_back(a.data());
    std::vector<std::string> game_args;
    ASSERT_EQ(run_start(static_cast<int>(argv.size()), argv.data(), game_args), GO_ON);
    // The program's name goes too. An argument counts as the host's by how it begins: -lx--display
    // only contains an option's name, so it stays with the game, in its old place.
    EXPECT_EQ(game_args, (std::vector<std::string>{"-d20", "/s", "-lx--display", "-x"}));
    // --seed wins over the 7 the game offers.
    EXPECT_EQ(random_start(7), 42u);
    EXPECT_EQ(run_finish(run_game(note_nothing)), 0);
}

TEST(HostOptions, WithoutASeedTheTickSeedIsUsed) {
    std::vector<std::string> game_args;
    char name[] = "kavotia";
    char* argv[] = {name};
    ASSERT_EQ(run_start(1, argv, game_args), GO_ON);
    // With no --seed, random_start hands back the number it was given.
    EXPECT_EQ(random_start(0x5A), 0x5Au);
}

// 4294967296 is 2^32, one more than a 32-bit seed can hold. /dev/zero opens but has no end, so it
// has to be refused without reading it to the last byte.
TEST(HostOptions, UsageErrorsNameTheArgumentAndExitWith2) {
    // clang-format off
    const char* bad[] = {"--display=tv",  "--display",      "--seed=-1",          "--seed=4294967296",
                         "--seed=12x",    "--keys=<Nope>",  "--keys-file=/nonexistent/keys",
                         "--replay=/nonexistent/rec",       "--palette=pink",     "--screen-log=",
                         "--screen-log=/nonexistent/dir/log", "--report=",
                         "--report=/nonexistent/dir/r.json", "--screenshot=/nonexistent/dir/s.png",
                         "--record=/nonexistent/dir/rec", "--keys-file=/dev/zero", "--replay=/dev/zero",
                         "--resume=/nonexistent/rec", "--resume=", "--fulscreen", "--pallete=amber", "--",
                         "--seed"};
    // clang-format on
    for (const char* arg : bad) {
        std::string dir = temp_dir();
        testing::internal::CaptureStderr();
        // The good --screenshot comes first, so a run that went ahead in spite of the bad argument
        // could leave a picture behind.
        int status = run_play({"--screenshot=" + dir + "/shot.png", arg}, note_nothing);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << arg;
        // Keeps an option up to its equals sign: --seed=12x gives --seed=, which the message has
        // to contain.
        std::string named = std::string(arg).substr(0, std::string(arg).find('=') + 1);
        EXPECT_NE(err.find(named), std::string::npos) << arg << " -> " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_FALSE(std::ifstream(dir + "/shot.png").good()) << "nothing runs after a usage error";
    }
}

TEST(HostOptions, HelpAndVersion) {
    // Help that was asked for goes to stdout with status 0, unlike a usage error, which goes to
    // stderr with 2.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_play({"--help"}, note_nothing), 0);
    std::string help = testing::internal::GetCapturedStdout();
    for (const char* opt :
         {"--display=", "--seed=", "--keys=", "--keys-file=", "--screen-log=", "--screenshot=", "--report=",
          "--record=", "--replay=", "--frame-log=", "--frame-images=", "-l", "-w", "-d", "-s"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_play({"--version"}, note_nothing), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("kavotia ", 0), 0u);
}

// Keys read by the game are recorded with the seed, and a replay brings
// back both.
std::vector<uint16_t> read_keys;
// The game is passed as a function that takes and returns nothing, so read_three leaves its
// results in globals for the test to compare.
uint32_t seed_seen;
void read_three() {
    seed_seen = random_start(99);
    for (int i = 0; i < 3; ++i) read_keys.push_back(kbd_read());
}

TEST(RecordReplay, ARecordingPlaysBackItsSeedAndKeys) {
    std::string dir = temp_dir();
    read_keys.clear();
    // Four keys are given but read_three takes three. The recording below ends at the Up key,
    // since it keeps the keys the game read, not those it was offered.
    EXPECT_EQ(run_play({"--seed=1234", "--keys=<lt>x<Up><x4838>", "--record=" + dir + "/rec"}, read_three), 0);
    std::string rec = read_file(dir + "/rec");
    EXPECT_EQ(rec, "kavotia recording 4\nseed 1234\nargs\nfolder " + app::quote_argument(fs::current_path().string()) +
                       "\nkeys\n<lt>x<Up>\n<end>\n");
    std::vector<uint16_t> first = read_keys;

    // read_three appends, so without this the second run's keys would follow the first's. The seed
    // is zeroed so that 1234 can come only from the recording.
    read_keys.clear();
    seed_seen = 0;
    EXPECT_EQ(run_play({"--replay=" + dir + "/rec"}, read_three), 0);
    EXPECT_EQ(seed_seen, 1234u);
    EXPECT_EQ(read_keys, first);

    // Without the recording's heading the file is refused like a bad option, with status 2.
    write_file(dir + "/bad", "no seed here\nabc\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_play({"--replay=" + dir + "/bad"}, read_three), 2);
    testing::internal::GetCapturedStderr();
}

TEST(RecordReplay, TheRecordedSeedIsTheOneUsed) {
    std::string dir = temp_dir();
    read_keys.clear();
    // No --seed here, so the seed recorded is the 99 that read_three passes to random_start; a
    // replay needs it to repeat the run.
    EXPECT_EQ(run_play({"--keys=abc", "--record=" + dir + "/rec"}, read_three), 0);
    EXPECT_EQ(read_file(dir + "/rec"), "kavotia recording 4\nseed 99\nargs\nfolder " +
                                           app::quote_argument(fs::current_path().string()) + "\nkeys\nabc\n<end>\n");
}

}  // namespace
