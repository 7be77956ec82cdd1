// Games played in a tmux pane are saved as they go: a saved game replays
// headless from its file alone; one killed in the middle of the campaign,
// or left with Esc and Y, is continued and ends as the game played through.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/recording.h"
#include "support/game_run.h"
#include "support/play_game.h"
#include "support/process.h"
#include "support/saved_games.h"
#include "support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Four days, Ambrose played by a person who rests; the survey and the vote
// each want a key.
const std::vector<std::string> FOUR_DAYS{"--seed=77", "-d4", "-w0", "-s"};
const std::string DAYS_1_2 = keys::begin({0}) + keys::REST + keys::REST + "x";
const std::string DAYS_3_4 = keys::REST + keys::REST + "xyz";

// The report of the game played through headless.
std::string played_through(const std::vector<std::string>& args, const std::string& keys) {
    std::vector<std::string> all = args;
    all.push_back("--keys=" + keys);
    const game_result r = run_game_binary(all);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.report;
}

// The pane's text with the lines it wrapped joined again.
std::string joined(const tmux_session& tmux) { return tmux.tmux({"capture-pane", "-p", "-J", "-t", "main"}).out; }

// A shell in the pane, for what the game says after it has given the
// terminal back.
void start_shell(tmux_session& tmux) {
    tmux.start("env LANG=C.UTF-8 PS1='$ ' /bin/sh -i");
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("$") != std::string::npos; })) << tmux.capture();
}

void run_in_shell(tmux_session& tmux, const std::vector<std::string>& args) {
    tmux.type(tmux.game_command(args) + "; echo status $? > " + shell_quoted(tmux.dir() + "/status"));
    tmux.send("Enter");
}

int shell_status(tmux_session& tmux) {
    std::string text;
    wait_for([&] { return !(text = read_file(tmux.dir() + "/status")).empty(); }, 60s);
    fs::remove(tmux.dir() + "/status");
    return text.rfind("status ", 0) == 0 ? std::stoi(text.substr(7)) : -1;
}

TEST(TerminalSaves, AGameSavedInTheTerminalReplaysHeadlessFromItsFileAlone) {
    const std::string saves = fresh_saves_folder();
    // A roster looked for in the data folder, for the replay too.
    const std::string data_home = temp_dir();
    fs::create_directories(data_home + "/kavotia");
    fs::copy_file(std::string(FIXTURE_DIR) + "/rosters/three.dat", data_home + "/kavotia/other.dat");
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);

    tmux_session tmux;
    const std::string log = tmux.dir() + "/screen.log", report = tmux.dir() + "/report.json";
    tmux.start(tmux.game_command({"-d10", "-lother.dat", "-w0", "-s", "--screen-log=" + log, "--report=" + report}));
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    // All three played by the computer; a key now and then for the survey
    // and the vote.
    tmux.send_script("<Enter><Enter>");
    ASSERT_TRUE(wait_for(
        [&] {
            tmux.send_script("x");
            return tmux.tmux({"has-session", "-t", "main"}).status != 0;
        },
        120s))
        << tmux.capture();
    const std::string played = read_file(report);
    ASSERT_NE(played.find("\"exit_status\": 0"), std::string::npos) << played;
    ASSERT_NE(played.find("\"days_total\": 10"), std::string::npos) << played;

    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    const app::recording rec = recording_in(save);
    EXPECT_EQ(rec.args, (std::vector<std::string>{"-d10", "-lother.dat", "-w0", "-s"}));
    EXPECT_EQ(rec.end, app::recording_end::finished);
    const game_result replayed = run_game_binary({"--replay=" + save});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.report, played);
    EXPECT_TRUE(replayed.screen_log == read_file(log)) << "the screen logs differ";
    unsetenv("XDG_DATA_HOME");
}

