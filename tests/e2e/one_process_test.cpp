// Games played one after another in one process, as the odds tool plays
// its seeds: each leaves nothing behind for the next, so that each one's
// screen log, report, screenshot, recording and frame log are those of the
// same game played by a process of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "support/game_run.h"

namespace {

struct one_game {
    const char* name;
    std::vector<std::string> args;
};

// Each differs from the one before in what a game might leave over: the
// roster, the wait, the days, the announcements, people or the computer,
// a key script left unread, a game quit, a run ended by the host when the
// keys ran out, a roster typed on the start screen.
const std::vector<one_game> GAMES = {
    {"people_out_of_keys",
     {"--seed=22", "-d5", "-s",
      "--keys=<Enter><Space><Down><Down><Space><Enter>3<Down><Esc>57<Space><Left><Left>n<Right>"
      "3910n<Down>210<Up><Down><Left><Enter>1115<Enter><Right><Space>9<Left>0<Down>"}},
    {"quit_three_roster",
     {"--seed=4", "-lthree.dat", "-w0", "-d7", "--keys=<Enter><Space><Enter><Esc>n<Esc>y<Enter>abc"}},
    {"computer_out_of_keys", {"--seed=41", "-d30", "--keys=<Enter><Enter>"}},
    {"roster_typed", {"--seed=3", "--keys=<Down><Down><Space>solo.dat<Enter><Up><Space><Enter><Enter>abc"}},
    {"computer_default", {"--seed=7", "-d10", "--keys=<Enter><Enter>abc"}},
    {"people_out_of_keys_again",
     {"--seed=22", "-d5", "-s",
      "--keys=<Enter><Space><Down><Down><Space><Enter>3<Down><Esc>57<Space><Left><Left>n"
      "<Right>3910n<Down>210<Up><Down><Left><Enter>1115<Enter><Right><Space>9<Left>0<Down>"}},
};

// The outputs of a game, named after prefix in the current folder.
std::vector<std::string> outputs(const std::string& prefix) {
    return {"--screen-log=" + prefix + ".log", "--report=" + prefix + ".json", "--screenshot=" + prefix + ".png",
            "--record=" + prefix + ".rec", "--frame-log=" + prefix + ".frames"};
}

}  // namespace

TEST(OneProcess, GamesAfterOneAnotherAreEachAsInAProcessOfItsOwn) {
    const std::string dir = rosters_dir();
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<int> statuses;
    for (const one_game& game : GAMES) {
        std::vector<std::string> args = {"kavotia", "--display=none"};
        args.insert(args.end(), game.args.begin(), game.args.end());
        for (const std::string& out : outputs(std::string("here-") + game.name)) args.push_back(out);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        statuses.push_back(kavotia_main(static_cast<int>(args.size()), argv.data()));
    }
    std::filesystem::current_path(was);

    for (size_t i = 0; i < GAMES.size(); ++i) {
        const one_game& game = GAMES[i];
        SCOPED_TRACE(game.name);
        std::vector<std::string> args = {KAVOTIA_BIN, "--display=none"};
        args.insert(args.end(), game.args.begin(), game.args.end());
        for (const std::string& out : outputs(std::string("own-") + game.name)) args.push_back(out);
        const game_result own = run_program(args, dir);
        EXPECT_EQ(statuses[i], own.status);
        for (const char* ext : {".log", ".json", ".png", ".rec", ".frames"}) {
            const std::string here = read_file(dir + "/here-" + game.name + ext);
            EXPECT_FALSE(here.empty()) << ext;
            EXPECT_TRUE(here == read_file(dir + "/own-" + game.name + ext)) << ext << " differs";
        }
    }
    // The games are not all alike, so that each had something to leave over.
    EXPECT_NE(read_file(dir + "/here-people_out_of_keys.json"), read_file(dir + "/here-computer_default.json"));
}
