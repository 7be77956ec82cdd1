// The run around the game: the host's command-line options, opening the
// display, the seed, and every way the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Takes the host's options (--display, --seed, --keys, --screen-log, ...)
// out of the arguments and leaves the game's own in game_args. Returns -1
// to go on, or an exit status to return at once (2 after a usage error,
// printed on standard error; 0 after --help or --version).
int run_start(int argc, char** argv, std::vector<std::string>& game_args);
// Opens the display chosen by the options, queues the type-ahead and calls
// play. Returns the run's exit status: 0 when play returns, else the one
// given to run_exit, or the host's (1 when the window is closed, 3 when the
// key script is used up, 130 on Ctrl+C).
int run_game(void (*play)());
// The seed for the random generator: the one given with --seed or by a
// replayed recording, else tick_seed.
uint32_t run_seed(uint32_t tick_seed);
// The file for the end-of-run report ("-" for standard output), or "".
const std::string& run_report_path();
// Ends the program with an exit status, from anywhere in the game: control
// goes back to run_game's caller.
[[noreturn]] void run_exit(int status);
// The last screen of the screen log, the screenshot, the recording; closes
// the display. Returns status.
int run_finish(int status);
