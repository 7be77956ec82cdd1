// The signals whose default action ends the process without a fault
// (SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE from another process, ...):
// a host that took something (the terminal, a window) catches them, the
// run ends at its next wait with 128 + the signal's number, its outputs
// written, and what was taken given back. Everything the handlers do is
// async-signal-safe.
#pragma once

#include <signal.h>

namespace host {

extern volatile sig_atomic_t g_stop_signal;  // the first of them that came, or 0

// Catches them: each sets g_stop_signal and calls wake(). Asked twice, or
// when the run has not ended within a few seconds, restore() is called and
// the process ends at once with 128 + the number. Either may be nullptr.
void catch_stop_signals(void (*wake)(), void (*restore)());
// The handlers that were there before; g_stop_signal cleared.
void release_stop_signals();

// SIGPIPE and SIGXFSZ brought by the process's own write (a broken pipe,
// the file size limit) are no reason to end: the write fails and says so.
// Sent by another process, they end it as they would. For the whole run.
void own_writes_fail_instead_of_ending();

}  // namespace host
