/*
 * Drives a private tmux server by running the tmux program once for each step. The steps go
 * through tmux(), which names the same socket each time, so they reach the same server; start has
 * to come before the calls that aim at its session, main. The game's process id travels through a
 * file: the script from game_command writes it, and game_pid and signal_game read it back.
 */
#include "support/tmux_session.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>

#include "support/process.h"

tmux_session::tmux_session() : dir_(temp_dir()) {
    unsetenv("TMUX");  // a server of our own, even when the tests run in tmux
    // The process id keeps test programs running side by side apart, and the counter does so for
    // sessions within one program.
    static std::atomic<int> count{0};
    socket_ = "kavotia-test-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

tmux_session::~tmux_session() {
    tmux({"kill-server"});
    // The server's socket stays behind in tmux's folder unless removed.
    const char* tmpdir = std::getenv("TMUX_TMPDIR");
    // For user id 1000 and no TMUX_TMPDIR this is /tmp/tmux-1000; an empty variable counts as
    // unset.
    const std::string socket_dir =
        std::string(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp") + "/tmux-" + std::to_string(getuid());
    unlink((socket_dir + "/" + socket_).c_str());
}

game_result tmux_session::tmux(const std::vector<std::string>& args) const {
    // The empty configuration file keeps the user's own tmux settings out of the tests, and -u has
    // tmux treat the terminal as UTF-8.
    std::vector<std::string> argv{find_program("tmux"), "-u", "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir_);
}

void tmux_session::start(const std::string& command, int cols, int rows) {
    game_result r =
        tmux({"new-session", "-d", "-s", "main", "-x", std::to_string(cols), "-y", std::to_string(rows), command});
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_EQ(r.status, 0) << r.err;
}

std::string tmux_session::capture() const { return tmux({"capture-pane", "-p", "-t", "main"}).out; }

std::string tmux_session::format(const std::string& f) const {
    std::string out = tmux({"display-message", "-p", "-t", "main", f}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void tmux_session::send(const std::string& tmux_key) const { tmux({"send-keys", "-t", "main", tmux_key}); }

// With -l the text is taken literally: "Enter" types five letters, where send would press the key.
void tmux_session::type(const std::string& text) const { tmux({"send-keys", "-t", "main", "-l", text}); }

void tmux_session::resize(int cols, int rows) const {
    tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void tmux_session::send_script(const std::string& script) const {
    // clang-format off
    static const std::vector<std::pair<std::string, std::string>> names{
        {"Enter", "Enter"}, {"C-Enter", "C-j"}, {"Esc", "Escape"}, {"BS", "BSpace"},
        {"Tab", "Tab"},     {"Space", "Space"}, {"Up", "Up"},      {"Down", "Down"},
        {"Left", "Left"},   {"Right", "Right"}, {"Home", "Home"},  {"End", "End"},
        {"PgUp", "PPage"},  {"PgDn", "NPage"},  {"Ins", "IC"},     {"Del", "DC"},
        {"F1", "F1"},       {"F10", "F10"},     {"lt", "<"}};
    // clang-format on
    for (size_t i = 0; i < script.size(); ++i) {
        // Outside angle brackets each character is a key: "<Down>y" sends Down and then types y. A
        // literal < has to be written <lt>.
        if (script[i] != '<') {
            type(std::string(1, script[i]));
            continue;
        }
        size_t end = script.find('>', i);
        std::string name = script.substr(i + 1, end - i - 1);
        bool found = false;
        for (const auto& [n, key] : names)
            if (n == name) {
                if (n == "lt")
                    type("<");
                else
                    send(key);
                found = true;
            }
        if (!found) ADD_FAILURE() << "no tmux key for <" << name << ">";
        i = end;
    }
}

std::string tmux_session::game_command(const std::vector<std::string>& args) const {
    std::string game_dir = data_dir();
    // The shell writes its own process id and then execs env, which execs the game. The id stays
    // the same throughout, so the file names the game; without exec it would name the shell.
    std::string script = "#!/bin/sh\ncd " + shell_quoted(game_dir) + " || exit 99\necho $$ > " +
                         shell_quoted(dir_ + "/pid") + "\nexec env LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
                         shell_quoted(KAVOTIA_BIN) + " --display=terminal";
    for (const std::string& a : args) script += " " + shell_quoted(a);
    script += "\n";
    write_file(dir_ + "/game.sh", script);
    return "sh " + shell_quoted(dir_ + "/game.sh");
}

bool tmux_session::wait_for_game() const {
    return wait_for([&] {
        // Both signs are needed, as the alternate screen can be on before anything is drawn in it.
        if (format("#{alternate_on}") != "1") return false;
        return capture().find_first_not_of(" \n") != std::string::npos;
    });
}

bool tmux_session::wait_for_input_read() const {
    // A command after the keys: by the time tmux answers it, it has written
    // the keys into the pane's terminal.
    const std::string tty = format("#{pane_tty}");
    // O_NOCTTY keeps the pane's terminal from becoming the test's controlling terminal.
    const int fd = ::open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = wait_for([&] {
        // FIONREAD counts the waiting bytes without taking them, so the game still gets its keys.
        int queued = 0;
        return ioctl(fd, FIONREAD, &queued) == 0 && queued == 0;
    });
    ::close(fd);
    return read;
}

pid_t tmux_session::game_pid() const {
    std::string text = read_file(dir_ + "/pid");
    // 0 until the script has written the file, which signal_game takes as not known.
    return text.empty() ? 0 : static_cast<pid_t>(std::stol(text));
}

bool tmux_session::signal_game(int sig) const {
    const pid_t pid = game_pid();
    return pid > 0 && ::kill(pid, sig) == 0;
}
