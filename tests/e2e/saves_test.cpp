// Stopping a game and continuing it, headless: a game stopped anywhere and
// resumed with the rest of its keys is the game played through, to the
// report, the screen log and the recording; one quit comes back to its
// question; one played to its end is not continued; and the options that
// cannot go together are usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/recording.h"
#include "support/game_run.h"
#include "support/play_game.h"
#include "support/saved_games.h"

namespace {

namespace fs = std::filesystem;

// A game on the default roster, Ambrose played by a person, resting
// every day; the survey and the vote each want a key.
const std::vector<std::string> FOUR_DAYS{"-d4", "-w0", "-s", "-lkavotia.dat"};
const std::string DAYS_1_2 = keys::begin({0}) + keys::REST + keys::REST + "x";
const std::string DAYS_3_4 = keys::REST + keys::REST + "xyz";

game_result play(const std::string& dir, std::vector<std::string> args) { return run_game_binary(args, dir); }

TEST(Resume, AGameStoppedAnywhereGoesOnAsIfNeverStopped) {
    // clang-format off
    const struct {
        const char* what;
        std::string before;  // the keys of the first run
        std::string stop;    // the keys that stopped it ("" for none: the keys ran out)
        std::string answer;  // what the person types first when it goes on
        std::string after;   // the rest of the game
        // The same game played through: before, then this, then after.
        std::string detour;
    } cases[] = {
        {"out of keys between days", DAYS_1_2, "", "", DAYS_3_4, ""},
        {"out of keys in the middle of a day's turn", keys::begin({0}) + keys::REST + "<Right>", "", "",
         "<Down><Enter>x" + DAYS_3_4, ""},
        {"out of keys half-way through typing a number", keys::begin({0}) + keys::EMPLOY + "1", "", "",
         "<Enter>" + keys::REST + "x" + DAYS_3_4, ""},
        {"quit with Esc and Y at a person's turn", keys::begin({0}) + keys::REST, "<Esc>y", "n",
         keys::REST + "x" + DAYS_3_4, "<Esc>n"},
        {"quit, then asked again and quit once more", keys::begin({0}) + "<Esc>n", "<Esc>Y", "N",
         keys::REST + keys::REST + "x" + DAYS_3_4, "<Esc>N"},
        {"Esc on the start screen with its Wait changed", "<Space>", "<Esc>", "",
         keys::begin({0}) + keys::REST + keys::REST + "x" + DAYS_3_4, ""},
        {"no key at all", "", "", "", DAYS_1_2 + DAYS_3_4, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        std::vector<std::string> through = FOUR_DAYS;
        through.insert(through.end(), {"--seed=77", "--keys=" + c.before + c.detour + c.after, "--record=whole.rec"});
        const game_result whole = play(dir, through);
        ASSERT_EQ(whole.status, 0) << whole.err;

        std::vector<std::string> first = FOUR_DAYS;
        first.insert(first.end(), {"--seed=77", "--keys=" + c.before + c.stop, "--record=game.rec"});
        const game_result stopped = play(dir, first);
        EXPECT_EQ(stopped.status, c.stop.empty() ? 3 : 1) << stopped.err;

        if (!c.stop.empty()) {
            // Coming back, the person finds the game where the quit was
            // asked for or where Esc was pressed.
            const game_result back = play(dir, {"--resume=game.rec"});
            EXPECT_EQ(back.status, 3) << back.err;
            const std::string last = last_screen(back.screen_log);
            if (c.answer.empty())
                EXPECT_NE(last.find("Enter to Start"), std::string::npos) << last;
            else
                EXPECT_NE(last.find("Quit Really?(Y/N)"), std::string::npos) << last;
        }
        const game_result resumed = play(dir, {"--resume=game.rec", "--keys=" + c.answer + c.after});
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(resumed.report, whole.report);
        EXPECT_TRUE(resumed.screen_log == whole.screen_log) << "the screen logs differ";
        EXPECT_EQ(read_file(dir + "/game.rec"), read_file(dir + "/whole.rec"));
        EXPECT_EQ(recording_in(dir + "/game.rec").end, app::recording_end::finished);

        // Played to its end, it is not continued; it still replays.
        const game_result again = play(dir, {"--resume=game.rec"});
        EXPECT_EQ(again.status, 2);
        EXPECT_NE(again.err.find("played to its end and cannot be continued"), std::string::npos) << again.err;
        EXPECT_EQ(read_file(dir + "/game.rec"), read_file(dir + "/whole.rec"));
        const game_result replayed = play(dir, {"--replay=game.rec"});
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(replayed.report, whole.report);
        EXPECT_TRUE(replayed.screen_log == whole.screen_log) << "the screen logs differ";
    }
}

TEST(Resume, ARecordingCutOffInAKeyGoesOnFromItsLastWholeKey) {
    const std::string dir = data_dir();
    std::vector<std::string> args = FOUR_DAYS;
    args.insert(args.end(), {"--seed=78", "--keys=" + DAYS_1_2 + DAYS_3_4, "--record=whole.rec"});
    const game_result whole = play(dir, args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string text = read_file(dir + "/whole.rec");
    // Cut in the middle of the Enter that chose the second day's rest:
    // the keys after the data line, which follows the Enter that started.
    const std::string cut_before = (keys::begin({0}) + keys::REST).substr(7) + "<Right><Down><Ent";
    const size_t keys_start = text.find('\n', text.find("\n<data ") + 1) + 1;
    ASSERT_EQ(text.substr(keys_start, cut_before.size()), cut_before);
    write_file(dir + "/cut.rec", text.substr(0, keys_start + cut_before.size()));
    const game_result resumed = play(dir, {"--resume=cut.rec", "--keys=<Enter>x" + DAYS_3_4});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.report, whole.report);
    EXPECT_EQ(read_file(dir + "/cut.rec"), text);
}

TEST(Resume, OptionsThatCannotGoWithARecordingAreUsageErrors) {
    const std::string dir = data_dir();
    const game_result made = play(dir, {"--seed=5", "-d3", "--keys=<Enter>", "--record=g.rec"});
    ASSERT_EQ(made.status, 3) << made.err;
    write_file(dir + "/old.rec", "seed=5\n<Enter><Enter>\n");
    const struct {
        std::vector<std::string> args;
        const char* words;
    } cases[] = {
        {{"--resume=g.rec", "-d10"}, "-d10: the game's options come from the recording of --resume=g.rec"},
        {{"--replay=g.rec", "/S"}, "/S: the game's options come from the recording of --replay=g.rec"},
        {{"--resume=g.rec", "--replay=g.rec"}, "--resume and --replay cannot go together"},
        {{"--resume=g.rec", "--record=other.rec"}, "goes on in its own file"},
        {{"--replay=g.rec", "--seed=3"}, "the seed comes from the recording"},
        {{"--resume=old.rec"}, "can be replayed (with them) but not continued"},
        {{"--resume=nothing.rec"}, "--resume=nothing.rec: cannot be read"},
        {{"--resume=g.rec", "--resume"}, "not both"},
        {{"--fulscreen"}, "kavotia: unknown option --fulscreen; see --help"},
        {{"--pallete=amber"}, "kavotia: unknown option --pallete=amber; see --help"},
        {{"--d10"}, "kavotia: unknown option --d10; see --help"},
        {{"--resume=g.rec", "--screen-log=./g.rec"}, "--screen-log"},
        {{"--replay=g.rec", "--record=g.rec"}, "--record"},
    };
    const std::string before = read_file(dir + "/g.rec");
    for (const auto& c : cases) {
        const game_result r = play(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.args.front();
        EXPECT_NE(r.err.find(c.words), std::string::npos) << c.args.front() << " -> " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(read_file(dir + "/g.rec"), before) << "a usage error leaves the recording alone";
    }
    // With --no-save a resumed game is played on without its file.
    const game_result peek = play(dir, {"--resume=g.rec", "--no-save", "--keys=<Space><Enter>"});
    EXPECT_EQ(peek.status, 3) << peek.err;
    EXPECT_EQ(read_file(dir + "/g.rec"), before);
    // A first recording held no options: those given with it are the game's.
    const game_result old = play(dir, {"--replay=old.rec", "-d3", "-w0"});
    EXPECT_EQ(old.status, 3) << old.err;
    EXPECT_EQ(parse_report(old.report).top["days_total"], 3);
}

TEST(GameOptions, ArgumentsOfOneDashOrASlashReachTheGameAsBefore) {
    auto log_of = [](const std::vector<std::string>& args) {
        std::vector<std::string> all{"--seed=9", "--keys=<Enter><Enter>"};
        all.insert(all.end(), args.begin(), args.end());
        const game_result r = run_game_binary(all);
        EXPECT_NE(r.status, 2) << r.err;
        return r;
    };
    const game_result plain = log_of({"-d3"});
    EXPECT_EQ(parse_report(plain.report).top["days_total"], 3);
    EXPECT_EQ(log_of({"-d3", "xyz", "-x", "-", "/"}).screen_log, plain.screen_log) << "what matches no rule is left";
    EXPECT_EQ(log_of({"/D3"}).screen_log, plain.screen_log);
    EXPECT_EQ(log_of({"/S", "-d3"}).screen_log, log_of({"-s", "-d3"}).screen_log);
    EXPECT_NE(log_of({"/S", "-d3"}).screen_log, plain.screen_log);
    EXPECT_EQ(parse_report(log_of({"-d10"}).report).top["days_total"], 10);
    std::string dir = data_dir();
    fs::copy_file(std::string(FIXTURE_DIR) + "/rosters/three.dat", dir + "/file");
    EXPECT_EQ(parse_report(run_game_binary({"--seed=9", "--keys=<Enter><Enter>", "-lfile", "-d2"}, dir).report)
                  .candidates.size(),
              3u);
}

TEST(Saves, AHeadlessGameIsNotSavedUnlessAsked) {
    const std::string state = temp_dir();
    const std::string dir = data_dir();
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    const game_result r = play(dir, {"--seed=4", "--keys=<Enter><Enter>"});
    EXPECT_EQ(r.status, 3);
    EXPECT_FALSE(fs::exists(state + "/kavotia"));
    // --resume alone finds nothing to continue there.
    const game_result none = play(dir, {"--resume"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("kavotia: --resume: no unfinished game is saved in " + state + "/kavotia"),
              std::string::npos)
        << none.err;
}

}  // namespace