TEST(TerminalSaves, AGameKilledInTheMiddleOfTheCampaignGoesOnFromItsLastKey) {
    const std::string saves = fresh_saves_folder();
    tmux_session tmux;
    tmux.start(tmux.game_command(FOUR_DAYS));
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    tmux.send_script(DAYS_1_2);
    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    // Every key the game read is in the file before the kill.
    ASSERT_TRUE(wait_for([&] { return recording_in(save).keys == script_keys(DAYS_1_2); })) << read_file(save);
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("3. day") != std::string::npos; })) << tmux.capture();
    ASSERT_TRUE(tmux.signal_game(SIGKILL));
    ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; }));
    EXPECT_EQ(recording_in(save).keys, script_keys(DAYS_1_2));
    EXPECT_EQ(recording_in(save).end, app::recording_end::open);

    const game_result resumed = run_game_binary({"--resume=" + save, "--keys=" + DAYS_3_4});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.report, played_through(FOUR_DAYS, DAYS_1_2 + DAYS_3_4));
    EXPECT_EQ(recording_in(save).end, app::recording_end::finished);
}

TEST(TerminalSaves, AGameLeftWithEscAndYComesBackToTheQuitQuestion) {
    const std::string saves = fresh_saves_folder();
    tmux_session tmux;
    start_shell(tmux);
    run_in_shell(tmux, FOUR_DAYS);
    ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; })) << tmux.capture();
    const std::string before = keys::begin({0}) + keys::REST;
    tmux.send_script(before + "<Esc>y");
    ASSERT_EQ(shell_status(tmux), 1) << tmux.capture();
    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(recording_in(save).end, app::recording_end::quit);
    // On the ordinary screen, once the game is gone: one line, where and how.
    // The command as it can be typed here: the program is not on PATH.
    const std::string said = "kavotia: the game is saved in " + save + "; continue it with: " KAVOTIA_BIN " --resume";
    EXPECT_TRUE(wait_for([&] { return joined(tmux).find(said) != std::string::npos; })) << joined(tmux);

    const std::string report = tmux.dir() + "/report.json";
    run_in_shell(tmux, {"--resume", "--report=" + report});
    EXPECT_TRUE(wait_for([&] { return tmux.capture().find("Quit Really?(Y/N)") != std::string::npos; }))
        << tmux.capture();
    const std::string after = "n" + keys::REST + "x" + DAYS_3_4;
    tmux.send_script(after);
    ASSERT_EQ(shell_status(tmux), 0) << tmux.capture();
    EXPECT_EQ(read_file(report), played_through(FOUR_DAYS, before + "<Esc>n" + keys::REST + "x" + DAYS_3_4));
    // Played to its end: nothing more is said, and it is not continued.
    const std::string shown = joined(tmux);
    EXPECT_EQ(shown.find("continue it with", shown.find(said) + said.size()), std::string::npos) << shown;
    const game_result again = run_game_binary({"--resume"});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("no unfinished game is saved"), std::string::npos) << again.err;
}

}  // namespace

