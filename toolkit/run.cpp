// The run around the game: the host chosen from the options, the type-ahead,
// the screen log, the screenshot, the recording, and every way out.
#include "toolkit/run.h"

#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/font.h"
#include "host/headless.h"
#include "host/key_script.h"
#include "host/options.h"
#include "host/png.h"
#include "host/terminal.h"
#include "host/window.h"
#include "toolkit/display.h"
#include "toolkit/machine.h"
#include "toolkit/screen.h"

namespace {

using file_ptr = std::unique_ptr<FILE, decltype(&std::fclose)>;

// State of one run, shared by the functions below: run_start replaces it and fills opts, run_game
// opens the files and the host and queues the keys from the options, and run_finish writes the
// outputs and drops the host. The keys taken and the seed are gathered during play for
// write_recording.
struct Run {
    host::options opts;
    std::unique_ptr<host::Host> host;
    std::deque<uint16_t> queue;
    file_ptr screen_log{nullptr, &std::fclose};
    file_ptr record{nullptr, &std::fclose};
    int screens = 0;
    std::vector<uint16_t> taken;
    uint32_t seed = 0;
};

Run run;

void write_screen_log() {
    FILE* f = run.screen_log.get();
    if (f == nullptr) return;
    std::string text = "--- screen " + std::to_string(++run.screens) + " ---\n";
    const int last_row = scr_last_row();
    for (int row = 0; row <= last_row; ++row) {
        std::string line;
        size_t kept = 0;  // the length without the trailing blanks
        for (int col = 0; col < 80; ++col) {
            uint8_t cell[8];
            cell_rows(display.image, col, row, cell);
            int code = match_glyph(cell);
            if (code < 0)
                line += '#';
            else if (code < 128)
                line += static_cast<char>(code);
            else
                append_utf8(cp437_to_unicode(static_cast<uint8_t>(code)), line);
            // Counted in bytes, not columns, since a character above 127 may take several in
            // UTF-8. A row of A, a blank, B and 77 blanks keeps 3; a row of blanks keeps 0.
            if (code != ' ') kept = line.size();
        }
        line.resize(kept);
        text += line;
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), f);
}

void write_recording() {
    FILE* f = run.record.get();
    if (f == nullptr) return;
    std::fprintf(f, "seed=%u\n", run.seed);
    std::string line;
    for (uint16_t key : run.taken) {
        std::string k = host::format_key(key);
        // Keys are wrapped whole, so none is split between lines: with 74 characters held, a key
        // of 2 still fits at 76, while a key of 3 starts a new line.
        if (line.size() + k.size() > 76) {
            std::fprintf(f, "%s\n", line.c_str());
            line.clear();
        }
        line += k;
    }
    if (!line.empty()) std::fprintf(f, "%s\n", line.c_str());
    run.record.reset();
}

// Whether a file can be written (made, or overwritten) at path.
bool can_write(const std::string& path) {
    // An existing path is judged by its own write permission, a new one by that of its folder. On
    // failure errno is left from access for the message in run_start.
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    size_t slash = path.rfind('/');
    // out.txt gives the current folder, /out.txt gives / and logs/out.txt gives logs; without the
    // middle case the root folder would come out as an empty string.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK) == 0;
}

std::unique_ptr<host::Host> open_host(std::string& error) {
    const std::string& d = run.opts.display;
    if (d == "none") return host::open_headless_host();
    if (d == "window") return host::open_window_host(run.opts, error);
    if (d == "terminal") return host::open_terminal_host(run.opts, error);
    // The default: a window where there is a desktop, else the terminal
    // when standard input and output are one, else nothing to show.
    std::string why;
    // A failure to open here only moves on to the next choice, so its text goes to why and not to
    // the caller's error.
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)
        if (auto h = host::open_window_host(run.opts, why)) return h;
    if (isatty(0) && isatty(1))
        if (auto h = host::open_terminal_host(run.opts, why)) return h;
    return host::open_headless_host();
}

}  // namespace

