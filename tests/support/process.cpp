/*
 * Runs one child process at a time through fork and exec, and gives the tests small helpers to
 * poll a condition, find a program, quote for sh and pick a port. The child's pid and last status
 * are the shared state: start sets the pid, running reaps the child and records its status, and
 * wait is a loop around running. A pid of -1 means there is nothing to reap or signal.
 */
#include "support/process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool child::start(const std::vector<std::string>& argv, const std::string& dir, const std::string& out,
                  const std::string& err) {
    // The object holds one pid, so an earlier child is killed and reaped before that pid is
    // overwritten.
    stop();
    status_ = -1;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // This is the child now, and it must leave by exec or _exit; returning would run the tests
        // a second time. 126 says the folder could not be entered, 127 that exec failed.
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return true;
}

bool child::running() {
    if (pid_ <= 0) return false;
    int ws = 0;
    if (waitpid(pid_, &ws, WNOHANG) != pid_) return true;
    // A child ended by SIGKILL (9) gives 128 + 9 = 137. The pid is dropped once reaped, as the
    // system may give that number to another process.
    status_ = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    pid_ = -1;
    return false;
}

int child::wait(milliseconds limit) {
    const auto end = steady_clock::now() + limit;
    while (running()) {
        if (steady_clock::now() > end) return -1;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return status_;
}

bool child::signal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }

void child::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "/usr/bin/" + name;
}

bool wait_for(const std::function<bool()>& condition, milliseconds limit) {
    const auto deadline = steady_clock::now() + limit;
    for (;;) {
        // Tried before the clock is looked at, so even a limit of 0 checks once.
        if (condition()) return true;
        if (steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // A quote cannot stand inside single quotes: it closes them, adds an escaped one and opens
        // them again, so it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}
