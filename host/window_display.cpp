/*
 * Turns a DISPLAY value into addresses and finds out whether anything at them replies. x_addresses
 * only parses text; probe_x_addresses walks such a list in order, and try_address builds the
 * socket address for each entry and leaves the connection to try_socket. One deadline, fixed when
 * the probe starts, is handed down to the socket waits, so a later address gets only the time that
 * earlier ones left. The outcomes of the tries are folded into one x_answer.
 */
#include "host/window_display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace host {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr int X_TCP_PORT = 6000;  // display N listens on 6000 + N

// Five digits at most, and not none, so that std::stoi in x_addresses can neither overflow nor
// throw: 99999 is the largest number let through.
bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Stops at 0, because poll takes a negative timeout as a wait without end.
int ms_left(clock_type::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to be ready for events; false at the deadline.
bool ready(int fd, short events, clock_type::time_point deadline) {
    // A signal ends poll early with EINTR; the timeout is then worked out afresh, so interruptions
    // don't lengthen the wait.
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, ms_left(deadline));
        // Errors and hang-ups count as ready too: poll reports them unasked.
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;  // let the next step find the error
    }
}

enum class attempt { answered, refused, timed_out };

// One connection: made, the first request sent, the first byte of any
// reply (or the server's end of it) awaited.
attempt try_socket(int family, const sockaddr* addr, socklen_t len, clock_type::time_point deadline) {
    // Non-blocking, so that connect returns at once and the waiting is done in ready, under the
    // deadline.
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return attempt::refused;
    attempt result = attempt::refused;
    if (connect(fd, addr, len) != 0 && errno != EINPROGRESS) {
        // A local socket whose queue is full takes no one: as silent.
        if (errno == EAGAIN) result = attempt::timed_out;
        // Only after errno has been read, since close may change it.
        close(fd);
        return result;
    }
    // A socket turns writable when connecting ends, well or badly; SO_ERROR tells which.
    int error = 0;
    socklen_t error_len = sizeof error;
    if (!ready(fd, POLLOUT, deadline)) {
        result = attempt::timed_out;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_len) == 0 && error == 0) {
        // Byte order 'l', protocol 11.0, no authorization.
        static const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE that would end
        // the process.
        if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof setup))
            result = ready(fd, POLLIN, deadline) ? attempt::answered : attempt::timed_out;
    }
    close(fd);
    return result;
}

attempt try_address(const x_address& a, clock_type::time_point deadline) {
    if (a.local) {
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        if (a.path.empty() || a.path.size() >= sizeof un.sun_path) return attempt::refused;
        std::memcpy(un.sun_path, a.path.data(), a.path.size());
        if (a.path[0] == '@') un.sun_path[0] = '\0';
        // An abstract name is delimited by its length alone, so no closing NUL is counted:
        // "@/tmp/.X11-unix/X0" counts 18 bytes, and the 17-character file path counts 18 with its
        // NUL.
        const auto len =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + a.path.size() + (a.path[0] == '@' ? 0 : 1));
        return try_socket(AF_UNIX, reinterpret_cast<const sockaddr*>(&un), len, deadline);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (getaddrinfo(a.host.c_str(), std::to_string(a.port).c_str(), &hints, &found) != 0) return attempt::refused;
    attempt best = attempt::refused;
    for (addrinfo* ai = found; ai != nullptr && best != attempt::answered; ai = ai->ai_next) {
        const attempt r = try_socket(ai->ai_family, ai->ai_addr, ai->ai_addrlen, deadline);
        // A refusal never overwrites an earlier timeout, so one silent address among refusing ones
        // still shows.
        if (r != attempt::refused) best = r;
    }
    freeaddrinfo(found);
    return best;
}

}  // namespace

// For example ":0" gives the abstract socket, the file socket and localhost port 6000, while
// "localhost:10.0" gives only localhost port 6010.
std::vector<x_address> x_addresses(const std::string& display) {
    std::string rest = display;
    std::string protocol;
    if (!rest.empty() && rest[0] == '/') return {};  // a socket's full path
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    // The last colon, as an IPv6 host has its own: "[::1]:0" splits into "[::1]" and "0", and the
    // brackets come off below.
    const size_t colon = rest.rfind(':');
    if (colon == std::string::npos) return {};
    if (colon > 0 && rest[colon - 1] == ':') return {};  // DECnet's "node::number"
    std::string host = rest.substr(0, colon);
    std::string number = rest.substr(colon + 1);
    const size_t dot = number.find('.');
    if (dot != std::string::npos) {
        if (!all_digits(number.substr(dot + 1))) return {};
        number.resize(dot);
    }
    if (!all_digits(number)) return {};
    const int n = std::stoi(number);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    const bool tcp = protocol == "tcp" || protocol == "inet" || protocol == "inet6";
    if (!protocol.empty() && !tcp && protocol != "unix") return {};
    std::vector<x_address> out;
    if (!tcp && (host.empty() || host == "unix" || protocol == "unix")) {
        const std::string path = "/tmp/.X11-unix/X" + number;
        out.push_back({true, "@" + path, "", 0});
        out.push_back({true, path, "", 0});
        // With no host named, Xlib falls back on TCP to this machine.
        if (protocol.empty() && host.empty() && n + X_TCP_PORT <= 65535)
            out.push_back({false, "", "localhost", X_TCP_PORT + n});
        return out;
    }
    if (host.empty() || host == "unix" || n + X_TCP_PORT > 65535) return {};
    out.push_back({false, "", host, X_TCP_PORT + n});
    return out;
}

x_answer probe_x_addresses(const std::vector<x_address>& addresses, int limit_ms) {
    const auto deadline = clock_type::now() + std::chrono::milliseconds(limit_ms);
    bool timed_out = false;
    for (const x_address& a : addresses) {
        const attempt r = try_address(a, deadline);
        if (r == attempt::answered) return x_answer::answers;
        if (r == attempt::timed_out) timed_out = true;
        // An empty list, or refusals alone, ends as absent.
        if (ms_left(deadline) == 0) break;
    }
    return timed_out ? x_answer::silent : x_answer::absent;
}

}  // namespace host
