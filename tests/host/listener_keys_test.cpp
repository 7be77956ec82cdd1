// The keys of a person who listens (F1, F2, F4, F8) as a person types them:
// in the text display, keys from a pipe given as the game's lines come,
// and in the terminal, in a tmux pane. Their answers are said where the
// game's lines are, or shown under the picture; the game never sees them:
// its screens, its recording and its report are those of the same game
// played without them, and the help stops its clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/process.h"
#include "support/tmux_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string SPOKEN = std::string(FIXTURE_DIR) + "/spoken/";

struct listened_run {
    int status = -1;
    std::string out, err, screen_log, recording, report, frames;
};

// The text display fed by a shell script (its keys on the game's standard
// input); `said TEXT [N]` in the script waits until the game has written
// TEXT (N times). The game plays in a folder with its data and the help.
listened_run run_listened(const std::vector<std::string>& game, const std::string& keys_script) {
    const std::string dir = data_dir();
    fs::copy_file(std::string(KAVOTIA_DATA_DIR) + "/how-to-play.md", dir + "/how-to-play.md");
    std::string command = shell_quoted(KAVOTIA_BIN) +
                          " --display=text --no-save --no-config --screen-log=screen.log --record=game.rec"
                          " --report=report.json --frame-log=frames.log";
    for (const std::string& a : game) command += " " + shell_quoted(a);
    const std::string script =
        "said() { until [ \"$(grep -cF -- \"$1\" .out)\" -ge \"${2:-1}\" ]; do sleep 0.05; done; }\n"
        "{ " +
        keys_script + "; sleep 0.5; } | " + command + "\n";
    write_file(dir + "/play.sh", script);
    child c;
    EXPECT_TRUE(c.start({"sh", "play.sh"}, dir, dir + "/.out", dir + "/.err"));
    listened_run r;
    r.status = c.wait(120s);
    c.stop();
    r.out = read_file(dir + "/.out");
    r.err = read_file(dir + "/.err");
    r.screen_log = read_file(dir + "/screen.log");
    r.recording = read_file(dir + "/game.rec");
    r.report = read_file(dir + "/report.json");
    r.frames = read_file(dir + "/frames.log");
    fs::remove_all(dir);
    return r;
}

// A recording without the folder it was played in, which differs from run
// to run.
std::string without_folder(const std::string& recording) {
    std::istringstream in(recording);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("folder ", 0) != 0) kept += line + "\n";
    return kept;
}

// The function keys as an xterm sends them.
const std::string F1 = "\\033OP", F2 = "\\033OQ", F4 = "\\033OS", F8 = "\\033[19~";

TEST(ListenerKeys, EachIsAnsweredAndTheGameIsPlayedAsWithoutThem) {
    // Ambrose a person: at his turn the whole screen, his status and the
    // last message are asked for, at the start screen and in a roster
    // being read too; then he rests.
    const std::vector<std::string> game{"--seed=3", "-d2", "-w0"};
    auto script = [&](bool listening) {
        const std::string ask = listening ? "printf '" + F4 + F8 + F2 + "'; " : "";
        return "said 'Space to Select'; " + ask + (listening ? "said 'Before the campaign'; " : "") +
               "printf '\\r \\r'; said 'Stamina 100'; " + ask + (listening ? "said 'Posters 0'; " : "") +
               "printf '\\033[C\\033[B\\rx'";
    };
    const listened_run with = run_listened(game, script(true));
    const listened_run without = run_listened(game, script(false));
    ASSERT_EQ(without.status, 3) << without.err;
    EXPECT_EQ(with.status, 3) << with.err;
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.screen_log, without.screen_log);
    EXPECT_EQ(with.report, without.report);
    EXPECT_EQ(without_folder(with.recording), without_folder(without.recording));
    EXPECT_NE(with.recording.find("<Enter>"), std::string::npos) << "the recording holds the game's keys";
    // The answers, in order, where they were asked.
    const std::string path = SPOKEN + "listener_keys.txt";
    if (std::getenv("KAVOTIA_UPDATE_GOLDEN") != nullptr) {
        write_file(path, with.out);
        return;
    }
    EXPECT_EQ(text_difference(read_file(path), with.out), "") << path;
}

// Frame log lines "T wait N ..." and the line after each: a wait of N
// ticks ends within half a second of them, by the game's clock.
std::string wait_run_on(const std::string& frames) {
    std::istringstream in(frames);
    std::string line;
    std::getline(in, line);  // the heading
    long long wait_at = -1, wait_ticks = 0;
    for (; std::getline(in, line);) {
        std::istringstream fields(line);
        long long tick = 0;
        std::string what;
        fields >> tick >> what;
        if (wait_at >= 0 && tick - wait_at > wait_ticks + 9)
            return "a wait of " + std::to_string(wait_ticks) + " ticks lasted " + std::to_string(tick - wait_at);
        wait_at = what == "wait" ? tick : -1;
        if (what == "wait") fields >> wait_ticks;
    }
    return "";
}

