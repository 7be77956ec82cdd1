// The run around the game: the host chosen from the options, the type-ahead,
// the screen log, the screenshot, the recording, the report, and every way
// out.
#include "app/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/data_files.h"
#include "app/key_script.h"
#include "app/lasting.h"
#include "app/outputs.h"
#include "app/screen_log.h"
#include "campaign/campaign.h"
#include "campaign/report.h"
#include "host/headless.h"
#include "host/png.h"
#include "host/stop_signals.h"
#include "toolkit/display.h"
#include "toolkit/files.h"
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
    std::vector<std::string> args;  // the command line, for --save-settings
    std::vector<uint8_t> image_at_key;  // the image when the game last took a key
    std::string screen_log_failed;  // why the screen log lost text, once it did
    bool output_lost = false;       // an output could not be written
};

Run run;

void write_screen_log() {
    FILE* f = run.screen_log.get();
    if (f == nullptr || !run.screen_log_failed.empty()) return;
    const std::string text = "--- screen " + std::to_string(++run.screens) + " ---\n" +
                             app::screen_text(display.image, display.inked, &run.screen_memo);
    app::write_stream(f, text, run.screen_log_failed);
}

void output_failed(const char* option, const std::string& path, const std::string& reason) {
    app::say_output_failed(option, path, reason);
    run.output_lost = true;
}

void note_key_taken(uint16_t key) {
    run.taken.push_back(key);
    run.image_at_key.assign(display.image, display.image + IMAGE_BYTES);
}

// The image holds text the person has had no key to read: it changed after
// the last key the game took.
bool unread_text_on_screen() {
    if (run.image_at_key.size() == IMAGE_BYTES &&
        std::memcmp(run.image_at_key.data(), display.image, IMAGE_BYTES) == 0)
        return false;
    const std::string text = app::screen_text(display.image, display.inked);
    return text.find_first_not_of(" \n#") != std::string::npos;
}

void write_recording() {
    FILE* f = run.record.get();
    if (f == nullptr) return;
    std::string text = "seed=" + std::to_string(random_seed_used()) + "\n";
    std::string line;
    for (uint16_t key : run.taken) {
        std::string k = app::format_key(key);
        if (line.size() + k.size() > 76) {
            text += line + "\n";
            line.clear();
        }
        line += k;
    }
    if (!line.empty()) text += line + "\n";
    std::string reason;
    bool written = app::write_stream(f, text, reason);
    if (std::fclose(run.record.release()) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) output_failed("--record", run.opts.record, reason);
}

// Whether a file can be written (made, or overwritten) at path; errno
// says why not.
bool can_write(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        return access(path.c_str(), W_OK) == 0;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(folder.c_str(), W_OK) == 0;
}

// The files the run writes, as the same-file check names them.
std::vector<app::named_file> output_files() {
    return {{"--screen-log", run.opts.screen_log},
            {"--record", run.opts.record},
            {"--screenshot", run.opts.screenshot},
            {"--report", run.opts.report}};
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
    if (hosts.browser != nullptr) return hosts.browser(run.opts, error);
    if (d == "window") return open_chosen(hosts.window, "window", error);
    if (d == "terminal") return open_chosen(hosts.terminal, "terminal", error);
    // The default: a window where there is a desktop, else the terminal
    // when standard input and output are one, else nothing to show.
    std::string why;
    if (hosts.window != nullptr &&
        (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) {
        if (auto h = hosts.window(run.opts, why)) return h;
        std::fprintf(stderr, "kavotia: not in a window: %s\n", app::escaped(why).c_str());
    }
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
    run.args = args;
    // The settings file first, so that the command line beats it.
    std::vector<std::string> game_defaults;
    if (app::apply_settings(args, run.opts, game_defaults) != 0) return 2;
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
    for (const app::named_file& out : output_files()) {
        if (!out.path.empty() && out.path != "-" && !can_write(out.path)) {
            app::say_output_failed(out.what, out.path, std::strerror(errno));
            return 2;
        }
    }
    if (run.opts.seed_given) random_fix_seed(run.opts.seed);
    // A bare data file name is looked for beyond the current folder.
    file_set_folders(app::data_folders(app::data_environment_now()));
    game_args = std::move(game_defaults);
    game_args.insert(game_args.end(), args.begin(), args.end());
    return -1;
}

int run_game(void (*play)(), const app::host_openers& hosts) {
    host::own_writes_fail_instead_of_ending();
    if (!run.opts.screen_log.empty()) run.screen_log.reset(std::fopen(run.opts.screen_log.c_str(), "w"));
    if (!run.opts.record.empty()) run.record.reset(std::fopen(run.opts.record.c_str(), "w"));
    std::string error;
    run.host = open_host(hosts, error);
    if (!run.host) {
        std::fprintf(stderr, "kavotia: %s\n", app::escaped(error).c_str());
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

int run_check_files(const std::vector<app::named_file>& inputs) {
    std::vector<app::named_file> all = inputs;
    // The data files as the game will find them (toolkit/files.h).
    for (app::named_file& file : all) {
        char path[FILE_PATH_CHARS + 1];
        file_find(file.path.c_str(), path);
        file.path = path;
    }
    char pictures[FILE_PATH_CHARS + 1];
    file_find("kavotia.cg2", pictures);
    all.push_back({"the pictures", pictures});
    for (const std::string& path : run.opts.keys_files) all.push_back({"--keys-file", path});
    all.push_back({"--replay", run.opts.replay});
    std::string message;
    if (!app::outputs_clash(all, output_files(), message)) return -1;
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

// What the run ends with once its outputs are written: a run that would
// have ended well ends with the status of a lost output.
int status_after_outputs(int status) {
    return run.output_lost && status == 0 ? app::EXIT_OUTPUT_FAILED : status;
}

int run_finish(int status) {
    write_screen_log();
    if (run.screen_log) {
        if (std::fclose(run.screen_log.release()) != 0 && run.screen_log_failed.empty())
            run.screen_log_failed = std::strerror(errno);
        if (!run.screen_log_failed.empty())
            output_failed("--screen-log", run.opts.screen_log, run.screen_log_failed);
    }
    if (!run.opts.screenshot.empty()) {
        std::string reason;
        if (!app::write_file_whole(run.opts.screenshot, host::png_of_image(display.image), reason))
            output_failed("--screenshot", run.opts.screenshot, reason);
    }
    write_recording();
    if (run.host && unread_text_on_screen()) run.host->keep_last_screen(display.image);
    close_host();  // gives the terminal or the desktop back
    if (run.opts.save_settings) app::save_settings(run.args, run.opts);
    return status_after_outputs(status);
}

int run_write_report(int status) {
    const std::string& path = run.opts.report;
    if (path.empty()) return status;
    const std::string text = report_json(status);
    std::string reason;
    const bool written =
        path == "-" ? app::write_stream(stdout, text, reason) : app::write_file_whole(path, text, reason);
    if (!written) output_failed("--report", path, reason);
    return status_after_outputs(status);
}

int kavotia_main(int argc, char** argv, const app::host_openers& hosts) {
    std::vector<std::string> game_args;
    int status = run_start(argc, argv, game_args);
    if (status >= 0) return status;
    std::vector<const char*> args;
    for (const std::string& arg : game_args) args.push_back(arg.c_str());
    status = read_options(static_cast<int>(args.size()), args.data());
    if (status != 0) return status;
    status = run_check_files({{"the roster", campaign.roster_path}});
    if (status >= 0) return status;
    status = run_finish(run_game(play, hosts));
    // After the display is closed, so that a report on standard output
    // never lands inside the terminal's screen.
    return run_write_report(status);
}
