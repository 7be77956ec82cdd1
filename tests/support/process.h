// Programs started from the tests: one child process at a time, with its
// standard input from /dev/null and its output into files, never left
// running when the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class child {
public:
    child() = default;
    child(const child&) = delete;
    child& operator=(const child&) = delete;
    ~child() { stop(); }

    // Starts argv[0] (looked up on PATH when it has no slash) in dir (""
    // for the test's own), its output into the files out and err. Returns
    // false when it could not be started.
    bool start(const std::vector<std::string>& argv, const std::string& dir, const std::string& out,
               const std::string& err);
    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the end: the exit status (128 + the signal when killed), or
    // -1 when it was still running after limit.
    int wait(std::chrono::milliseconds limit);
    // Sends it sig while it has not been seen to end; false when it has
    // (a pid of -1 or 0 would signal every process, or the test's own).
    bool signal(int sig);
    // Kills it (SIGKILL) if it still runs.
    void stop();

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// The first program of that name on PATH, else /usr/bin/name.
std::string find_program(const std::string& name);

// Checks the condition every 20 ms until it holds (true) or limit has passed
// (false).
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

// A port of the loopback address that no one listens on now: the kernel's
// choice for a socket bound to port 0, closed again for a program to bind
// right after (0 when none could be had).
int free_port();

// s in single quotes for sh.
std::string shell_quoted(const std::string& s);
