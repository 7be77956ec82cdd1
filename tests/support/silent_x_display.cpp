/*
 * Holds a listening loopback socket on an X display's port and never accepts, so the kernel
 * completes connections but no X reply follows.
 */
#include "support/silent_x_display.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

silent_x_display::silent_x_display() {
    for (int n = 50; n < 400 && fd_ < 0; ++n) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(6000 + n));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A port already in use fails here, and the next number is tried: display 50 is port 6050,
        // then 6051.
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 16) == 0) {
            fd_ = fd;
            port_ = 6000 + n;
            display_ = "127.0.0.1:" + std::to_string(n);
        } else {
            close(fd);
        }
    }
}

silent_x_display::~silent_x_display() {
    if (fd_ >= 0) close(fd_);
}
