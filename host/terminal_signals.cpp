// The terminal given back from a signal handler, and the handlers: what
// may run at any moment, so everything here is async-signal-safe.
#include "host/terminal_signals.h"

#include "host/stop_signals.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace host {

volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_suspend = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_fd = -1;

namespace {

termios g_shell_modes;
bool g_have_shell_modes = false;
// What gives the screen back without curses: leave the alternate screen,
// plain attributes, the cursor shown and in its usual shape.
char g_restore[512];
size_t g_restore_length = 0;

constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS};
struct sigaction g_old_crash[std::size(CRASH_SIGNALS)];
// The handlers in place before the terminal was taken, given back after.
// The signals that end the process are the stop signals' (stop_signals.h).
constexpr int OTHER_SIGNALS[] = {SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction g_old_other[std::size(OTHER_SIGNALS)];

}  // namespace

void restore_terminal_now() {
    if (!g_active) return;
    g_active = 0;
    if (g_restore_length > 0) {
        ssize_t ignored = write(STDOUT_FILENO, g_restore, g_restore_length);
        (void)ignored;
    }
    if (g_have_shell_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes);
}

namespace {

void wake_sleeper() {
    const int saved = errno;
    if (g_wake_fd >= 0) {
        ssize_t ignored = write(g_wake_fd, "", 1);
        (void)ignored;
    }
    errno = saved;
}

void on_resize(int) {
    g_resized = 1;
    wake_sleeper();
}

void on_suspend(int) {
    g_suspend = 1;
    wake_sleeper();
}

void on_continue(int) {
    g_continued = 1;
    wake_sleeper();
}

void on_crash(int sig, siginfo_t* info, void*) {
    restore_terminal_now();
    size_t i = 0;
    while (i < std::size(CRASH_SIGNALS) && CRASH_SIGNALS[i] != sig) ++i;
    if (info != nullptr && info->si_code > 0 && sig != SIGABRT && i < std::size(CRASH_SIGNALS)) {
        // A real fault: returning runs the faulting instruction again, now
        // under whatever handled it before (the default, or a sanitizer).
        sigaction(sig, &g_old_crash[i], nullptr);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void restore_at_exit() { restore_terminal_now(); }

void (*handler_for(int sig))(int) {
    switch (sig) {
        case SIGWINCH: return on_resize;
        case SIGTSTP: return on_suspend;
        default: return on_continue;
    }
}

}  // namespace

void install_signal_handlers(int wake_fd) {
    g_wake_fd = wake_fd;
    g_have_shell_modes = tcgetattr(STDIN_FILENO, &g_shell_modes) == 0;
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
        std::atexit(restore_at_exit);
        at_exit_registered = true;
    }
    catch_stop_signals(wake_sleeper, restore_terminal_now);
    for (size_t i = 0; i < std::size(OTHER_SIGNALS); ++i) {
        struct sigaction sa {};
        sa.sa_handler = handler_for(OTHER_SIGNALS[i]);
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(OTHER_SIGNALS[i], &sa, &g_old_other[i]);
    }
    struct sigaction crash {};
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&crash.sa_mask);
    for (size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) sigaction(CRASH_SIGNALS[i], &crash, &g_old_crash[i]);
}

void uninstall_signal_handlers() {
    release_stop_signals();
    for (size_t i = 0; i < std::size(OTHER_SIGNALS); ++i) sigaction(OTHER_SIGNALS[i], &g_old_other[i], nullptr);
    for (size_t i = 0; i < std::size(CRASH_SIGNALS); ++i) sigaction(CRASH_SIGNALS[i], &g_old_crash[i], nullptr);
    g_resized = 0;
    g_suspend = 0;
    g_continued = 0;
    if (g_wake_fd >= 0) close(g_wake_fd);
    g_wake_fd = -1;
}

void set_restore_sequence(const std::string& bytes) {
    g_restore_length = std::min(bytes.size(), sizeof g_restore);
    std::memcpy(g_restore, bytes.data(), g_restore_length);
}

void wake_the_wait() { wake_sleeper(); }

}  // namespace host
