// A roster the game cannot use: the game's own message on the screen, and
// one line on standard error that names the file, the line and the field;
// a missing picture file said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/game_run.h"

namespace {

TEST(RosterErrors, EachUnusableRosterIsNamedByFileLineAndField) {
    // clang-format off
    struct Case {
        const char* what;
        const char* roster;  // nullptr: no file at all
        const char* screen;  // the game's own message
        const char* line;    // on standard error
    } cases[] = {
        {"no file", nullptr, "Error: r.dat can't be found.", "kavotia: r.dat: the roster can't be found\n"},
        {"a name alone", "Ann,50,50,30,20,5\nBob\n", "File Read Error", "kavotia: r.dat:2: no intellect after the name\n"},
        {"a trait short", "Ann,50,50,30,20,5\nBob,1,2,3\nCy,1,2,3,4,5\n", "File Read Error",
         "kavotia: r.dat:2: no youth after the income\n"},
        {"the file ends in a record", "Ann,50,50", "File Read Error", "kavotia: r.dat:1: no income after the attraction\n"},
        {"a field too many", "Ann,50,50,30,20,5,9\n", "File Read Error",
         "kavotia: r.dat:1: more than five fields after the name\n"},
        {"comments take their lines with them", "; one\n; two\nAnn,50\n", "File Read Error",
         "kavotia: r.dat:3: no attraction after the intellect\n"},
        {"a comment after a number joins the next line", "Ann,50,50,30,20,5\nBob,1,2 ; the rest\n,3,4,5\nCy\n",
         "File Read Error", "kavotia: r.dat:4: no intellect after the name\n"},
        {"nothing but comments", "; no one\n", "", "kavotia: r.dat: no candidate in it\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        if (c.roster != nullptr) write_file(dir + "/r.dat", c.roster);
        const game_result r = run_game_binary({"--seed=1", "-lr.dat", "--keys=<Enter>"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line);
        EXPECT_NE(last_screen(r.screen_log).find(c.screen), std::string::npos) << last_screen(r.screen_log);
    }
    // A usable roster says nothing.
    const std::string dir = data_dir();
    write_file(dir + "/r.dat", "Ann,50,50,30,20,5\n");
    const game_result fine = run_game_binary({"--seed=1", "-lr.dat", "-d1", "--keys=<Enter><Enter>xy"}, dir);
    EXPECT_EQ(fine.err, "");
}

TEST(RosterErrors, AMissingPictureFileIsSaidOnce) {
    const std::string dir = data_dir();
    std::filesystem::remove(dir + "/kavotia.cg2");
    // A person who wins sees both pictures: the title's and the greeting's.
    write_file(dir + "/r.dat", "Ann,50,50,30,20,5\n");
    const game_result r =
        run_game_binary({"--seed=1", "-lr.dat", "-d1", "--keys=<Enter><Space><Enter><Right><Down><Enter>xyz"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "kavotia: kavotia.cg2: the picture file can't be found; the game goes on without its pictures\n");
}

}  // namespace
