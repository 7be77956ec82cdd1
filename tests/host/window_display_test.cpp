// The window asks the X server that DISPLAY names whether it answers
// before SDL opens it: where DISPLAY leads, and what a silent, an absent
// and a live server each look like within the time allowed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "host/window_display.h"
#include "support/game_run.h"
#include "support/silent_x_display.h"

namespace {

using host::x_address;
using host::x_answer;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Each DISPLAY string must give its whole list of addresses in order, since comparing vectors
// compares element by element. The display number is added to 6000 for the TCP port and the screen
// after the dot is dropped: ":7.1" gives two local sockets ending in X7, then localhost at port
// 6007. With "unix" in front there is no TCP entry, and with a host there is no local one.
TEST(WindowDisplay, DisplayNamesLeadWhereXlibGoes) {
    // The fields in order: whether the address is a local socket, the socket's path, the host, the
    // port. The "@" stands where an abstract socket's name has its leading zero byte.
    const x_address abstract0{true, "@/tmp/.X11-unix/X0", "", 0}, path0{true, "/tmp/.X11-unix/X0", "", 0};
    const x_address abstract7{true, "@/tmp/.X11-unix/X7", "", 0}, path7{true, "/tmp/.X11-unix/X7", "", 0};
    const struct {
        const char* display;
        std::vector<x_address> where;
    } cases[] = {
        {":0", {abstract0, path0, {false, "", "localhost", 6000}}},
        {":7.1", {abstract7, path7, {false, "", "localhost", 6007}}},
        {"unix:7", {abstract7, path7}},
        {"unix/:7", {abstract7, path7}},
        {"localhost:10.0", {{false, "", "localhost", 6010}}},
        {"tcp/127.0.0.1:5", {{false, "", "127.0.0.1", 6005}}},
        {"[::1]:2", {{false, "", "::1", 6002}}},
        {"example.org:0", {{false, "", "example.org", 6000}}},
        // Not read here: SDL and Xlib make of them what they do.
        {"", {}},
        {"0", {}},
        {":", {}},
        {":x", {}},
        {":0.x", {}},
        {"node::0", {}},
        {"/tmp/launch-abc/org.x:0", {}},
        {"decnet/node:0", {}},
        {"host:99999", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(host::x_addresses(c.display), c.where);
    }
}

// A server of the test's own on a listening socket: it reads the first
// request and replies with one byte, or closes at once.
class answering_server {
public:
    // Takes over the listening descriptor, which the destructor closes. The thread keeps a pointer
    // to this object, so the object must stay at one address while the thread runs.
    answering_server(int fd, bool replies) : fd_(fd) {
        thread_ = std::thread([this, replies] {
            pollfd p{fd_, POLLIN, 0};
            // Without a bound here, a probe that never connects would leave finish() joining
            // forever.
            if (poll(&p, 1, 5000) <= 0) return;
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            if (replies) {
                unsigned char request[12] = {};
                size_t got = 0;
                // A stream may deliver the 12 bytes in pieces, so reading goes on until all are
                // there. A peer that closes early ends the loop with got below 12, and the check
                // below then fails.
                while (got < sizeof request) {
                    const ssize_t n = read(c, request + got, sizeof request - got);
                    if (n <= 0) break;
                    got += static_cast<size_t>(n);
                }
                // The X setup request starts with its byte order, 'l' for low byte first. Bytes 2
                // and 3 are the major protocol version, so 11 is stored as 11, 0.
                first_request_ok_ = got == 12 && request[0] == 'l' && request[2] == 11 && request[3] == 0;
                const unsigned char failed = 0;  // "Failed": a server that is alive
                (void)!write(c, &failed, 1);
            }
            close(c);
        });
    }
    // The thread is joined before the descriptor is closed, because it may still be polling or
    // accepting on it.
    ~answering_server() {
        finish();
        close(fd_);
    }
    // Whether the request read was the X connection's first one.
    bool first_request_ok() {
        // The join also makes the thread's write to the flag visible here, so the flag needs no
        // lock.
        finish();
        return first_request_ok_;
    }

private:
    void finish() {
        // Both first_request_ok() and the destructor come here, and joining a thread twice is an
        // error.
        if (thread_.joinable()) thread_.join();
    }
    int fd_;
    bool first_request_ok_ = false;
    std::thread thread_;
};

// A listening TCP socket on 127.0.0.1 and its port.
int tcp_listener(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed port asks the kernel to choose a free one, which getsockname reads back below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) return -1;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

int unix_listener(const std::string& path) {
    // Nothing has to call accept for a client to connect: the kernel completes connections into
    // the listen queue. That makes a bare listener a silent server.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::strncpy(un.sun_path, path.c_str(), sizeof un.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) != 0 || listen(fd, 4) != 0) return -1;
    return fd;
}

TEST(WindowDisplay, ASilentServerIsToldFromAnAbsentAndALiveOneInTime) {
    constexpr int LIMIT = 400;
    const temp_folder folder;
    const std::string silent_path = folder.path() + "/silent";
    const int silent_unix = unix_listener(silent_path);
    ASSERT_GE(silent_unix, 0);
    const silent_x_display silent_tcp;
    ASSERT_FALSE(silent_tcp.display().empty());
    int closed_port = 0;
    // The port was free a moment ago and its listener is gone, so a connection there is refused at
    // once.
    close(tcp_listener(closed_port));  // a port nobody listens on
    const x_address nothing_tcp{false, "", "127.0.0.1", closed_port};
    const x_address nothing_unix{true, folder.path() + "/none", "", 0};
    const x_address silent_at_tcp{false, "", "127.0.0.1", silent_tcp.port()};
    const x_address silent_at_unix{true, silent_path, "", 0};

    // clang-format off
    const struct {
        const char* what;
        // A function, because the live server's port is known only once the loop below has opened
        // its listener.
        std::function<std::vector<x_address>(int live_port)> where;
        bool live, replies;  // a server of the test's own at live_port
        x_answer answer;
        bool waits;  // the answer takes the whole time allowed
    } cases[] = {
        {"a port that takes the connection and never replies", [&](int) { return std::vector{silent_at_tcp}; },
         false, false, x_answer::silent, true},
        {"a local socket never accepted", [&](int) { return std::vector{silent_at_unix}; }, false, false,
         x_answer::silent, true},
        {"no one on the port", [&](int) { return std::vector{nothing_tcp}; }, false, false, x_answer::absent, false},
        {"no local socket", [&](int) { return std::vector{nothing_unix}; }, false, false, x_answer::absent, false},
        {"a server that replies", [&](int p) { return std::vector{x_address{false, "", "127.0.0.1", p}}; }, true,
         true, x_answer::answers, false},
        {"a server that hangs up", [&](int p) { return std::vector{x_address{false, "", "127.0.0.1", p}}; }, true,
         false, x_answer::answers, false},
        {"nothing first, then a silent server",
         [&](int) { return std::vector{nothing_unix, nothing_tcp, silent_at_tcp}; }, false, false, x_answer::silent,
         true},
        {"a live server before a silent one",
         [&](int p) { return std::vector{nothing_unix, x_address{false, "", "127.0.0.1", p}, silent_at_tcp}; }, true,
         true, x_answer::answers, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        std::unique_ptr<answering_server> server;
        // The socket already listens before the thread starts, so a probe that connects first
        // simply waits in the queue.
        if (c.live) server = std::make_unique<answering_server>(tcp_listener(port), c.replies);
        const auto started = steady_clock::now();
        EXPECT_EQ(host::probe_x_addresses(c.where(port), LIMIT), c.answer);
        const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started).count();
        if (c.waits) {
            // With LIMIT at 400, a silent server must take from 395 to 699 ms. The 5 ms of slack
            // covers the cast, which cuts off fractions, and small timer differences.
            EXPECT_GE(took, LIMIT - 5);
            EXPECT_LT(took, LIMIT + 300);
        } else {
            // Absent and answering servers must be told within 200 ms, well short of the limit.
            EXPECT_LT(took, LIMIT / 2);
        }
        // The server that hangs up reads no request, so its flag stays false and is not checked.
        if (server && c.replies) {
            EXPECT_TRUE(server->first_request_ok());
        }
    }
    // Kept open through all the cases: once closed, its path would refuse connections and look
    // absent instead of silent.
    close(silent_unix);
}

}  // namespace
