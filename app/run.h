// The run around the game: the command line, the host chosen and opened,
// the type-ahead, the screen log, the recording, the screenshot and the
// report, and every way the program ends. Each run starts from a fresh
// state (run_start), so that a program may play one game after another.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/outputs.h"
#include "host/host.h"

struct network_module;

namespace app {

class catch_up_host;
enum class listener_ask;  // app/listener_host.h

// Opens a host for the options, or returns nullptr with the reason.
using host_opener = std::unique_ptr<host::Host> (*)(const options& opts, std::string& error);

// The hosts this program was built with besides the headless one.
struct host_openers {
    host_opener window = nullptr;
    host_opener terminal = nullptr;
    host_opener browser = nullptr;  // the page's canvas: the only display there is
    // The network module (--join), loaded only when it is used; nullptr
    // with the reason when it cannot be.
    const network_module* (*network)(std::string& error) = nullptr;
    // Wraps the host each run opens (a game joined online plays on the
    // host that takes the server's keys): shown for a window or a
    // terminal, quiet set to the catch-up host inside it, whose catching
    // up shows and says nothing.
    std::unique_ptr<host::Host> (*wrap)(std::unique_ptr<host::Host> host, bool shown, catch_up_host*& quiet) = nullptr;
    // The browser's game is a person's own, at the page's keyboard: the
    // listener's keys are taken from it (a game online plays only the keys
    // the server relays, and the server's referee has nobody at all).
    bool person_at_page = false;
};

}  // namespace app

// Hears what the game says at each of its waits that says something, as
// --display=text writes it: the transcript's lines, each ending in a
// newline (the page's live region).
using screen_listener = void (*)(std::string_view lines);
// The listener of every run from now on; nullptr for none.
void run_listen_to_screens(screen_listener listener);
// Answers a listener's key at once from the game as it stands, said as
// the listener's host says its answers: for the page, whose game online
// plays only the keys the server relays and whose held message takes
// the keys pressed under it, so that these keys never become the game's.
// False when no game is running, or nobody hears the answer.
bool run_answer_listener(app::listener_ask ask);

// The whole program: the options, the game (through the door, app/door.h),
// the outputs. Returns the exit status.
int kavotia_main(int argc, char** argv, const app::host_openers& hosts = {});
// The same from the arguments after the program's name.
int kavotia_main(const std::vector<std::string>& args, const app::host_openers& hosts = {});

// The status of a step of the run that says to go on to the next; any
// other is the exit status to end with at once (0 among them: --help).
constexpr int GO_ON = -1;

// Makes the run fresh (its own state, the game's and the toolkit's, as a
// program just started has them), takes the host's options (--display, --seed, --keys,
// --screen-log, ...) out of the arguments and leaves the game's own in
// game_args. Returns GO_ON, or an exit status to return at once (2
// after a usage error, printed on standard error; 0 after --help or
// --version).
// Given the hosts, a bare --resume with no unfinished game saved, played
// in a window, begins a new game instead (said in the window's title and
// on standard error); anywhere else it is a usage error.
int run_start(int argc, char** argv, std::vector<std::string>& game_args, const app::host_openers* hosts = nullptr);
// The same from the arguments after the program's name.
int run_start(const std::vector<std::string>& args, std::vector<std::string>& game_args,
              const app::host_openers* hosts = nullptr);
// The game's own options (-l, -d, -w, -s) read by the game's own reader
// (which finds -d inside any argument that holds it). Returns 0, or 2
// after the usage error.
int run_read_game_options(const std::vector<std::string>& game_args);
// After the game's options: refuses an output that is the same file as an
// input (these, the pictures, the keys files, the recording replayed) or
// as another output; the settings file of --save-settings is one of them.
// Returns GO_ON, or 2 after the usage error.
int run_check_files(const std::vector<app::named_file>& inputs);
// Opens the display chosen by the options, installs it under the toolkit,
// queues the type-ahead and calls play (the tests' own; the program's game
// goes through the door). Returns the run's exit status: 0
// when play returns, else the one given to run_exit, or the host's (1 when
// the window is closed, host::NO_MORE_KEYS when the key script is used up, 128 + its number
// after a signal).
int run_game(void (*play)(), const app::host_openers& hosts = {});
// The last screen of the screen log, the screenshot, the recording; closes
// the display. Returns status, or 4 in place of 0 when an output was lost.
int run_finish(int status);
// The report, to the file of --report if one was given. Returns the run's
// status: 4 (app::EXIT_OUTPUT_FAILED) in place of 0 when an output was lost.
int run_write_report(int status);

// The seed --seed gave the run started last (run_start), if it gave one,
// and its type-ahead (--keys, --keys-file).
std::optional<uint32_t> run_seed_given();
const std::vector<uint16_t>& run_type_ahead();

// What a page and a server that play one game together must share: the
// game's version and the recording's ("kavotia 1.0.0 recording 3").
const char* kavotia_build_id();
// The CRC-32 (zlib's) of the text screen as the screen log reads it: every
// row of the display, the cells read back through the font. Two runs that
// show the same text give the same number.
uint32_t run_screen_checksum();
