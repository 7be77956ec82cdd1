// kavotia-odds: who wins how often, and why, for a roster and the game's
// settings, from every seed of a range played through the game itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/door.h"
#include "app/outputs.h"
#include "app/settings.h"
#include "app/run.h"
#include "host/png.h"
#include "host/stop_signals.h"
#include "odds.h"
#include "pc/whole_file.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The most seeds of one run: ten million take minutes on every core.
constexpr uint64_t MOST_SEEDS = 10'000'000;

const char* const USAGE =
    "usage: kavotia-odds [game options] [--seeds=A-B] [--jobs=N] [--json=FILE] [--csv=FILE]\n"
    "                    [--chart=FILE.png]\n"
    "\n"
    "Plays an all-computer campaign for every seed from A to B (default 0-255, the 256\n"
    "starts the game can take, which makes the odds exact) with the roster and the days\n"
    "of the game options (-lFILE, -dDAYS, -wN, -s, as kavotia takes them), and prints\n"
    "for each candidate the wins, the win share (with a 95 % interval when the seeds\n"
    "are not the 256), the mean share of the vote, how often the survey's leader went\n"
    "on to win, and what the candidate did per campaign: speeches, performances, employs,\n"
    "cars, posters, rests, bribes, a rival's scandals disclosed and confinements.\n"
    "\n"
    "  --seeds=A-B     the seeds, A to B inclusive (or one seed N)\n"
    "  --jobs=N        worker processes (default: every core); the result is the same\n"
    "  --json=FILE     the whole table as JSON\n"
    "  --csv=FILE      one row a seed: seed, winner (index in roster order), ...\n"
    "  --chart=FILE    the win shares as a bar chart (PNG, 4:3)\n"
    "\n"
    "Exit status: 0, 1 when the roster cannot be used, 2 after a usage error (an output\n"
    "naming an input or another output, or one that cannot be made, before any campaign),\n"
    "4 when the table or an output could not be written.\n";

struct settings {
    uint32_t first = 0, last = 255;
    int jobs = 0;
    std::string json, csv, chart;
    std::vector<std::string> game_args;
};

bool parse_number(const std::string& text, uint64_t most, uint64_t& n) {
    if (text.empty() || text.size() > 12) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    return n <= most;
}

// Returns GO_ON, else the exit status to end with.
int parse(int argc, char** argv, settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&arg](const char* name, std::string& out) {
            const std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            out = arg.substr(prefix.size());
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (value("--seeds", v)) {
            const size_t dash = v.find('-');
            uint64_t a = 0, b = 0;
            const bool ok = dash == std::string::npos ? parse_number(v, UINT32_MAX, a) && (b = a, true)
                                                      : parse_number(v.substr(0, dash), UINT32_MAX, a) &&
                                                            parse_number(v.substr(dash + 1), UINT32_MAX, b);
            if (!ok || a > b) {
                std::fprintf(stderr, "kavotia-odds: %s: expected --seeds=A-B, A <= B <= 4294967295\n",
                             app::escaped(arg).c_str());
                return 2;
            }
            if (b - a + 1 > MOST_SEEDS) {
                std::fprintf(stderr, "kavotia-odds: %s: at most %llu seeds in one run\n", app::escaped(arg).c_str(),
                             static_cast<unsigned long long>(MOST_SEEDS));
                return 2;
            }
            s.first = static_cast<uint32_t>(a);
            s.last = static_cast<uint32_t>(b);
        } else if (value("--jobs", v)) {
            uint64_t n = 0;
            if (!parse_number(v, 1024, n) || n == 0) {
                std::fprintf(stderr, "kavotia-odds: %s: expected a number of jobs from 1 to 1024\n",
                             app::escaped(arg).c_str());
                return 2;
            }
            s.jobs = static_cast<int>(n);
        } else if (value("--json", s.json) || value("--csv", s.csv) || value("--chart", s.chart)) {
            if ((arg.rfind("--json=", 0) == 0 && s.json.empty()) || (arg.rfind("--csv=", 0) == 0 && s.csv.empty()) ||
                (arg.rfind("--chart=", 0) == 0 && s.chart.empty())) {
                std::fprintf(stderr, "kavotia-odds: %s: expected a file name\n", app::escaped(arg).c_str());
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "kavotia-odds: %s: not an option of kavotia-odds (the game's own options -l, -d, -w "
                         "and -s are; see --help)\n",
                         app::escaped(arg).c_str());
            return 2;
        } else {
            s.game_args.push_back(arg);
        }
    }
    return GO_ON;
}

// The progress bar on standard error: only on a terminal, and only once
// the run has lasted a second.
struct progress {
    bool on = isatty(2) != 0;
    clock_type::time_point start = clock_type::now(), shown{};
    bool drawn = false;