TEST(ListenerKeys, HelpInTheTextDisplayStopsTheClockAndEscSaysTheScreenAgain) {
    // A bribe taken at Wait 3: its outcome stays 16 ticks. F1 comes while
    // it shows; the help stays two seconds, longer than the pause, then Esc.
    const std::vector<std::string> game{"--seed=3", "-d11", "-w3"};
    const listened_run r = run_listened(
        game,
        "said 'Space to Select'; printf '\\r \\r'; said 'Stamina 100'; printf '\\033[C\\033[B\\033[B\\033[B\\r'; "
        "said 'How much do you bribe'; printf '10\\r'; said 'You got more support'; printf '" +
            F1 +
            "'; said 'Esc goes back to the game.'; sleep 2; cp .out help.out; printf '\\033'; "
            "said Kestrel 2");
    const game_result headless = run_game_binary(
        {"--seed=3", "-d11", "-w3", "--keys=<Enter><Space><Enter><Right><Down><Down><Down><Enter>10<Enter>"});
    ASSERT_EQ(headless.status, 3) << headless.err;
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.screen_log, headless.screen_log);
    EXPECT_EQ(wait_run_on(r.frames), "") << r.frames;
    // The help, then nothing more until Esc: the message did not pass under it.
    const size_t help = r.out.find("How to play kavotia\n");
    ASSERT_NE(help, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("You got more support"), help);
    const size_t back = r.out.find("Esc goes back to the game.\n", help);
    ASSERT_NE(back, std::string::npos) << r.out;
    const std::string after = r.out.substr(back + std::string("Esc goes back to the game.\n").size());
    // Given back, the screen as it was, whole, and the game going on.
    EXPECT_EQ(after.rfind("== 1. day ==\nFine\nAmbrose's Turn\n", 0), 0u) << after;
    const size_t again = after.find("You got more support of citizen !\n");
    EXPECT_NE(again, std::string::npos) << after;
    EXPECT_LT(again, after.find("Corvina's Turn")) << after;
    EXPECT_NE(r.out.find("F8"), std::string::npos) << "the help names the listener's keys";
}

TEST(ListenerKeys, TheTerminalShowsHelpOverTheGameAndTheStatusUnderIt) {
    // The help found where the game finds its data.
    const std::string data_home = temp_dir();
    fs::create_directories(data_home + "/kavotia");
    fs::copy_file(std::string(KAVOTIA_DATA_DIR) + "/how-to-play.md", data_home + "/kavotia/how-to-play.md");
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    tmux_session tmux;
    const std::string record = tmux.dir() + "/game.rec";
    tmux.start(tmux.game_command({"--seed=3", "-w0", "-d2", "--record=" + record}), 80, 26);
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(tmux.wait_for_game()) << tmux.capture();
    tmux.send_script("<Enter><Space><Enter>");
    std::string pane;
    ASSERT_TRUE(wait_for([&] { return (pane = tmux.capture()).find("Stamina") != std::string::npos; }, 30s)) << pane;
    // The screen once it has stayed the same a moment.
    std::this_thread::sleep_for(300ms);
    const std::string turn = tmux.capture();
    tmux.send("F1");
    EXPECT_TRUE(wait_for([&] { return (pane = tmux.capture()).find("How to play kavotia") != std::string::npos; }))
        << pane;
    EXPECT_EQ(pane.find("Stamina"), std::string::npos) << "the help covers the game: " << pane;
    tmux.send("PageDown");
    EXPECT_TRUE(wait_for([&] { return (pane = tmux.capture()).find("How to play kavotia") == std::string::npos; }))
        << pane;
    tmux.send("Escape");
    EXPECT_TRUE(wait_for([&] { return (pane = tmux.capture()) == turn; })) << "--- before:\n"
                                                                           << turn << "--- after:\n"
                                                                           << pane;
    tmux.send("F8");
    auto row = [](const std::string& text, int r) {
        std::stringstream in(text);
        std::string line;
        for (int i = 0; i <= r && std::getline(in, line);) ++i;
        return line;
    };
    EXPECT_TRUE(wait_for([&] {
        return row(pane = tmux.capture(), 25).find("Day 1 of 2, Ambrose: Money 100, Stamina 100") != std::string::npos;
    })) << pane;
    // The game's next key takes the answer away; the recording holds only the game's keys.
    tmux.send("Down");
    EXPECT_TRUE(wait_for([&] { return row(pane = tmux.capture(), 25).find_first_not_of(' ') == std::string::npos; }))
        << pane;
    tmux.send("Escape");
    tmux.type("y");
    EXPECT_TRUE(wait_for([&] { return tmux.tmux({"has-session", "-t", "main"}).status != 0; }, 30s)) << tmux.capture();
    const std::string recording = read_file(record);
    EXPECT_NE(recording.find("<Enter>\n<data"), std::string::npos) << recording;
    EXPECT_NE(recording.find("<Space><Enter><Down><Esc>y"), std::string::npos) << recording;
    fs::remove_all(data_home);
}

}  // namespace
