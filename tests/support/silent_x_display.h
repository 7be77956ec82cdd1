// An X display that never answers: a TCP port of this machine that takes
// connections into its queue and never reads them, as a hung server or a
// dead tunnel would.
#pragma once

#include <string>

class silent_x_display {
public:
    // Listens on 127.0.0.1, port 6000 + N, for the first free N from 50.
    silent_x_display();
    ~silent_x_display();
    silent_x_display(const silent_x_display&) = delete;
    silent_x_display& operator=(const silent_x_display&) = delete;
    // "127.0.0.1:N", or "" when no port could be had.
    const std::string& display() const { return display_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::string display_;
};
