// What the terminal host's signal handlers share with it (one terminal at
// a time), and the restoring of the terminal that they may do at any moment.
#pragma once

#include <signal.h>

#include <string>

namespace host {

extern volatile sig_atomic_t g_active;  // the terminal is in the game's modes
extern volatile sig_atomic_t g_resized;
extern volatile sig_atomic_t g_suspend;  // Ctrl+Z
extern volatile sig_atomic_t g_continued;
extern int g_wake_fd;  // the write end of the pipe that wakes a sleep

// Takes over the stop signals (stop_signals.h: the run ends at its next
// wait, or the terminal is given back and the process ends after a grace
// period), SIGWINCH, SIGTSTP, SIGCONT and the crash signals (the terminal
// given back first); wake_fd is written to wake a sleep. Call before curses starts, so that it keeps its own handlers out
// of the way. Also gives the terminal back at exit.
void install_signal_handlers(int wake_fd);
// The handlers that were there before, the flags cleared, wake_fd closed.
void uninstall_signal_handlers();
// The bytes that give the screen back without curses.
void set_restore_sequence(const std::string& bytes);
// Async-signal-safe: the terminal as it was found, if the game has it.
void restore_terminal_now();
// From any thread: the sleep waiting on the wake pipe looks up.
void wake_the_wait();

}  // namespace host
