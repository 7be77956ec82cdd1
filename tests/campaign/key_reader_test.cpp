// Whose key the game reads next, as the game says it at every kind of wait
// for a key: the start screen, the set-up screen, a person's turn, the quit
// question, and "PRESS ANY KEY".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "campaign/campaign.h"
#include "campaign/game.h"
#include "support/game_run.h"

namespace {

// Runs the whole game inside the test process on scripted keys, then asks the global campaign
// whose key was awaited last. Each table row becomes a command line for kavotia_main, which
// returns when the game ends or the script runs out. The globals still hold the state of that last
// wait, so they are checked before the next run changes them.
struct reader_case {
    const char* name;
    std::vector<std::string> game_args;
    std::string keys;
    int status;  // 3: the game waits for a key past the script
    int16_t reads;
    int16_t current;  // for a candidate's reads
};

int play_in_process(const reader_case& c) {
    std::vector<std::string> args{"kavotia", "--display=none", "--seed=7", "--keys=" + c.keys,
                                  "-l" + data_dir() + "/kavotia.dat"};
    args.insert(args.end(), c.game_args.begin(), c.game_args.end());
    // The pointers are taken after the last insert into args, because growing the vector may move
    // its strings and leave earlier pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return kavotia_main(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(KeyReader, EveryWaitForAKeySaysWhoseKeyItIs) {
    // Enter leaves the start screen, the two Spaces mark candidates 0 and 1 as persons, and the
    // last Enter begins play.
    const std::string persons01 = "<Enter><Space><Down><Space><Enter>";
    // Ends one person's turn: once after persons01 brings candidate 1's turn, twice brings the
    // survey.
    const std::string rest = "<Right><Down><Enter>";
    const std::vector<reader_case> cases = {
        {"the start screen", {"-d3"}, "", 3, READS_START, 0},
        {"the start screen, Days changed", {"-d3"}, "<Down><Space>", 3, READS_START, 0},
        {"the set-up screen", {"-d3"}, "<Enter>", 3, READS_CREATOR, 0},
        {"the set-up screen, one marked", {"-d3"}, "<Enter><Space><Down>", 3, READS_CREATOR, 0},
        {"the first person's turn", {"-d3"}, persons01, 3, READS_CANDIDATE, 0},
        {"within the turn's menu", {"-d3"}, persons01 + "<Down><Right>", 3, READS_CANDIDATE, 0},
        {"the quit question", {"-d3"}, persons01 + "<Esc>", 3, READS_QUIT, 0},
        {"the quit question answered no", {"-d3"}, persons01 + "<Esc>n", 3, READS_CANDIDATE, 0},
        {"the second person's turn", {"-d3"}, persons01 + rest, 3, READS_CANDIDATE, 1},
        {"the second person's quit question", {"-d3"}, persons01 + rest + "<Esc>", 3, READS_QUIT, 1},
        {"the survey's key, after the turns", {"-d3"}, persons01 + rest + rest, 3, READS_ANYONE, 1},
        {"the next day's first turn", {"-d3"}, persons01 + rest + rest + "x", 3, READS_CANDIDATE, 0},
        {"all the computer's: the survey", {"-d3"}, "<Enter><Enter>", 3, READS_ANYONE, 0},
        {"all the computer's: the winner", {"-d3"}, "<Enter><Enter>a", 3, READS_ANYONE, 0},
        {"all the computer's: the closing screen", {"-d3"}, "<Enter><Enter>ab", 3, READS_ANYONE, 0},
        {"the end of the game", {"-d3"}, "<Enter><Enter>abc", 0, READS_ANYONE, 0},
    };
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play_in_process(c), c.status);
        EXPECT_EQ(campaign.reads, c.reads);
        // The current column counts only for these two readers; the 1 in the survey's row is not
        // compared.
        if (c.reads == READS_CANDIDATE || c.reads == READS_QUIT) {
            EXPECT_EQ(campaign.current, c.current);
            EXPECT_TRUE(campaign.candidates[campaign.current].is_human);
        }
    }
    // The last run left READS_ANYONE, so READS_START can only come from the reset.
    game_reset();
    EXPECT_EQ(campaign.reads, READS_START);
}
