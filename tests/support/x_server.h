// An X server of the test's own (Xvfb) with nothing on it, on a display
// number it picks itself; DISPLAY names it while it lives.
#pragma once

#include <sys/types.h>

#include <string>

class x_server {
public:
    explicit x_server(int w = 1024, int h = 768);
    ~x_server();
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;
    // ":N", or "" when the server did not start.
    const std::string& display() const { return display_; }
    // Ends the server at once (SIGKILL), as a crash of it would.
    void kill_now();

private:
    pid_t pid_ = -1;
    std::string display_;
};
