// The way out of the game from anywhere in it.
#pragma once

// Ends the run with an exit status: control goes back to whoever started
// the game, below which the display is closed and the outputs written.
[[noreturn]] void run_exit(int status);
