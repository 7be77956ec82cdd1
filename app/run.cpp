// The run around the game: the host chosen from the options, the type-ahead,
// the screen log, the screenshot, the recording, the report, and every way
// out.
#include "app/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "app/catch_up_host.h"
#include "app/data_files.h"
#include "app/door.h"
#include "app/frame_log.h"
#include "app/hold_host.h"
#include "app/join.h"
#include "app/listener_answers.h"
#include "app/listener_host.h"
#include "app/long_wait_host.h"
#include "app/apply_settings.h"
#include "app/outputs.h"
#include "app/recorder.h"
#include "app/report.h"
#include "app/saves.h"
#include "app/screen_log.h"
#include "app/speech.h"
#include "app/transcript.h"
#include "campaign/campaign.h"
#include "campaign/game.h"
#include "campaign/report.h"
#include "host/headless.h"
#include "host/png.h"
#include "host/stop_signals.h"
#include "pc/crc32.h"
#include "pc/whole_file.h"
#include "toolkit/files.h"
#include "toolkit/keyboard.h"
#include "toolkit/pic.h"
#include "toolkit/screen.h"
#include "toolkit/seam.h"

namespace {

using file_ptr = std::unique_ptr<FILE, decltype(&std::fclose)>;

// How the game ended, for the mark at the end of its recording.
enum class ended_by { game_over, game_exit, host };

// An output lost while the display was still open: said once it is closed.
struct lost_output {
    const char* option;
    std::string path;
    std::string error;
};

struct run_state {
    app::options opts;
    std::unique_ptr<host::Host> host;
    app::catch_up_host* catch_up = nullptr;  // the host while a resumed game catches up
    app::catch_up_host* quiet = nullptr;     // the catch-up host inside a wrapping host (a game joined online)
    bool interactive = false;                // a window or a terminal, not headless
    file_ptr screen_log{nullptr, &std::fclose};
    app::frame_log frames;               // --frame-log and --frame-images
    app::transcript said;                // what the game said, for --display=text and --speak
    std::vector<std::string> message_last;  // the last lines it said, but for a marker moved or a digit typed
    bool listening = false;                 // the listener's keys are taken (app/listener_host.h)
    std::unique_ptr<app::speech> voice;  // --speak, once it speaks
    app::recorder record;
    // The file is a new game in the saves folder, made by this run.
    bool default_save = false;
    std::string saves_dir;   // the saves folder, when the run uses it
    std::string save_error;  // why the game could not be saved
    std::string saves_line;  // said when the terminal is back
    size_t keys_taken = 0;
    size_t keys_replayed = 0;  // the recorded keys played again first
    ended_by end = ended_by::host;
    std::vector<lost_output> lost_while_shown;
    std::vector<std::string> notes;  // said once the display is closed
    std::string folder;              // where the game's relative names start
    bool data_noted = false;         // the roster and pictures read, their hashes taken
    bool data_in_file = false;       // the recording holds its data line (or is of version 2)
    bool roster_to_file = true;      // the recording takes the roster line with its data line
    bool gone_on = true;             // the resumed file is cut to its last replayed key
    bool save_failed = false;        // the game's save could not be made (said at once)
    int screens = 0;
    app::screen_memo screen_memo;       // the screen before, for the screen log
    std::vector<std::string> args;      // the command line, for --save-settings
    std::vector<uint8_t> image_at_key;  // the image when the game last took a key
    std::string screen_log_failed;      // why the screen log lost text, once it did
    bool output_lost = false;           // an output could not be written
    std::string nothing_to_resume;      // --resume alone went on with nothing: why, said as a new game begins
};

run_state run;

// The recording begins once the game has taken its seed.
void start_recording() {
    if (run.record.is_open() && !run.record.has_header())
        run.record.write_header(random_seed_used(), run.opts.game_args, run.folder);
}

// Nothing is shown or said while a game catches up with keys played before.
bool catching_up() {
    return (run.catch_up != nullptr && run.catch_up->catching_up()) || (run.quiet != nullptr && run.quiet->catching_up());
}

// Said on standard error now, or once the display is closed.
void note(const std::string& line) {
    if (run.interactive && run.host)
        run.notes.push_back(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// A roster the game could not use, said with its file, line and field
// beside the game's own message; a picture file missing, said once in the
// process however many games it plays.
void say_what_the_game_lacked() {
    if (results.roster_fault != nullptr) {
        const std::string where = app::escaped(campaign.roster_path) +
                                  (results.roster_line > 0 ? ":" + std::to_string(results.roster_line) : "");
        std::fprintf(stderr, "kavotia: %s: %s\n", where.c_str(), results.roster_fault);
    }
    static bool picture_said = false;
    if (pic_missing() != nullptr && !picture_said) {
        std::fprintf(stderr, "kavotia: %s: the picture file can't be found; the game goes on without its pictures\n",
                     app::escaped(pic_missing()).c_str());
        picture_said = true;
    }
}

const char* recording_option() { return !run.opts.resume.empty() ? "--resume" : "--replay"; }
const std::string& recording_path() { return !run.opts.resume.empty() ? run.opts.resume : run.opts.replay; }

// The most of a roster the recording takes in: a roster holds eight lines.
constexpr size_t ROSTER_BYTES = 1 << 20;

// Once the game has read its roster: what the roster and the pictures are,
// into the recording, and against what the recording played says.
void note_data_read() {
    if (run.data_noted || campaign.candidate_count == 0) return;
    run.data_noted = true;
    const bool to_write = run.record.is_open() && !run.data_in_file && run.gone_on;
    if (!to_write && !run.opts.recorded.has_data) return;
    char roster[FILE_PATH_CHARS + 1], pictures[FILE_PATH_CHARS + 1];
    file_find(campaign.roster_path, roster);
    file_find("kavotia.cg2", pictures);
    const app::recording& rec = run.opts.recorded;
    // The roster the recording brings, or the file the game found.
    const bool held = rec.has_roster && file_is_held(campaign.roster_path);
    const app::data_hashes now{held ? app::bytes_hash(rec.roster) : app::file_hash(roster), app::file_hash(pictures)};
    if (rec.has_data) {
        const std::string changed = app::data_changes(rec.data, now, roster, pictures);
        if (!changed.empty())
            note("kavotia: " + std::string(recording_option()) + "=" + app::escaped(recording_path()) + ": " + changed);
    }
    if (to_write) {
        std::string roster_bytes = held ? rec.roster : "";
        if (run.roster_to_file &&
            (held || read_whole_file(roster, ROSTER_BYTES, roster_bytes, true) == whole_file_read::ok))
            run.record.write_roster(roster_bytes, now);
        else
            run.record.write_data(now);
        run.data_in_file = true;
    }
}

// The resumed file cut after its last key played again, to go on from
// there: only once the game has come that far, so that a game that ends
// sooner leaves the file as it was.
void go_on_in_resumed_file() {
    if (run.gone_on || !run.record.is_open()) return;
    std::string error;
    run.gone_on = true;
    if (!run.record.go_on_from(app::length_to_keep(run.opts.recorded, run.keys_replayed), error))
        run.lost_while_shown.push_back({"--resume", run.opts.resume, error});
}

constexpr int SCREENS_A_FLUSH = 64;
// The screen log's buffer: a campaign's log is a few hundred kilobytes,
// and written in large pieces the file system's cost a write counts a few
// times, not a hundred. Kept here, not in the run's state, so that it outlives the
// file whatever order a reset closes things in.
char screen_log_buffer[64 * 1024];

// Who hears what the game says besides --display=text and --speak (the
// page's live region); kept across runs.
screen_listener listener = nullptr;

// Lines said as the game's are: written for --display=text, spoken for
// --speak, told the listener. False when nobody hears them.
bool say_lines(const std::vector<std::string>& lines) {
    const bool text = run.opts.display == "text";
    std::string heard;
    for (const std::string& line : lines) {
        if (text) std::printf("%s\n", line.c_str());
        if (run.voice) run.voice->say(line);
        if (listener != nullptr) heard += line + '\n';
    }
    if (text) std::fflush(stdout);
    if (!heard.empty()) listener(heard);
    return text || run.voice || listener != nullptr;
}

// What the game says at this wait: written as lines for --display=text,
// spoken for --speak, told the listener; nothing while a resumed game
// catches up.
void say_screen(bool key_wait) {
    const bool text = run.opts.display == "text";
    if ((!text && !run.voice && listener == nullptr && !run.listening) || catching_up()) return;
    std::vector<std::string> names;
    for (int i = 0; i < campaign.candidate_count; ++i) names.emplace_back(campaign.candidates[i].name);
    uint64_t stamps[TEXT_ROWS];
    for (int row = 0; row < TEXT_ROWS; ++row) stamps[row] = scr_row(row).stamp;
    const std::vector<std::string> lines =
        run.said.next(app::screen_text(scr_image(), scr_marks()), scr_marks(), names, campaign.shown, key_wait, stamps);
    if (lines.empty()) return;
    // A marker moved or a digit typed is no message of the game's.
    const bool moved_or_typed =
        key_wait && std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("> ", 0) == 0 || line.find_first_not_of("0123456789") == std::string::npos;
        });
    if (!moved_or_typed) run.message_last = lines;
    say_lines(lines);
}

// The listener's keys' answers: the last message, the whole screen, the
// person's status.
std::vector<std::string> listener_answer(app::listener_ask ask) {
    switch (ask) {
        case app::listener_ask::last_message:
            if (!run.message_last.empty()) return run.message_last;
            return {"Nothing has been said yet"};
        case app::listener_ask::whole_screen: return app::whole_screen_lines();
        case app::listener_ask::status: return app::status_lines();
    }
    return {};
}

// An answer is said at once: what is still being said goes, unless every
// line is to be said.
bool listener_say(const std::vector<std::string>& lines) {
    if (run.voice && !run.opts.keep_speaking) run.voice->cancel();
    return say_lines(lines);
}

// How to play, installed beside the roster and found as it is.
std::string help_text(std::string& error) {
    char path[FILE_PATH_CHARS + 1];
    file_find("how-to-play.md", path);
    std::string text;
    switch (read_whole_file(path, 1 << 20, text, true)) {
        case whole_file_read::ok: return text;
        case whole_file_read::not_opened: error = std::strerror(errno); break;
        case whole_file_read::too_large: error = "too large"; break;
        case whole_file_read::failed: error = "cannot be read"; break;
    }
    error = app::escaped(path) + ": " + error;
    return "";
}

void write_screen_log() {
    start_recording();
    note_data_read();
    FILE* f = run.screen_log.get();
    if (f == nullptr || !run.screen_log_failed.empty()) return;
    const std::string heading = "--- screen " + std::to_string(++run.screens) + " ---\n";
    const std::string_view text = app::next_screen_text(heading, run.screen_memo);
    // Flushed only now and then, and before each wait for a key: a failure
    // shows at the latest a few screens on, or when the file is closed.
    app::write_stream(f, text, run.screen_log_failed, run.screens % SCREENS_A_FLUSH == 0);
}

void output_failed(const char* option, const std::string& path, const std::string& error) {
    app::say_output_failed(option, path, error);
    run.output_lost = true;
}

// The host's tick now (0 before there is a host).
uint32_t host_ticks() { return run.host ? run.host->now() : 0; }

// A line of the frame log at the host's tick now, with the display's
// picture and cursor (none for the bell).
void add_frame(const char* what, int ticks, bool picture = true) {
    const ScrCursor c = scr_cursor();
    run.frames.add(host_ticks(), what, ticks, picture ? scr_image() : nullptr, {c.col, c.row, c.visible});
}

// A frame of the game for the frame log; none while a resumed game
// catches up with its recording.
void log_frame(frame_event event, uint16_t ticks) {
    // Every wait is heard of here, after the screen log has taken it: what
    // the game says, knowing whether it waits for a key.
    if (event == frame_event::wait || event == frame_event::key || event == frame_event::character)
        say_screen(event != frame_event::wait);
    if (!run.frames.is_open() || catching_up()) return;
    switch (event) {
        case frame_event::wait: add_frame("wait", ticks); return;
        case frame_event::pace: add_frame("pace", ticks); return;
        case frame_event::key: add_frame("key", -1); return;
        case frame_event::character: add_frame("char", -1); return;
        case frame_event::bell: add_frame("bell", -1, false); return;
    }
}

// The screen log and the frame log written out of their buffers, where a
// person may leave the game for hours.
void write_out_logs() {
    if (run.screen_log && run.screen_log_failed.empty() && std::fflush(run.screen_log.get()) != 0)
        run.screen_log_failed = std::strerror(errno);
    run.frames.write_out();
}

void note_key_taken(uint16_t key) {
    // A key cuts short what is still to be said of the screen it answers.
    if (run.voice && !run.opts.keep_speaking) run.voice->cancel();
    start_recording();
    ++run.keys_taken;
    if (run.keys_taken >= run.keys_replayed) {
        if (run.catch_up != nullptr) run.catch_up->caught_up();
        go_on_in_resumed_file();
    }
    // The keys played again are in the file already.
    if (run.keys_taken > run.keys_replayed) run.record.write_key(key);
    run.image_at_key.assign(scr_image(), scr_image() + IMAGE_BYTES);
}

// The image holds text the person has had no key to read: it changed after
// the last key the game took.
bool unread_text_on_screen() {
    if (run.image_at_key.size() == IMAGE_BYTES && std::memcmp(run.image_at_key.data(), scr_image(), IMAGE_BYTES) == 0)
        return false;
    const std::string text = app::screen_text(scr_image(), scr_marks());
    return text.find_first_not_of(" \n#") != std::string::npos;
}

// The file a resumed game goes on in, locked so that no other game plays
// on it; false with the reason when it cannot be had.
bool take_resumed_file(std::string& error) {
    return run.record.is_open() || run.record.resume(run.opts.resume, run.opts.recorded.size, error);
}

// Where the game is recorded: the file it goes on in (--resume), the one
// asked for (--record), or a new one in the saves folder for a game played
// in a window or a terminal.
void open_recording() {
    std::string error;
    if (!run.opts.resume.empty()) {
        if (run.opts.no_save) return;
        // A game of the saves folder is pruned with it, and --resume alone
        // finds it again.
        const std::string dir = app::saves_folder(error);
        if (!dir.empty() && run.opts.resume.rfind(dir + "/", 0) == 0 &&
            run.opts.resume.find('/', dir.size() + 1) == std::string::npos)
            run.saves_dir = dir;
        if (!take_resumed_file(error)) {
            run.lost_while_shown.push_back({"--resume", run.opts.resume, error});
            return;
        }
        const app::recording& rec = run.opts.recorded;
        run.data_in_file = rec.version < 3 || (rec.has_data && rec.keys_before_data < run.keys_replayed);
        // A recording goes on in its own version: the roster line only in
        // one of version 4 that has none yet.
        run.roster_to_file = rec.version >= 4 && !rec.has_roster;
        run.record.set_keys_line(rec.keys_line);
        run.gone_on = false;
        if (run.keys_replayed == 0) go_on_in_resumed_file();
        return;
    }
    if (!run.opts.record.empty()) {
        if (!run.record.create(run.opts.record, false, error))
            run.lost_while_shown.push_back({"--record", run.opts.record, error});
        return;
    }
}

// Whether the options may choose a window or the terminal, the games that
// are saved by default: as open_host chooses.
bool may_be_interactive(const app::host_openers& hosts) {
    const std::string& d = run.opts.display;
    if (d == "none" || hosts.browser != nullptr) return false;
    if (d == "window" || d == "terminal") return true;
    return (hosts.window != nullptr &&
            (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) ||
           (hosts.terminal != nullptr && isatty(0) && isatty(1));
}

// A new game of the saves folder, made before the display opens so that a
// save that cannot be made is said as the game starts, with its path.
void make_save(const app::host_openers& hosts) {
    if (!run.opts.resume.empty() || !run.opts.record.empty() || run.opts.no_save || !may_be_interactive(hosts)) return;
    std::string error;
    run.saves_dir = app::create_save(run.record, error);
    run.default_save = !run.saves_dir.empty();
    if (run.default_save) return;
    std::fprintf(stderr, "kavotia: the game cannot be saved: %s; it is played unsaved\n", app::escaped(error).c_str());
    run.save_failed = true;
}

// The recording's end: its mark, and for a game in the saves folder the
// line that says where it is.
void close_recording(int status) {
    if (!run.record.is_open()) return;
    if (!run.gone_on) {
        // The game ended before its last recorded key: it played otherwise
        // than recorded, and the file stays as it was.
        run.record = app::recorder{};
        if (run.end == ended_by::host) return;
        const std::string last = app::last_text_line(app::screen_text(scr_image(), scr_marks()));
        run.lost_while_shown.push_back({"--resume", run.opts.resume,
                                        "the game ended after " + std::to_string(run.keys_taken) + " of its " +
                                            std::to_string(run.keys_replayed) + " recorded keys" +
                                            (last.empty() ? "" : " (" + last + ")") + ", so it is left as it was"});
        return;
    }
    start_recording();
    const app::recording_end end = run.end == ended_by::game_over || (run.end == ended_by::game_exit && status == 0)
                                       ? app::recording_end::finished
                                   : run.end == ended_by::game_exit ? app::recording_end::quit
                                                                    : app::recording_end::open;
    // A game left before any candidate was set up holds nothing to go on
    // with: the saves folder does not keep it.
    if (run.default_save && campaign.candidate_count == 0) {
        run.record.discard();
        return;
    }
    run.record.write_end(end);
    const std::string path = run.record.path();
    std::string error;
    if (!run.record.close(error)) {
        if (run.default_save)
            run.save_error = path + ": " + error;
        else
            run.lost_while_shown.push_back({!run.opts.resume.empty() ? "--resume" : "--record", path, error});
        return;
    }
    if (end == app::recording_end::finished && !run.saves_dir.empty()) app::prune_finished_saves(run.saves_dir);
    if (end != app::recording_end::finished && run.interactive)
        run.saves_line = "kavotia: the game is saved in " + path +
                         "; continue it with: " + app::resume_command(path, !run.saves_dir.empty());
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

// Whether files can be made in the folder at path; errno says why not.
bool can_write_into(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return access(path.c_str(), W_OK | X_OK) == 0;
}

// The files the run writes, as the same-file check names them.
std::vector<app::named_file> output_files() {
    return {{"--screen-log", run.opts.screen_log}, {"--frame-log", run.opts.frame_log},
            {"--record", run.opts.record},         {"--resume", run.opts.no_save ? std::string() : run.opts.resume},
            {"--screenshot", run.opts.screenshot}, {"--report", run.opts.report}};
}

std::unique_ptr<host::Host> open_chosen(app::host_opener open, const char* name, std::string& error) {
    if (open == nullptr) {
        error = std::string("this kavotia was built without the ") + name;
        return nullptr;
    }
    return open(run.opts, error);
}

// The host the options choose; sets run.interactive for a window or a
// terminal (the games that are saved by default).
std::unique_ptr<host::Host> open_host(const app::host_openers& hosts, std::string& error) {
    const std::string& d = run.opts.display;
    run.interactive = false;
    if (d == "none") return host::open_headless_host();
    if (hosts.browser != nullptr) return hosts.browser(run.opts, error);
    run.interactive = true;
    if (d == "window") return open_chosen(hosts.window, "window", error);
    if (d == "terminal" || d == "text") return open_chosen(hosts.terminal, "terminal", error);
    // The default: a window where there is a desktop, else the terminal
    // when standard input and output are one, else nothing to show.
    std::string host_error;
    if (hosts.window != nullptr && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) {
        if (auto h = hosts.window(run.opts, host_error)) return h;
        std::fprintf(stderr, "kavotia: not in a window: %s\n", app::escaped(host_error).c_str());
    }
    if (hosts.terminal != nullptr && isatty(0) && isatty(1))
        if (auto h = hosts.terminal(run.opts, host_error)) return h;
    run.interactive = false;
    return host::open_headless_host();
}

// The host goes before anything it may still need to give back.
void close_host() {
    toolkit_install(nullptr, ToolkitHooks{nullptr, nullptr, nullptr});
    run.catch_up = nullptr;
    run.quiet = nullptr;
    run.host.reset();
}

}  // namespace

void run_listen_to_screens(screen_listener heard) { listener = heard; }

bool run_answer_listener(app::listener_ask ask) {
    if (!run.host) return false;
    return listener_say(listener_answer(ask));
}

// Whether the run was asked for the window by name, as the desktop's
// "Continue the last game" asks: a --resume typed in a shell keeps its
// usage error wherever it would play.
bool window_asked_for(const app::host_openers& hosts) {
    return hosts.window != nullptr && hosts.browser == nullptr && run.opts.display == "window";
}

int run_start(int argc, char** argv, std::vector<std::string>& game_args, const app::host_openers* hosts) {
    return run_start(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), game_args, hosts);
}

int run_start(const std::vector<std::string>& args, std::vector<std::string>& game_args,
              const app::host_openers* hosts) {
    // A run as the program starts one, whatever the run before it left:
    // the run's own now, and the game with the toolkit under it once the
    // options have said its seed and where its files are.
    close_host();
    run = run_state{};

    run.args = args;
    // The settings file first, so that the command line beats it.
    std::vector<std::string> game_defaults;
    if (app::apply_settings(args, run.opts, game_defaults) != 0) return 2;
    std::string error;
    switch (app::parse_options(args, run.opts, error)) {
        case app::parse_result::help: std::fputs(app::help_text().c_str(), stdout); return 0;
        case app::parse_result::version: std::printf("kavotia %s\n", KAVOTIA_VERSION); return 0;
        case app::parse_result::usage_error:
            // Continued from the desktop's menu with nothing to continue:
            // the window says so and a new game begins, rather than a
            // line on a standard error nobody sees.
            if (run.opts.nothing_to_resume && hosts != nullptr && window_asked_for(*hosts)) {
                run.nothing_to_resume = error;
                break;
            }
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        case app::parse_result::go_on: break;
    }
    // From the menu, the last game saved may be one being played in
    // another window or terminal: said in the window as well, and a new
    // game begins.
    if (run.opts.resume_latest && !run.opts.no_save && hosts != nullptr && window_asked_for(*hosts) &&
        !take_resumed_file(error)) {
        run.nothing_to_resume = "kavotia: --resume=" + app::escaped(run.opts.resume) + ": " + app::escaped(error);
        const std::string note = app::last_game_refused(run.opts.resume, error);
        // The recording's options and seed go with it: there were none on
        // the command line.
        run.opts.game_args.clear();
        run.opts.seed_given = false;
        app::resume_nothing(run.opts, note);
    }
    // The output files are only checked here, so that a usage error found
    // later in the game's own options leaves no file behind.
    for (const app::named_file& out : output_files()) {
        if (!out.path.empty() && out.path != "-" && !can_write(out.path)) {
            app::say_output_failed(out.what, out.path, std::strerror(errno));
            return 2;
        }
    }
    if (!run.opts.frame_images.empty() && !can_write_into(run.opts.frame_images)) {
        app::say_output_failed("--frame-images", run.opts.frame_images, std::strerror(errno));
        return 2;
    }
    run.keys_replayed = app::keys_to_replay(run.opts);
    // A bare data file name is looked for beyond the current folder; a
    // recorded game finds its files from the folder it was played in,
    // wherever it is replayed or resumed.
    GameStart start{run.opts.seed_given, run.opts.seed, {}};
    start.files.folders = app::data_folders(app::data_environment_now());
    start.files.base = run.folder = app::recorded_folder(run.opts);
    if (run.folder.empty()) run.folder = app::current_folder();
    game_reset(start);
    // The settings' game options go before the command line's, unless a
    // recording brings the options its game was played with.
    if (!app::game_args_recorded(run.opts))
        run.opts.game_args.insert(run.opts.game_args.begin(), game_defaults.begin(), game_defaults.end());
    game_args = run.opts.game_args;
    return GO_ON;
}

namespace {

// Everything of the run before the game plays: the outputs opened, the
// host opened and wrapped, the recording. Returns GO_ON, or the status to
// end with.
int run_open(const app::host_openers& hosts) {
    host::own_writes_fail_instead_of_ending();
    if (!run.opts.screen_log.empty()) {
        run.screen_log.reset(std::fopen(run.opts.screen_log.c_str(), "w"));
        if (run.screen_log) std::setvbuf(run.screen_log.get(), screen_log_buffer, _IOFBF, sizeof screen_log_buffer);
    }
    run.frames.open(run.opts.frame_log, run.opts.frame_images);
    std::string error;
    if (run.opts.resume_latest)
        std::fprintf(stderr, "kavotia: --resume: going on with %s\n", app::escaped(run.opts.resume).c_str());
    if (!run.nothing_to_resume.empty()) std::fprintf(stderr, "%s; a new game begins\n", run.nothing_to_resume.c_str());
    make_save(hosts);
    run.host = open_host(hosts, error);
    if (!run.host) {
        std::fprintf(stderr, "kavotia: %s\n", app::escaped(error).c_str());
        return 1;
    }
    // Without speech-dispatcher the game goes on unspoken, and says why.
    if (run.opts.speak) {
        run.voice = std::make_unique<app::speech>();
        if (!run.voice->open(error)) {
            run.voice.reset();
            std::fprintf(stderr, "kavotia: --speak: %s; the game goes on without speech\n",
                         app::escaped(error).c_str());
        }
    }
    // A person at the keyboard may ask what was said, and for help; the
    // game never sees those keys.
    if (run.interactive || hosts.person_at_page) {
        const app::help_shown help = hosts.browser != nullptr     ? app::help_shown::none
                                     : run.opts.display == "text" ? app::help_shown::said
                                                                  : app::help_shown::drawn;
        run.host = std::make_unique<app::listener_host>(
            std::move(run.host), app::listener_calls{listener_answer, listener_say, help_text, help});
        run.listening = true;
    }
    if (!run.interactive && run.default_save) {
        run.record.discard();
        run.default_save = false;
        run.saves_dir.clear();
    }
    if (run.save_failed && run.interactive) run.output_lost = true;
    // A kill while the game waits for a person (for a key, or at a message
    // held) loses nothing of the logs.
    // A host that wraps the display (a game joined online) takes the
    // person's keys from under the held pauses, and its long waits are
    // the run's.
    const bool wrapped = hosts.wrap != nullptr;
    const bool held = run.opts.hold != app::hold_choice::none && run.interactive;
    // By default the computer's turns pass at the game's pace.
    const bool hold_all = run.opts.hold == app::hold_choice::all;
    const auto holds = [hold_all] { return hold_all || !app::door_at_computers_turn(); };
    if (wrapped && held) run.host = std::make_unique<app::hold_host>(std::move(run.host), holds);
    if (wrapped) run.host = hosts.wrap(std::move(run.host), run.interactive, run.quiet);
    if (run.screen_log || run.frames.is_open())
        run.host = std::make_unique<app::long_wait_host>(std::move(run.host), write_out_logs);
    // Headless nobody reads the messages: --hold changes nothing there.
    if (!wrapped && held) run.host = std::make_unique<app::hold_host>(std::move(run.host), holds);
    open_recording();
    run.record.set_durable(run.interactive);
    // A resumed game is played again at full speed, nothing shown, until
    // its last recorded key has been read.
    if (!run.opts.resume.empty() && run.keys_replayed > 0) {
        auto catch_up = std::make_unique<app::catch_up_host>(std::move(run.host));
        run.catch_up = catch_up.get();
        run.host = std::move(catch_up);
    }
    if (!run.nothing_to_resume.empty())
        run.host->show_note((run.opts.nothing_to_resume_note + "; a new game begins").c_str());
    return GO_ON;
}

const ToolkitHooks RUN_HOOKS{write_screen_log, note_key_taken, log_frame};

// The name the recorded game read its roster by: the -l name, or one typed
// on the start screen, found by playing the keys before the roster unseen.
std::string recorded_roster_name(const app::door_request& request) {
    const app::recording& rec = run.opts.recorded;
    if (!rec.has_data || rec.keys_before_data == 0) return request.roster.name;
    app::door_request before = request;
    before.host = nullptr;
    before.read_screen = false;
    before.keys.assign(rec.keys.begin(), rec.keys.begin() + static_cast<std::ptrdiff_t>(rec.keys_before_data));
    app::door_run(before);
    return campaign.roster_path;
}

// The game the options and the game's own options chose, through the
// door: the recorded keys played again, then the type-ahead.
int run_through_door(const app::host_openers& hosts) {
    const int status = run_open(hosts);
    if (status != GO_ON) return status;
    app::door_request request;
    request.seed = run_seed_given();
    request.roster.name = campaign.roster_path;
    request.days = campaign.days_total;
    request.wait = campaign.wait;
    request.show_actions = campaign.show_actions != 0;
    request.data_folders = file_data().folders;
    request.base_folder = file_data().base;
    // The roster inside the recording, in place of any file of its name.
    if (run.opts.recorded.has_roster) {
        request.roster.bytes = std::make_shared<const std::string>(run.opts.recorded.roster);
        request.roster_read_as = recorded_roster_name(request);
    }
    request.keys.assign(run.opts.recorded.keys.begin(), run.opts.recorded.keys.begin() + run.keys_replayed);
    request.keys.insert(request.keys.end(), run.opts.keys.begin(), run.opts.keys.end());
    request.host = run.host.get();
    request.read_screen = false;
    const app::door_seen seen = app::door_run(request, RUN_HOOKS);
    // A roster that could not be opened ends the program's run as the game
    // ended it, as it always has on the command line.
    run.end = seen.end == app::door_end::game_over                                              ? ended_by::game_over
              : seen.end == app::door_end::game_exit || seen.end == app::door_end::failed ? ended_by::game_exit
                                                                                          : ended_by::host;
    return seen.status;
}

}  // namespace

int run_game(void (*play)(), const app::host_openers& hosts) {
    const int status = run_open(hosts);
    if (status != GO_ON) return status;
    toolkit_install(run.host.get(), RUN_HOOKS);
    for (size_t i = 0; i < run.keys_replayed; ++i) kbd_push(run.opts.recorded.keys[i]);
    for (uint16_t key : run.opts.keys) kbd_push(key);
    try {
        play();
        run.end = ended_by::game_over;
        return 0;
    } catch (const game_end& end) {
        run.end = ended_by::game_exit;
        return end.status;
    } catch (const host::run_end& end) {
        run.end = ended_by::host;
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
    // A game resumed without saving is still the file it was read from.
    if (run.opts.no_save) all.push_back({"--resume", run.opts.resume});
    std::vector<app::named_file> outputs = output_files();
    // The settings file is read, or written with --save-settings, and is
    // never the game resumed.
    if (run.opts.save_settings)
        outputs.push_back({"--save-settings", app::settings_file_to_save(run.args)});
    else
        (run.opts.no_save && !run.opts.resume.empty() ? outputs : all)
            .push_back({"--config", app::settings_file_for(run.args)});
    std::string error;
    std::vector<app::named_file> every = all;
    every.insert(every.end(), outputs.begin(), outputs.end());
    if (app::outputs_clash(all, outputs, error) ||
        app::pictures_folder_clash({"--frame-images", run.opts.frame_images}, every, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // A game resumed is this run's alone while it plays.
    if (!run.opts.resume.empty() && !run.opts.no_save && !take_resumed_file(error)) {
        app::say_output_failed("--resume", run.opts.resume, error);
        return 2;
    }
    return GO_ON;
}

// What the run ends with once its outputs are written: a run that would
// have ended well ends with the status of a lost output.
int status_after_outputs(int status) { return run.output_lost && status == 0 ? app::EXIT_OUTPUT_FAILED : status; }

int run_finish(int status) {
    write_screen_log();
    if (run.screen_log) {
        if (std::fclose(run.screen_log.release()) != 0 && run.screen_log_failed.empty())
            run.screen_log_failed = std::strerror(errno);
        if (!run.screen_log_failed.empty()) output_failed("--screen-log", run.opts.screen_log, run.screen_log_failed);
    }
    if (run.frames.is_open()) {
        add_frame("end", -1);
        for (const app::frame_log::failure& lost : run.frames.close())
            output_failed(lost.option.c_str(), lost.path, lost.error);
    }
    if (!run.opts.screenshot.empty()) {
        std::string error;
        const std::string png = host::png_of_image(scr_image());
        if (png.empty())
            output_failed("--screenshot", run.opts.screenshot, host::png_failure());
        else if (!app::write_file_whole(run.opts.screenshot, png, error))
            output_failed("--screenshot", run.opts.screenshot, error);
    }
    close_recording(status);
    if (run.host && unread_text_on_screen()) run.host->keep_last_screen(scr_image());
    // A game left before its end: the window says where it is kept and how
    // to go on, before it closes (the terminal's line comes after it).
    if (run.host && !run.saves_line.empty() && run.end == ended_by::game_exit) {
        const std::string text = app::escaped(run.saves_line.substr(std::strlen("kavotia: "))) +
                                 (run.saves_dir.empty() ? "" : " (or the menu's \"Continue the last game\")");
        run.host->farewell(text.c_str());
    }
    close_host();  // gives the terminal or the desktop back
    // On the terminal given back: what was lost, and where the game is kept.
    for (const std::string& line : run.notes) std::fprintf(stderr, "%s\n", line.c_str());
    say_what_the_game_lacked();
    for (const lost_output& lost : run.lost_while_shown) output_failed(lost.option, lost.path, lost.error);
    if (!run.save_error.empty()) {
        std::fprintf(stderr, "kavotia: the game could not be saved: %s\n", app::escaped(run.save_error).c_str());
        run.output_lost = true;
    }
    if (!run.saves_line.empty()) std::fprintf(stderr, "%s\n", app::escaped(run.saves_line).c_str());
    if (run.opts.save_settings && !app::save_settings(run.args, run.opts)) run.output_lost = true;
    return status_after_outputs(status);
}

int run_write_report(int status) {
    const std::string& path = run.opts.report;
    if (path.empty()) return status;
    const std::string text = app::report_json(status);
    std::string error;
    const bool written =
        path == "-" ? app::write_stream(stdout, text, error) : app::write_file_whole(path, text, error);
    if (!written) output_failed("--report", path, error);
    return status_after_outputs(status);
}

int run_read_game_options(const std::vector<std::string>& game_args) {
    std::vector<const char*> args;
    for (const std::string& arg : game_args) args.push_back(arg.c_str());
    return read_options(static_cast<int>(args.size()), args.data());
}

int kavotia_main(int argc, char** argv, const app::host_openers& hosts) {
    return kavotia_main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), hosts);
}

int kavotia_main(const std::vector<std::string>& args, const app::host_openers& hosts) {
    std::vector<std::string> game_args;
    int status = run_start(args, game_args, &hosts);
    if (status != GO_ON) return status;
    if (!run.opts.join.empty() || !run.opts.host_online.empty()) {
#ifdef __EMSCRIPTEN__
        std::fputs("kavotia: the page plays online by its own links, not by --join\n", stderr);
        return 2;
#else
        return app::join_game(args, hosts);
#endif
    }
    status = run_read_game_options(game_args);
    if (status != 0) return status;
    status = run_check_files({{"the roster", campaign.roster_path}});
    if (status != GO_ON) return status;
    status = run_finish(run_through_door(hosts));
    // After the display is closed, so that a report on standard output
    // never lands inside the terminal's screen.
    return run_write_report(status);
}

std::optional<uint32_t> run_seed_given() {
    return run.opts.seed_given ? std::optional<uint32_t>(run.opts.seed) : std::nullopt;
}

const std::vector<uint16_t>& run_type_ahead() { return run.opts.keys; }

const char* kavotia_build_id() { return "kavotia " KAVOTIA_VERSION " recording 4"; }

uint32_t run_screen_checksum() {
    const std::string text = app::screen_text(scr_image());
    return crc32_of(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