    void update(uint64_t done, uint64_t total) {
        if (!on) return;
        const auto now = clock_type::now();
        if (now - start < std::chrono::seconds(1) || now - shown < std::chrono::milliseconds(100)) return;
        shown = now;
        const int width = 40, filled = static_cast<int>(width * done / total);
        const double seconds = std::chrono::duration<double>(now - start).count();
        std::fprintf(stderr, "\r[%s%s] %llu/%llu campaigns, %.1f s", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total), seconds);
        drawn = true;
    }
    void finish() {
        if (drawn) std::fputs("\r\033[K", stderr);
    }
};

// The files a signal that ends the run must take away: the outputs not
// in place yet. Kept as plain strings, as the handler may only unlink.
struct leftovers {
    std::array<std::array<char, PATH_MAX>, 3> files{};
};
leftovers left;

void keep_name(std::array<char, PATH_MAX>& slot, const std::string& path) {
    if (path.size() < slot.size()) std::memcpy(slot.data(), path.c_str(), path.size() + 1);
}

void take_leftovers_away(int signal) {
    for (const auto& f : left.files)
        if (f[0] != '\0') unlink(f.data());
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigaction(signal, &sa, nullptr);
    raise(signal);
}

const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_ending_signals(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : ENDING_SIGNALS) sigaction(sig, &sa, nullptr);
}

// A data file read once for the whole run: every campaign plays these
// bytes, whatever happens to the file meanwhile. None when it is no
// regular file that can be read: the game is then left to say so, from
// the file itself.
std::shared_ptr<const std::string> read_once(const std::string& path) {
    auto bytes = std::make_shared<std::string>();
    if (read_whole_file(path, SIZE_MAX, *bytes, true) != whole_file_read::ok) return nullptr;
    return bytes;
}

bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The outcomes taken in seed order, whatever order they come in: each goes
// into the table and the CSV as it comes, so that neither depends on the
// workers and nothing is kept of the campaigns but the few that came early.
struct collector {
    odds::table t;
    app::file_beside* csv = nullptr;
    uint64_t next = 0;
    std::map<uint64_t, odds::outcome> early;
    int unfinished = 0;

    void take(uint64_t k, const odds::outcome& o) {
        if (k != next) {
            early.emplace(k, o);
            return;
        }
        put(o);
        for (auto it = early.begin(); it != early.end() && it->first == next; it = early.erase(it)) put(it->second);
    }
    void put(const odds::outcome& o) {
        ++next;
        unfinished += o.winner < 0;
        odds::tally_add(t, o);
        if (csv != nullptr) csv->write(odds::csv_row(o, t.names));
    }
};

// Plays the seeds first + k for k = 1 .. count - 1 in this process.
void play_here(const settings& s, app::door_request& request, uint64_t count, collector& out, progress& bar) {
    for (uint64_t k = 1; k < count; ++k) {
        out.take(k, odds::play_seed(static_cast<uint32_t>(s.first + k), request));
        bar.update(k + 1, count);
    }
}

