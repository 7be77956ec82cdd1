#include "host/stop_signals.h"

#include <unistd.h>

#include <iterator>

namespace host {

volatile sig_atomic_t g_stop_signal = 0;

namespace {

// Should the run not reach its next wait in this time after a signal, the
// process ends from the signal.
constexpr unsigned STOP_GRACE_SECONDS = 3;

constexpr int FIXED_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGUSR1,   SIGUSR2, SIGPIPE, SIGXFSZ,
                                 SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int MOST_SIGNALS = static_cast<int>(std::size(FIXED_SIGNALS)) + 64;

struct sigaction g_old[MOST_SIGNALS];
int g_caught[MOST_SIGNALS];
int g_count = 0;
void (*g_wake)() = nullptr;
void (*g_restore)() = nullptr;
bool g_alarm_set = false;  // SIGALRM is ours: the grace period

// Sent by the process itself to itself through a write (not kill, not
// raise): the kernel's SIGPIPE and SIGXFSZ.
bool from_own_write(int sig, const siginfo_t* info) {
    return (sig == SIGPIPE || sig == SIGXFSZ) && info != nullptr && info->si_code == SI_USER &&
           info->si_pid == getpid();
}

[[noreturn]] void end_now(int sig) {
    if (g_restore) g_restore();
    _exit(128 + sig);
}

void on_stop(int sig, siginfo_t* info, void*) {
    if (from_own_write(sig, info)) return;
    if (sig == SIGALRM && g_alarm_set && g_stop_signal != 0) end_now(g_stop_signal);
    if (g_stop_signal != 0) end_now(g_stop_signal);  // asked twice
    g_stop_signal = sig;
    g_alarm_set = true;
    alarm(STOP_GRACE_SECONDS);
    if (g_wake) g_wake();
}

void on_write_signal(int sig, siginfo_t* info, void*) {
    if (from_own_write(sig, info)) return;
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void catch_stop_signals(void (*wake)(), void (*restore)()) {
    g_wake = wake;
    g_restore = restore;
    g_count = 0;
    for (int sig : FIXED_SIGNALS) g_caught[g_count++] = sig;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && g_count < MOST_SIGNALS; ++sig) g_caught[g_count++] = sig;
    struct sigaction sa {};
    sa.sa_sigaction = on_stop;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < g_count; ++i) sigaction(g_caught[i], &sa, &g_old[i]);
}

void release_stop_signals() {
    if (g_alarm_set) alarm(0);
    g_alarm_set = false;
    for (int i = 0; i < g_count; ++i) sigaction(g_caught[i], &g_old[i], nullptr);
    g_count = 0;
    g_stop_signal = 0;
    g_wake = nullptr;
    g_restore = nullptr;
}

void own_writes_fail_instead_of_ending() {
    struct sigaction sa {};
    sa.sa_sigaction = on_write_signal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace host
