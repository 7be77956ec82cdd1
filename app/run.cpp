// The run around the game: the host chosen from the options, the type-ahead,
// the screen log, the screenshot, the recording, the report, and every way
// out.
#include "app/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/key_script.h"
#include "app/screen_log.h"
#include "campaign/campaign.h"
#include "campaign/report.h"
#include "host/headless.h"
#include "host/png.h"
#include "toolkit/display.h"
#include "toolkit/keyboard.h"
#include "toolkit/seam.h"

namespace {

using file_ptr = std::unique_ptr<FILE, decltype(&std::fclose)>;

struct Run {
    app::options opts;
    std::unique_ptr<host::Host> host;
    file_ptr screen_log{nullptr, &std::fclose};
    file_ptr record{nullptr, &std::fclose};
    int screens = 0;
    app::screen_memo screen_memo;  // the screen before, for the screen log
    std::vector<uint16_t> taken;
};

Run run;

void write_screen_log() {
    FILE* f = run.screen_log.get();
    if (f == nullptr) return;
    const std::string text =
        "--- screen " + std::to_string(++run.screens) + " ---\n" + app::screen_text(display.image, display.inked, &run.screen_memo);
    std::fwrite(text.data(), 1, text.size(), f);
}

void note_key_taken(uint16_t key) { run.taken.push_back(key); }

void write_recording() {
    FILE* f = run.record.get();
    if (f == nullptr) return;
    std::fprintf(f, "seed=%u\n", random_seed_used());
    std::string line;
    for (uint16_t key : run.taken) {
        std::string k = app::format_key(key);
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
    if (access(path.c_str(), F_OK) == 0) return access(path.c_str(), W_OK) == 0;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK) == 0;
}

std::unique_ptr<host::Host> open_chosen(app::host_opener open, const char* name, std::string& error) {
    if (open == nullptr) {
        error = std::string("this kavotia was built without the ") + name;
        return nullptr;
    }
    return open(run.opts, error);
}

std::unique_ptr<host::Host> open_host(const app::host_openers& hosts, std::string& error) {
    const std::string& d = run.opts.display;
    if (d == "none") return host::open_headless_host();
    if (d == "window") return open_chosen(hosts.window, "window", error);
    if (d == "terminal") return open_chosen(hosts.terminal, "terminal", error);
    // The default: a window where there is a desktop, else the terminal
    // when standard input and output are one, else nothing to show.
    std::string why;
    if (hosts.window != nullptr &&
        (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr))
        if (auto h = hosts.window(run.opts, why)) return h;
    if (hosts.terminal != nullptr && isatty(0) && isatty(1))
        if (auto h = hosts.terminal(run.opts, why)) return h;
    return host::open_headless_host();
}

// The host goes before anything it may still need to give back.
void close_host() {
    toolkit_install(nullptr, ToolkitHooks{nullptr, nullptr});
    run.host.reset();
}

}  // namespace

void run_reset() {
    close_host();
    run = Run{};
    campaign_reset();
    report_reset();
    random_reset();
    toolkit_reset();
}

int run_start(int argc, char** argv, std::vector<std::string>& game_args) {
    run_reset();

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    switch (app::parse_options(args, run.opts, error)) {
        case app::parse_result::help:
            std::fputs(app::help_text().c_str(), stdout);
            return 0;
        case app::parse_result::version:
            std::printf("kavotia %s\n", KAVOTIA_VERSION);
            return 0;
        case app::parse_result::usage_error:
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        case app::parse_result::go_on: break;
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
    if (run.opts.seed_given) random_fix_seed(run.opts.seed);
    game_args = std::move(args);
    return -1;
}

int run_game(void (*play)(), const app::host_openers& hosts) {
    if (!run.opts.screen_log.empty()) run.screen_log.reset(std::fopen(run.opts.screen_log.c_str(), "w"));
    if (!run.opts.record.empty()) run.record.reset(std::fopen(run.opts.record.c_str(), "w"));
    std::string error;
    run.host = open_host(hosts, error);
    if (!run.host) {
        std::fprintf(stderr, "kavotia: %s\n", error.c_str());
        return 1;
    }
    toolkit_install(run.host.get(), ToolkitHooks{write_screen_log, note_key_taken});
    for (uint16_t key : run.opts.keys) kbd_push(key);
    try {
        play();
        return 0;
    } catch (const host::run_end& end) {
        return end.status;
    }
}

int run_finish(int status) {
    write_screen_log();
    if (run.screen_log) {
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
    close_host();  // gives the terminal or the desktop back
    return status;
}

void run_write_report(int status) {
    const std::string& path = run.opts.report;
    if (path.empty()) return;
    const std::string text = report_json(status);
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    FILE* file = std::fopen(path.c_str(), "w");
    bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (!written) std::fprintf(stderr, "kavotia: --report=%s: %s\n", path.c_str(), std::strerror(errno));
}

int kavotia_main(int argc, char** argv, const app::host_openers& hosts) {
    std::vector<std::string> game_args;
    int status = run_start(argc, argv, game_args);
    if (status >= 0) return status;
    std::vector<const char*> args;
    for (const std::string& arg : game_args) args.push_back(arg.c_str());
    status = read_options(static_cast<int>(args.size()), args.data());
    if (status != 0) return status;
    status = run_finish(run_game(play, hosts));
    // After the display is closed, so that a report on standard output
    // never lands inside the terminal's screen.
    run_write_report(status);
    return status;
}
