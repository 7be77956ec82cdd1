// kavotia-odds: who wins how often, and why, for a roster and the game's
// settings, from every seed of a range played through the game itself.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "odds.h"

namespace {

using clock_type = std::chrono::steady_clock;

// More seeds than this would not fit in memory with their outcomes.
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
    "on to win, and how often the candidate bribed, disclosed a rival's scandal and was\n"
    "confined.\n"
    "\n"
    "  --seeds=A-B     the seeds, A to B inclusive (or one seed N)\n"
    "  --jobs=N        worker processes (default: every core); the result is the same\n"
    "  --json=FILE     the whole table as JSON\n"
    "  --csv=FILE      one row a seed: seed, winner (index in roster order), ...\n"
    "  --chart=FILE    the win shares as a bar chart (PNG)\n";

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

// Returns -1 to go on, else the exit status.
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
            const bool ok = dash == std::string::npos
                                ? parse_number(v, UINT32_MAX, a) && (b = a, true)
                                : parse_number(v.substr(0, dash), UINT32_MAX, a) &&
                                      parse_number(v.substr(dash + 1), UINT32_MAX, b);
            if (!ok || a > b) {
                std::fprintf(stderr, "kavotia-odds: %s: expected --seeds=A-B, A <= B <= 4294967295\n", arg.c_str());
                return 2;
            }
            if (b - a + 1 > MOST_SEEDS) {
                std::fprintf(stderr, "kavotia-odds: %s: at most %llu seeds in one run\n", arg.c_str(),
                             static_cast<unsigned long long>(MOST_SEEDS));
                return 2;
            }
            s.first = static_cast<uint32_t>(a);
            s.last = static_cast<uint32_t>(b);
        } else if (value("--jobs", v)) {
            uint64_t n = 0;
            if (!parse_number(v, 1024, n) || n == 0) {
                std::fprintf(stderr, "kavotia-odds: %s: expected a number of jobs from 1 to 1024\n", arg.c_str());
                return 2;
            }
            s.jobs = static_cast<int>(n);
        } else if (value("--json", s.json) || value("--csv", s.csv) || value("--chart", s.chart)) {
            if ((arg.rfind("--json=", 0) == 0 && s.json.empty()) || (arg.rfind("--csv=", 0) == 0 && s.csv.empty()) ||
                (arg.rfind("--chart=", 0) == 0 && s.chart.empty())) {
                std::fprintf(stderr, "kavotia-odds: %s: expected a file name\n", arg.c_str());
                return 2;
            }
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr,
                         "kavotia-odds: %s: not an option of kavotia-odds (the game's own options -l, -d, -w "
                         "and -s are; see --help)\n",
                         arg.c_str());
            return 2;
        } else {
            s.game_args.push_back(arg);
        }
    }
    return -1;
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

// Plays the seeds first + k for k = from, from + step, ... below count.
// One process plays one seed after another: the game has one state.
void play_share(const settings& s, uint64_t from, uint64_t step, uint64_t count,
                std::vector<odds::outcome>& outcomes, progress* bar, uint64_t& done) {
    for (uint64_t k = from; k < count; k += step) {
        outcomes[k] = odds::play_seed(static_cast<uint32_t>(s.first + k), s.game_args);
        ++done;
        if (bar) bar->update(done, count);
    }
}

// The seeds after the first over jobs worker processes, each sending its
// outcomes down a pipe of its own. Returns false when a worker failed.
bool play_in_workers(const settings& s, int jobs, std::vector<odds::outcome>& outcomes, progress& bar,
                     uint64_t& done) {
    const uint64_t count = outcomes.size();
    std::fflush(nullptr);
    struct worker {
        pid_t pid;
        int fd;
        std::string pending;
    };
    std::vector<worker> workers;
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            for (const worker& other : workers) close(other.fd);
            for (uint64_t k = 1 + static_cast<uint64_t>(w); k < count; k += static_cast<uint64_t>(jobs)) {
                const odds::outcome o = odds::play_seed(static_cast<uint32_t>(s.first + k), s.game_args);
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
                if (k < count) outcomes[k] = o;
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
    return ok && done == count;
}

bool write_text(const std::string& path, const std::string& text, const char* what) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "kavotia-odds: %s=%s: %s\n", what, path.c_str(), std::strerror(errno));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    settings s;
    const int parsed = parse(argc, argv, s);
    if (parsed >= 0) return parsed;
    const uint64_t count = uint64_t{s.last} - s.first + 1;
    std::vector<odds::outcome> outcomes(count);

    // The first seed here: it tells whether the roster can be used at all.
    outcomes[0] = odds::play_seed(s.first, s.game_args);
    if (outcomes[0].status == 2) return 2;  // the game's options were refused; the game said why
    if (outcomes[0].winner < 0) {
        std::fputs("kavotia-odds: the campaign cannot be played; the game says:\n", stderr);
        for (const std::string& line : odds::screen_message()) std::fprintf(stderr, "  %s\n", line.c_str());
        return 1;
    }
    const std::vector<std::string> names = odds::roster_names();
    const std::string roster = campaign.roster_path;
    const int days = campaign.days_total;

    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    int jobs = s.jobs > 0 ? s.jobs : static_cast<int>(cores > 0 ? cores : 1);
    if (static_cast<uint64_t>(jobs) > count - 1) jobs = static_cast<int>(count - 1);
    progress bar;
    uint64_t done = 1;
    bool ok = true;
    if (jobs <= 1) {
        play_share(s, 1, 1, count, outcomes, &bar, done);
    } else {
        ok = play_in_workers(s, jobs, outcomes, bar, done);
    }
    bar.finish();
    if (!ok) {
        std::fputs("kavotia-odds: a worker process failed; no table\n", stderr);
        return 1;
    }
    int unfinished = 0;
    for (const odds::outcome& o : outcomes) unfinished += o.winner < 0;
    if (unfinished > 0) {
        std::fprintf(stderr, "kavotia-odds: %d campaigns did not reach the vote; no table\n", unfinished);
        return 1;
    }

    const odds::table t = odds::tally(outcomes, names, s.first, s.last);
    std::fputs(odds::table_text(t, roster, days).c_str(), stdout);
    bool written = true;
    if (!s.json.empty()) written = write_text(s.json, odds::table_json(t, roster, days), "--json") && written;
    if (!s.csv.empty()) written = write_text(s.csv, odds::outcomes_csv(outcomes, names), "--csv") && written;
    if (!s.chart.empty()) written = write_text(s.chart, odds::chart_png(t, roster, days), "--chart") && written;
    return written ? 0 : 1;
}
