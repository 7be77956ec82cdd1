// --display=text off a terminal: its keys from a pipe, a file or a fifo,
// its standard streams closed, and roster names whose bytes would be
// terminal sequences. Each run is held against the headless game with the
// same keys given by --keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

struct shell_run {
    int status = -1;  // -1: still running after the limit, then killed
    std::string err;
    std::string out;
    std::string screen_log;
};

// Runs the text display in a folder with the game's data through sh, with
// the game's arguments and then the shell's redirections (the keys' bytes
// in the file "keys" for a command to use); it has limit to end.
shell_run run_text_display(const std::vector<std::string>& game, const std::string& key_bytes,
                           const std::string& shell_line, std::chrono::milliseconds limit = 20s) {
    const std::string dir = rosters_dir();
    write_file(dir + "/keys", key_bytes);
    std::string command = shell_quoted(KAVOTIA_BIN) + " --display=text --no-save --screen-log=screen.log";
    for (const std::string& a : game) command += " " + shell_quoted(a);
    std::string script = shell_line;
    script.replace(script.find("GAME"), 4, command);
    child c;
    EXPECT_TRUE(c.start({"sh", "-c", script}, dir, dir + "/.out", dir + "/.err"));
    shell_run r;
    r.status = c.wait(limit);
    c.stop();
    r.err = read_file(dir + "/.err");
    r.out = read_file(dir + "/.out");
    r.screen_log = read_file(dir + "/screen.log");
    return r;
}

// A person sets up and opens the turn menu's second column; then no key.
const std::vector<std::string> PERSON_GAME{"--seed=3", "-d2", "-w0"};
const std::string PERSON_KEYS = "<Enter><Space><Enter><Right><Down><Enter>x";
const std::string PERSON_BYTES = "\r \r\033[C\033[B\rx";

TEST(TextDisplay, EveryKeyFromAPipeAFileOrAFifoIsPlayedAndItsEndIsTheEndOfTheKeys) {
    const game_result headless =
        run_game_binary({PERSON_GAME[0], PERSON_GAME[1], PERSON_GAME[2], "--keys=" + PERSON_KEYS});
    ASSERT_EQ(headless.status, 3) << headless.err;
    // clang-format off
    const struct {
        const char* what;
        const char* shell;
    } cases[] = {
        {"a pipe", "cat keys | GAME"},
        {"a file", "GAME < keys"},
        {"a fifo", "mkfifo fifo && { cat keys > fifo & } && GAME < fifo"},
        {"a pipe, a key at a time", "for k in '\\r' ' ' '\\r' '\\033[C' '\\033[B' '\\r' x; do printf \"$k\"; sleep 0.1; done | GAME"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const shell_run r = run_text_display(PERSON_GAME, PERSON_BYTES, c.shell);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.err, "kavotia: no more keys\n");
        EXPECT_EQ(text_difference(headless.screen_log, r.screen_log), "");
    }
}

TEST(TextDisplay, AClosedStandardStreamTakesNoFileOfTheGame) {
    // Closed, each is /dev/null to the game: no file it opens, no pipe of
    // its own, takes its place. The headless game with the keys given is
    // what each must show.
    // clang-format off
    const struct {
        const char* what;
        const char* display;  // the text display, or headless with --keys
        const char* shell;
        const char* keys;
        int status;
        const char* err;
    } cases[] = {
        // Its waits' pipe would be the keyboard, and the game would wait
        // for ever.
        {"standard input", "text", "GAME <&-", "", 3,
         "kavotia: standard input cannot be read (Bad file descriptor): no more keys\n"},
        // The screen log would have the lines said written into it.
        {"standard output", "text", "GAME < keys >&-", "<Enter><Space><Enter><Right><Down><Enter>x", 3,
         "kavotia: no more keys\n"},
        // The screen log would have the messages written into it.
        {"standard error", "none", "GAME 2>&-", "<Enter><Space><Enter><Right><Down><Enter>x", 3, ""},
        {"all three", "none", "GAME <&- >&- 2>&-", "<Enter><Space><Enter><Right><Down><Enter>x", 3, ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> game = PERSON_GAME;
        game.push_back("--keys=" + std::string(c.keys));
        const game_result headless = run_game_binary(game);
        ASSERT_EQ(headless.status, c.status) << headless.err;
        std::vector<std::string> args = PERSON_GAME;
        // The last --display given is the one played.
        args.push_back(std::string("--display=") + c.display);
        if (std::string(c.display) == "none") args.push_back("--keys=" + std::string(c.keys));
        const shell_run r = run_text_display(args, PERSON_BYTES, c.shell);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(text_difference(headless.screen_log, r.screen_log), "");
    }
}

TEST(TextDisplay, AnInputThatCannotBeReadIsSaidAndEndsTheKeys) {
    // clang-format off
    const struct {
        const char* what;
        const char* shell;
        const char* err;
    } cases[] = {
        {"open for writing only", "GAME 0>>keys", "kavotia: standard input cannot be read (Bad file descriptor): no more keys\n"},
        {"a folder", "GAME < .", "kavotia: standard input cannot be read (Is a directory): no more keys\n"},
    };
    // clang-format on
    const game_result headless = run_game_binary({PERSON_GAME[0], PERSON_GAME[1], PERSON_GAME[2]});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const shell_run r = run_text_display(PERSON_GAME, "", c.shell);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(text_difference(headless.screen_log, r.screen_log), "");
    }
}

TEST(TextDisplay, NamesThatHoldTerminalSequencesAreSaidAsTheScreenShowsThem) {
    // A computer campaign's survey and vote, whose charts say each name:
    // its bytes, ESC and DEL and a C1 introducer among them, as the screen
    // log reads their glyphs.
    const shell_run r =
        run_text_display({"--seed=0", "-d2", "-w0", "-lescape_names.dat"}, "\r\rabc", "GAME < keys", 60s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Points:\nEvil#[2J#[H "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Votes:\nEvil#[2J#[H "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nOdd##\u00a21m "), std::string::npos) << r.out;
    // Nothing but printable text and line ends: UTF-8 with no control
    // character, C0, DEL or C1.
    for (size_t i = 0; i < r.out.size();) {
        const unsigned char lead = static_cast<unsigned char>(r.out[i]);
        const size_t n = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        char32_t ch = n == 1 ? lead : lead & (0x7F >> n);
        bool valid = (lead < 0x80 || lead >= 0xC2) && lead < 0xF5 && i + n <= r.out.size();
        for (size_t k = 1; valid && k < n; ++k) {
            const unsigned char b = static_cast<unsigned char>(r.out[i + k]);
            valid = (b & 0xC0) == 0x80;
            ch = ch << 6 | (b & 0x3F);
        }
        ASSERT_TRUE(valid && !((ch < 0x20 && ch != '\n') || (ch >= 0x7F && ch < 0xA0)))
            << "character " << std::hex << uint32_t(ch) << " at byte " << std::dec << i << " of:\n"
            << r.out;
        i += n;
    }
    // And both are said as the screen log reads their glyphs.
    EXPECT_NE(r.screen_log.find("Evil#[2J#[H"), std::string::npos);
}

}  // namespace