namespace {

// The edges of saving in the terminal, each as a person meets it.
struct terminal_keep_case {
    const char* item;
    const char* what;
    void (*prove)(tmux_session& tmux, const std::string& saves);
};

// clang-format off
const terminal_keep_case TERMINAL_CASES[] = {
    {"1", "the line after a game left names a command that works as typed, from any folder",
     [](tmux_session& tmux, const std::string& saves) {
         start_shell(tmux);
         // The game's folder holds its roster; the shell is elsewhere.
         run_in_shell(tmux, {"-lkavotia.dat", "-d4", "-w0", "-s", "--seed=77"});
         ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }))
             << tmux.capture();
         tmux.send_script(keys::begin({0}) + keys::REST + "<Esc>y");
         ASSERT_EQ(shell_status(tmux), 1) << tmux.capture();
         const std::string save = only_saved_game(saves);
         const std::string said = "continue it with: ";
         std::string command;
         ASSERT_TRUE(wait_for([&] {
             const std::string shown = joined(tmux);
             const size_t at = shown.find(said);
             if (at == std::string::npos) return false;
             command = shown.substr(at + said.size(), shown.find('\n', at) - at - said.size());
             return true;
         })) << joined(tmux);
         EXPECT_EQ(command, KAVOTIA_BIN " --resume");
         tmux.type(command + " --display=terminal; echo status $? > " + shell_quoted(tmux.dir() + "/status"));
         tmux.send("Enter");
         EXPECT_TRUE(wait_for([&] { return tmux.capture().find("Quit Really?(Y/N)") != std::string::npos; }))
             << tmux.capture();
         tmux.send_script("y");
         EXPECT_EQ(shell_status(tmux), 1) << tmux.capture();
         EXPECT_EQ(recording_in(save).end, app::recording_end::quit);
     }},
    {"4", "a second resume of a game being played is refused, naming the file, and the game plays on",
     [](tmux_session& tmux, const std::string& saves) {
         tmux.start(tmux.game_command(FOUR_DAYS));
         ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
         tmux.send_script(DAYS_1_2);
         const std::string save = only_saved_game(saves);
         ASSERT_TRUE(wait_for([&] { return recording_in(save).keys == script_keys(DAYS_1_2); })) << read_file(save);
         for (const std::string& resume : {std::string("--resume"), "--resume=" + save}) {
             const game_result second = run_game_binary({resume, "--keys=" + DAYS_3_4});
             EXPECT_EQ(second.status, 2) << second.err;
             EXPECT_EQ(second.err, "kavotia: --resume=" + save + ": the game in it is being played by another kavotia\n");
         }
         EXPECT_EQ(recording_in(save).keys, script_keys(DAYS_1_2));
         tmux.send_script(DAYS_3_4);
         ASSERT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; })) << tmux.capture();
         // Every key of the game is there (the vote may end it before the last).
         const std::vector<uint16_t> all = recording_in(save).keys, want = script_keys(DAYS_1_2 + DAYS_3_4);
         ASSERT_GE(all.size(), want.size() - 1);
         EXPECT_TRUE(std::equal(all.begin(), all.end(), want.begin()));
         EXPECT_EQ(recording_in(save).end, app::recording_end::finished);
     }},
    {"14", "a save that cannot be made is said as the game starts, with its path, and the game plays on",
     [](tmux_session& tmux, const std::string&) {
         // The saves folder would be under a file.
         const std::string file = tmux.dir() + "/state";
         write_file(file, "");
         setenv("XDG_STATE_HOME", file.c_str(), 1);
         const std::string err = tmux.dir() + "/err";
         start_shell(tmux);
         tmux.type(tmux.game_command({"--seed=5"}) + " 2>" + shell_quoted(err) + "; echo status $? > " +
                   shell_quoted(tmux.dir() + "/status"));
         tmux.send("Enter");
         ASSERT_TRUE(wait_for([&] { return tmux.capture().find("Enter to Start") != std::string::npos; }))
             << tmux.capture();
         EXPECT_EQ(read_file(err), "kavotia: the game cannot be saved: " + file + "/kavotia: Not a directory; it is "
                                   "played unsaved\n");
         tmux.send_script("<Esc>");
         EXPECT_EQ(shell_status(tmux), 1) << tmux.capture();
         EXPECT_EQ(read_file(err), "kavotia: the game cannot be saved: " + file + "/kavotia: Not a directory; it is "
                                   "played unsaved\n")
             << "said once";
     }},
};
// clang-format on

TEST(TerminalSaves, EveryEdgeOfSavingKeepsThePlayersFiles) {
    for (const terminal_keep_case& c : TERMINAL_CASES) {
        SCOPED_TRACE(std::string("item ") + c.item + ": " + c.what);
        const std::string saves = fresh_saves_folder();
        tmux_session tmux;
        c.prove(tmux, saves);
    }
}

}  // namespace