// The seeds after the first over jobs worker processes, each sending its
// outcomes down a pipe of its own. Returns false when a worker failed.
bool play_in_workers(const settings& s, app::door_request& request, int jobs, uint64_t count, collector& out,
                     progress& bar) {
    std::fflush(nullptr);
    struct worker {
        pid_t pid;
        int fd;
        std::string pending;
    };
    std::vector<worker> workers;
    uint64_t done = 1;
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            // The run's files are the parent's to take away.
            on_ending_signals(SIG_DFL);
            close(fds[0]);
            for (const worker& other : workers) close(other.fd);
            for (uint64_t k = 1 + static_cast<uint64_t>(w); k < count; k += static_cast<uint64_t>(jobs)) {
                const odds::outcome o = odds::play_seed(static_cast<uint32_t>(s.first + k), request);
                if (!write_all(fds[1], &o, sizeof o)) _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        workers.push_back(worker{pid, fds[0], {}});
    }
    bool ok = true;
    size_t open = workers.size();
    while (open > 0) {
        std::vector<pollfd> polls;
        for (const worker& w : workers)
            if (w.fd >= 0) polls.push_back(pollfd{w.fd, POLLIN, 0});
        if (poll(polls.data(), polls.size(), 100) < 0 && errno != EINTR) return false;
        for (worker& w : workers) {
            if (w.fd < 0) continue;
            bool ready = false;
            for (const pollfd& p : polls) ready = ready || (p.fd == w.fd && p.revents != 0);
            if (!ready) continue;
            char buffer[1 << 14];
            const ssize_t n = read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(w.fd);
                w.fd = -1;
                --open;
                if (!w.pending.empty()) ok = false;
                continue;
            }
            w.pending.append(buffer, static_cast<size_t>(n));
            size_t used = 0;
            for (; w.pending.size() - used >= sizeof(odds::outcome); used += sizeof(odds::outcome)) {
                odds::outcome o;
                std::memcpy(&o, w.pending.data() + used, sizeof o);
                const uint64_t k = static_cast<uint64_t>(o.seed - s.first);
                if (k > 0 && k < count) out.take(k, o);
                ++done;
            }
            w.pending.erase(0, used);
        }
        bar.update(done, count);
    }
    for (const worker& w : workers) {
        int status = 0;
        if (waitpid(w.pid, &status, 0) != w.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    return ok && done == count && out.next == count;
}

void say_lost(const char* what, const std::string& path, const std::string& error) {
    std::fprintf(stderr, "kavotia-odds: %s=%s: %s\n", what, app::escaped(path).c_str(), app::escaped(error).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const bool stdout_open = app::hold_standard_streams();
    host::own_writes_fail_instead_of_ending();
    settings s;
    const int parsed = parse(argc, argv, s);
    if (parsed != GO_ON) return parsed;
    const uint64_t count = uint64_t{s.last} - s.first + 1;

    // Before the first seed: the game's options, and no output in the
    // place of an input or of another output, and each can be made.
    app::door_request request;
    app::door_found found;
    const int refused = app::door_request_from_args(s.game_args, request, found);
    if (refused != GO_ON) return refused;
    request.keys.clear();
    std::string error;
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    const std::string settings_file = app::settings_path(env("HOME"), env("XDG_CONFIG_HOME"));
    if (app::outputs_clash({{"the roster", found.roster},
                            {"the pictures", found.pictures},
                            {"the settings file", settings_file}},
                           {{"--json", s.json}, {"--csv", s.csv}, {"--chart", s.chart}}, error, "kavotia-odds")) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    struct output {
        const char* what;
        const std::string& path;
        app::file_beside file;
    } outputs[] = {{"--json", s.json, {}}, {"--csv", s.csv, {}}, {"--chart", s.chart, {}}};
    on_ending_signals(take_leftovers_away);
    for (size_t i = 0; i < std::size(outputs); ++i) {
        output& o = outputs[i];
        if (o.path.empty()) continue;
        if (!o.file.open(o.path, error)) {
            say_lost(o.what, o.path, error);
            return 2;
        }
        keep_name(left.files[i], o.file.fresh_path());
    }

    // The roster and the pictures read once: every campaign plays them.
    request.roster.bytes = read_once(found.roster);
    request.pictures.bytes = read_once(found.pictures);

    // The first seed here: it tells whether the roster can be used at all.
    app::door_seen seen;
    const odds::outcome first = odds::play_seed(s.first, request, &seen);
    if (first.status == 2) return 2;  // the game's options were refused; the game said why
    if (first.winner < 0) {
        if (!seen.roster_fault.empty()) std::fprintf(stderr, "kavotia: %s\n", seen.roster_fault.c_str());
        std::fputs("kavotia-odds: the campaign cannot be played; the game says:\n", stderr);
        for (const std::string& line : odds::screen_message(seen))
            std::fprintf(stderr, "  %s\n", app::escaped(line).c_str());
        return 1;
    }
    // The others need nothing of the screen.
    request.read_screen = false;
    collector out;
    out.t = odds::tally_start(odds::roster_names(seen), s.first, s.last);
    if (!s.csv.empty()) {
        out.csv = &outputs[1].file;
        out.csv->write(odds::csv_header(out.t.names));
    }
    out.take(0, first);

    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    int jobs = s.jobs > 0 ? s.jobs : static_cast<int>(cores > 0 ? cores : 1);
    if (static_cast<uint64_t>(jobs) > count - 1) jobs = static_cast<int>(count - 1);
    progress bar;
    bool ok = true;
    if (jobs <= 1) {
        play_here(s, request, count, out, bar);
    } else {
        ok = play_in_workers(s, request, jobs, count, out, bar);
    }
    bar.finish();
    if (!ok) {
        std::fputs("kavotia-odds: a worker process failed; no table\n", stderr);
        return 1;
    }
    if (out.unfinished > 0) {
        std::fprintf(stderr, "kavotia-odds: %d campaigns did not reach the vote; no table\n", out.unfinished);
        return 1;
    }

    // The table, then the files; one that is lost is said, and the run ends
    // with the status of a lost output.
    odds::tally_finish(out.t);
    bool lost = false;
    error = std::strerror(EBADF);
    if (!stdout_open || !app::write_stream(stdout, odds::table_text(out.t, request.roster.name, request.days), error)) {
        std::fprintf(stderr, "kavotia-odds: the table (standard output): %s\n", app::escaped(error).c_str());
        lost = true;
    }
    if (!s.json.empty()) outputs[0].file.write(odds::table_json(out.t, request.roster.name, request.days));
    if (!s.chart.empty()) {
        const std::string png = odds::chart_png(out.t, request.roster.name, request.days);
        if (png.empty()) {
            say_lost("--chart", s.chart, host::png_failure());
            outputs[2].file.abandon();
            lost = true;
        } else {
            outputs[2].file.write(png);
        }
    }
    for (size_t i = 0; i < std::size(outputs); ++i) {
        output& o = outputs[i];
        if (!o.file.is_open()) continue;
        if (!o.file.commit(error)) {
            say_lost(o.what, o.path, error);
            lost = true;
        }
        left.files[i][0] = '\0';
    }
    return lost ? app::EXIT_OUTPUT_FAILED : 0;
}
