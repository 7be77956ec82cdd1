// The terminal's wait.
#include "host/terminal_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <ctime>

#include "host/host.h"
#include "host/terminal_signals.h"
#include "pc/clock.h"

namespace host {

// Puts a terminal's input into key-at-a-time modes, drains the bytes waiting there into keys, and
// blocks between two such reads. A sleep loops over the two halves: read_input takes what is there
// without blocking, then wait_once blocks until input, a wake, a signal or the next due time. The
// caller owns what lasts between the rounds: the decoder, the time an Esc was held back, and the
// input_end, which once set stops further reading and picks the status in end_of_keys.
void game_input_modes(termios& modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
}

void stop_until_continued() {
    struct sigaction stop {
    }, ours{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    // A caught SIGTSTP does not stop a process, so the default action stands in for the raise and
    // the handler kept in ours returns afterwards.
    sigaction(SIGTSTP, &stop, &ours);
    raise(SIGTSTP);  // stopped here until the shell continues the game
    sigaction(SIGTSTP, &ours, nullptr);
    g_active = 1;
    g_continued = 0;
}

input_end input_at_start() {
    struct stat st {};
    const int mode = fcntl(STDIN_FILENO, F_GETFL);
    if (mode < 0) return {input_end::unreadable, errno};
    if ((mode & O_ACCMODE) == O_WRONLY) return {input_end::unreadable, EBADF};
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISDIR(st.st_mode)) return {input_end::unreadable, EISDIR};
    return {};
}

int end_of_keys(const input_end& end, std::string& line) {
    line.clear();
    if (end.how == input_end::hung_up) return 128 + SIGHUP;
    if (end.how == input_end::unreadable)
        line = std::string("kavotia: standard input cannot be read (") + std::strerror(end.error) + "): no more keys\n";
    else
        line = "kavotia: no more keys\n";
    return 3;
}

void read_input(key_decoder& decoder, std::deque<uint16_t>& keys, int64_t now_ns, int64_t& escape_since_ns,
                input_end& end) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    auto gone = [&](int error) {
        // On a terminal the other end is gone once it hangs up.
        if (isatty(STDIN_FILENO) && (error == 0 || error == EIO))
            end.how = input_end::hung_up;
        else if (error != 0)
            end = {input_end::unreadable, error};
        else
            end.how = input_end::ended;
    };
    while (!end.gone() && poll(&in, 1, 0) > 0) {
        // A poll error counts as EIO, which on a terminal means a hang-up; a closed descriptor
        // gives EBADF, so unreadable.
        if (in.revents & (POLLERR | POLLNVAL)) {
            gone(in.revents & POLLNVAL ? EBADF : EIO);
            break;
        }
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            gone(errno);
            break;
        }
        if (n == 0) {
            // Readable but empty: on a terminal, gone once it hangs up; any
            // other input has ended.
            if ((in.revents & POLLHUP) || !isatty(STDIN_FILENO)) gone(0);
            break;
        }
        const bool was_pending = decoder.escape_pending();
        decoder.feed(bytes, static_cast<size_t>(n), keys);
        // Noted only when the Esc is newly held back, so that later reads do not put off its 25
        // ms.
        if (decoder.escape_pending() && !was_pending) escape_since_ns = now_ns;
    }
    if (decoder.escape_pending() && (end.gone() || now_ns - escape_since_ns >= ESCAPE_WAIT_NS)) decoder.flush(keys);
}

bool wait_once(uint32_t until, int64_t now_ns, bool escape_pending, int64_t escape_since_ns, int input_fd,
               int wake_fd) {
    int64_t wake_ns = -1;  // none: until a key or a signal
    if (until != FOREVER) {
        const uint64_t ticks = ticks_in_ns(now_ns);
        // The signed difference survives the wrap of the 32-bit tick: until 5 at low bits
        // 0xFFFFFFFE leaves 7, which is then added to the full 64-bit count.
        const int32_t left = static_cast<int32_t>(until - static_cast<uint32_t>(ticks));
        if (left <= 0) return false;
        wake_ns = ns_of_tick(ticks + static_cast<uint64_t>(left));
    }
    if (escape_pending) {
        const int64_t esc_ns = escape_since_ns + ESCAPE_WAIT_NS;
        if (wake_ns < 0 || esc_ns < wake_ns) wake_ns = esc_ns;
    }
    // poll skips a negative descriptor, so an ended input passed as -1 cannot end each wait at
    // once.
    pollfd fds[2] = {{input_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    timespec timeout{};
    timespec* wait = nullptr;
    if (wake_ns >= 0) {
        const int64_t span = std::max<int64_t>(0, wake_ns - now_ns);
        timeout.tv_sec = static_cast<time_t>(span / 1000000000);
        timeout.tv_nsec = static_cast<long>(span % 1000000000);
        wait = &timeout;
    }
    // The result is not needed: whatever ended the wait, the caller looks at keys, flags and time
    // again.
    ppoll(fds, 2, wait, nullptr);
    return true;
}

}  // namespace host
