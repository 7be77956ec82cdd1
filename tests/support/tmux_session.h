// A tmux server of the test's own (a private socket) holding one session,
// for playing the game in a terminal pane as a person would: keys typed,
// the pane read back with capture-pane, the pane resized.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/game_run.h"

class tmux_session {
public:
    tmux_session();
    ~tmux_session();
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    // The session's own folder.
    const std::string& dir() const { return dir_; }

    // Runs tmux on the session's server.
    game_result tmux(const std::vector<std::string>& args) const;

    // The session runs `command` (through sh) in a pane of cols x rows.
    void start(const std::string& command, int cols = 80, int rows = 25);

    std::string capture() const;
    // A tmux format (#{cursor_flag}, #{pane_tty}, ...) of the pane.
    std::string format(const std::string& f) const;
    void send(const std::string& tmux_key) const;
    void type(const std::string& text) const;
    void resize(int cols, int rows) const;

    // Sends the keys of a key script one by one, as a person types them.
    void send_script(const std::string& script) const;

    // A script in the session's folder that starts the game on the
    // terminal in a folder with its data, noting its process id.
    std::string game_command(const std::vector<std::string>& args) const;

    // The game has the terminal (its modes set, its screen drawn): keys
    // typed before that would meet the shell's line editing instead.
    bool wait_for_game() const;

    // Every key sent so far has been read from the pane's terminal by
    // the program in it (none waits in its input queue).
    bool wait_for_input_read() const;

    pid_t game_pid() const;
    // Sends the game sig; false while its pid is not known (0 would signal
    // the test's own process group).
    bool signal_game(int sig) const;

private:
    std::string dir_;
    std::string socket_;
};