host::Host& machine() {
    // A call before run_game has opened a host, or after run_finish has dropped it, gets a
    // headless one.
    if (!run.host) run.host = host::open_headless_host();
    return *run.host;
}

void machine_present() {
    host::cursor_state c{display.cursor_col, display.cursor_row, display.cursor_visible};
    machine().present(display.image, c);
}

void machine_before_wait() {
    write_screen_log();
    machine_present();
}

void machine_key_taken(uint16_t key) { run.taken.push_back(key); }

std::deque<uint16_t>& machine_key_queue() { return run.queue; }

// Returns -1 to go on, or the exit status to end with: 0 after help or version, 2 for a usage
// error. game_args is set only when the run goes on.
int run_start(int argc, char** argv, std::vector<std::string>& game_args) {
    // The old host goes first, while the rest of its run still stands; the assignment below would
    // replace opts before it.
    run.host.reset();
    run = Run{};
    std::memset(&display, 0, sizeof display);

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    switch (host::parse_options(args, run.opts, error)) {
        case host::parse_result::help:
            std::fputs(host::help_text().c_str(), stdout);
            return 0;
        case host::parse_result::version:
            std::printf("kavotia %s\n", KAVOTIA_VERSION);
            return 0;
        case host::parse_result::usage_error:
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        case host::parse_result::go_on: break;
    }
    // The output files are only checked here, so that a usage error found
    // later in the game's own options leaves no file behind.
    for (auto [path, option] : {std::pair{&run.opts.screen_log, "--screen-log"},
                                std::pair{&run.opts.record, "--record"},
                                std::pair{&run.opts.screenshot, "--screenshot"},
                                std::pair{&run.opts.report, "--report"}}) {
        if (!path->empty() && *path != "-" && !can_write(*path)) {
            std::fprintf(stderr, "kavotia: %s=%s: %s\n", option, path->c_str(), std::strerror(errno));
            return 2;
        }
    }
    game_args = std::move(args);
    return -1;
}

int run_game(void (*play)()) {
    if (!run.opts.screen_log.empty()) run.screen_log.reset(std::fopen(run.opts.screen_log.c_str(), "w"));
    if (!run.opts.record.empty()) run.record.reset(std::fopen(run.opts.record.c_str(), "w"));
    std::string error;
    run.host = open_host(error);
    if (!run.host) {
        std::fprintf(stderr, "kavotia: %s\n", error.c_str());
        return 1;
    }
    for (uint16_t key : run.opts.keys) run.queue.push_back(key);
    // run_exit throws from any depth of the game and lands here, so objects on the stack are
    // destroyed on the way. A plain return from play counts as status 0.
    try {
        play();
        return 0;
    } catch (const host::run_end& end) {
        return end.status;
    }
}

// A given seed wins over tick_seed, and the one chosen is kept for the recording's first line,
// which would otherwise read seed=0.
uint32_t run_seed(uint32_t tick_seed) {
    run.seed = run.opts.seed_given ? run.opts.seed : tick_seed;
    return run.seed;
}

const std::string& run_report_path() { return run.opts.report; }

void run_exit(int status) { throw host::run_end{status}; }

int run_finish(int status) {
    // Logs the screen as the game left it, since the other entries are made only at a wait.
    write_screen_log();
    if (run.screen_log) {
        // Buffered text may fail to reach the disk only at this close, and the unique_ptr's own
        // close would drop that result, so the file is released and closed by hand.
        if (std::fclose(run.screen_log.release()) != 0)
            std::fprintf(stderr, "kavotia: --screen-log=%s: %s\n", run.opts.screen_log.c_str(),
                         std::strerror(errno));
    }
    if (!run.opts.screenshot.empty()) {
        std::string error;
        if (!host::write_png(run.opts.screenshot, display.image, error))
            std::fprintf(stderr, "kavotia: --screenshot: %s\n", error.c_str());
    }
    write_recording();
    run.host.reset();  // gives the terminal or the desktop back
    return status;
}
