// A soak of whole headless games, in this process: random seeds and
// settings, rosters good and broken, and random keys. Every game has to end
// by itself, soon, with one of the game's statuses (0 after the vote or an
// unusable roster, 1 on quitting, 3 when the keys run out), say nothing on
// standard error but "no more keys", and leave a report that keeps its
// rules. Some games are played twice, to show that nothing of one run leaks
// into the next. The games come from one fixed master seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "campaign/campaign.h"
#include "support/game_run.h"
#include "support/report_check.h"

// Where the sanitizers write their reports, when the build has them.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace {

constexpr uint64_t MASTER_SEED = 0x6B61766F74696121ull;
constexpr int GAMES = 3200;                            // in all, over the parts below
constexpr int PARTS = 8;                               // one test (and one ctest entry) each
constexpr int REPLAY_EVERY = 16;                       // this often a game is played a second time
constexpr auto GAME_BOUND = std::chrono::seconds(30);  // far beyond any game

// splitmix64: the same games on every machine and library.
struct dice {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }
};

// ---- rosters ---------------------------------------------------------------

std::string random_name(dice& d) {
    static const char* const NAMES[] = {"Ambrose", "Corvina",  "Delacroix", "Fenwick",        "Gallardo",
                                        "Haverly", "Ishikawa", "Kestrel",   "O'Neill-Smythe", ""};
    switch (d.below(5)) {
        case 0: {  // long, past the 19 characters a name keeps
            std::string s;
            for (int n = d.between(15, 70); n > 0; --n) s += static_cast<char>(d.between('a', 'z'));
            return s;
        }
        case 1: {  // any bytes a name may hold: blanks, controls, high bytes
            std::string s;
            for (int n = d.between(0, 25); n > 0; --n) {
                char c = static_cast<char>(d.between(1, 255));
                if (c != ',' && c != '\n' && c != ';' && c != '\r' && c != 26) s += c;
            }
            return s;
        }
        default: return std::string(d.chance(20) ? "  " : "") + d.pick(NAMES);
    }
}

std::string random_number(dice& d) {
    static const char* const ODD[] = {"",     " ",        "+",     "-",      "x",     "0",      "-0",          "+7",
                                      " 50 ", "50 votes", "32767", "-32768", "32768", "-32769", "99999999999", "007"};
    switch (d.below(4)) {
        case 0: return std::to_string(d.between(-32768, 32767));
        case 1: return d.pick(ODD);
        default: return std::string(d.chance(30) ? " " : "") + std::to_string(d.between(0, 99));
    }
}

std::string random_roster(dice& d) {
    const bool broken = d.chance(25);
    const std::string eol = d.chance(30) ? "\r\n" : "\n";
    std::string text;
    if (d.chance(40)) text += "; the candidates" + eol;
    const int count = d.between(1, 9);
    for (int i = 0; i < count; ++i) {
        if (d.chance(15)) text += ";" + random_name(d) + eol;  // a comment line
        text += random_name(d);
        for (int f = 0; f < 5; ++f) text += "," + random_number(d);
        const bool last = i == count - 1;
        if (last && d.chance(20)) {
            if (d.chance(50)) text += " ; the last";  // harmless at the end
            if (d.chance(50))
                text +=
                    "\x1a"
                    "after the end,1,2,3,4,5\n";
            break;  // no newline after the last record
        }
        text += eol;
    }
    if (broken) {
        switch (d.below(7)) {
            case 0: text += eol; break;                            // an empty line at the end
            case 1: text.insert(0, "A,1,2,3" + eol); break;        // too few fields
            case 2: text.insert(0, "A,1,2,3,4,5,6" + eol); break;  // too many
            case 3: text.insert(0, "A,1,2,3,4,5 ; joins" + eol); break;
            case 4: text.insert(text.size() / 2, ","); break;
            case 5: text.insert(text.size() / 2, eol); break;
            case 6: text.resize(d.below(static_cast<int>(text.size()) + 1)); break;
        }
    }
    if (d.chance(5)) text += "\x1a";
    return text;
}

// ---- keys --------------------------------------------------------------------

// Every key the game reads, and some it does not.
// clang-format off
const char* const ANY_KEY[] = {
    "<Enter>", "<Enter>", "<Enter>", "<C-Enter>", "<Esc>", "<BS>", "<Space>", "<Space>", "<Up>", "<Down>",
    "<Left>",  "<Right>", "0",       "1",         "2",     "3",    "4",       "5",       "9",    "y",
    "Y",       "n",       "N",       "a",         "q",     "-",    "<Tab>",   "<F1>",    "<Home>", "<Del>",
    "<x0000>", "<x4800>", "<x0048>", "<x1C00>",  "<x000D>", "<x0A00>"};
// clang-format on
const char* const MENU_KEY[] = {"<Up>", "<Down>", "<Left>", "<Right>", "<Enter>", "<Enter>", "<Enter>", "1",
                                "2",    "5",      "9",      "0",       "<BS>",    "<Esc>",   "n"};

std::string random_keys(dice& d) {
    std::string keys;
    if (d.chance(10)) {  // anything at all
        for (int n = d.between(0, 120); n > 0; --n) keys += d.pick(ANY_KEY);
        return keys;
    }
    // The start screen: settings, now and then a new roster path, rarely Esc.
    for (int n = d.between(0, 6); n > 0; --n) {
        static const char* const START[] = {"<Space>", "<Space>", "<Up>", "<Down>", "<Left>", "a"};
        keys += d.pick(START);
    }
    if (d.chance(5)) keys += "<Esc>";
    if (d.chance(4)) {
        static const char* const PATHS[] = {
            "kavotia.dat", "nothere",     "",
            ".",           "kavotia.cg2", "a/very/long/path/that/runs/on/and/on/past/forty/eight/letters/x"};
        keys += std::string("<Down><Down><Space>") + d.pick(PATHS) + (d.chance(80) ? "<Enter>" : "<Esc>");
    }
    keys += d.chance(90) ? "<Enter>" : "<C-Enter>";
    // The set-up screen: who plays.
    for (int n = d.chance(50) ? 0 : d.between(1, 12); n > 0; --n) {
        static const char* const SETUP[] = {"<Space>", "<Down>", "<Down>", "<Up>", "x"};
        keys += d.pick(SETUP);
    }
    keys += "<Enter>";
    // The days: menus and numbers, the quit question now and then.
    for (int n = d.between(0, 150); n > 0; --n) {
        if (d.chance(2))
            keys += d.chance(40) ? "<Esc>y" : "<Esc>n";
        else
            keys += d.chance(70) ? d.pick(MENU_KEY) : d.pick(ANY_KEY);
    }
    return keys;
}

// ---- one game -------------------------------------------------------------------

struct game_case {
    int number = 0;
    uint32_t seed = 0;
    std::vector<std::string> options;  // the game's own
    std::string roster;
    std::string keys;
};

game_case make_case(int number) {
    dice d{MASTER_SEED ^ (static_cast<uint64_t>(number) * 0x2545F4914F6CDD1Dull)};
    game_case c;
    c.number = number;
    c.seed = static_cast<uint32_t>(d.next());
    const int days = d.chance(55) ? d.between(1, 12) : d.chance(60) ? d.between(13, 30) : d.between(31, 60);
    c.options.push_back("-d" + std::to_string(days));
    c.options.push_back("-w" + std::to_string(d.below(4)));
    if (d.chance(30)) c.options.push_back("-s");
    c.roster = random_roster(d);
    c.keys = random_keys(d);
    return c;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string describe(const game_case& c) {
    std::string s = "game " + std::to_string(c.number) + ": --seed=" + std::to_string(c.seed);
    for (const std::string& o : c.options) s += " " + o;
    s += " --keys='" + c.keys + "'\n  roster: \"" + escaped(c.roster) + "\"";
    return s;
}

struct game_end {
    int status = -1;
    std::string report;
    std::string err;
};

// Stops the whole test, naming the game, when one runs past the bound.
class watchdog {
public:
    explicit watchdog(int err_fd) : err_fd_(err_fd), thread_([this] { watch(); }) {}
    ~watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void start(const std::string& what) {
        std::lock_guard<std::mutex> lock(m_);
        what_ = what;
        ++generation_;
        running_ = true;
        cv_.notify_all();
    }
    void stop() {
        std::lock_guard<std::mutex> lock(m_);
        running_ = false;
        cv_.notify_all();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(m_);
        while (!done_) {
            if (!running_) {
                cv_.wait(lock);
                continue;
            }
            const uint64_t g = generation_;
            if (!cv_.wait_for(lock, GAME_BOUND, [&] { return done_ || !running_ || generation_ != g; })) {
                std::string msg = "\nsoak: this game ran past its bound and never ended:\n" + what_ + "\n";
                (void)!write(err_fd_, msg.data(), msg.size());
                std::abort();
            }
        }
    }
    int err_fd_;
    std::mutex m_;
    std::condition_variable cv_;
    std::string what_;
    uint64_t generation_ = 0;
    bool running_ = false;
    bool done_ = false;
    std::thread thread_;
};

class Soak : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        dir_ = data_dir();
        std::filesystem::current_path(dir_);
        // What the game writes on standard error goes to a file of its own;
        // the sanitizers keep reporting where standard error was.
        std::fflush(stderr);
        saved_err_ = dup(2);
        int fd = open((dir_ + "/stderr").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        dup2(fd, 2);
        close(fd);
        if (__sanitizer_set_report_fd)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(saved_err_)));
        dog_ = std::make_unique<watchdog>(saved_err_);
    }
    void TearDown() override {
        dog_.reset();
        std::fflush(stderr);
        dup2(saved_err_, 2);
        close(saved_err_);
        if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(2)));
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }

    game_end play(const game_case& c) {
        write_file("kavotia.dat", c.roster);
        std::remove("report.json");
        std::fflush(stderr);
        (void)!ftruncate(2, 0);
        std::vector<std::string> args = {"kavotia", "--display=none", "--seed=" + std::to_string(c.seed),
                                         "--keys=" + c.keys, "--report=report.json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        dog_->start(describe(c));
        game_end end;
        end.status = kavotia_main(static_cast<int>(args.size()), argv.data());
        dog_->stop();
        std::fflush(stderr);
        end.report = read_file("report.json");
        end.err = read_file(dir_ + "/stderr");
        return end;
    }

    std::filesystem::path old_dir_;
    std::string dir_;
    int saved_err_ = -1;
    std::unique_ptr<watchdog> dog_;
};

TEST_P(Soak, GamesEndByThemselvesAndKeepTheirRules) {
    const int part = GetParam();
    int by_status[4] = {0, 0, 0, 0};
    int refused = 0, voted = 0, humans = 0, replays = 0;
    for (int number = part * GAMES / PARTS; number < (part + 1) * GAMES / PARTS; ++number) {
        const game_case c = make_case(number);
        const game_end end = play(c);
        SCOPED_TRACE(describe(c));
        ASSERT_TRUE(end.status == 0 || end.status == 1 || end.status == host::NO_MORE_KEYS) << "status " << end.status;
        ++by_status[end.status];
        refused += end.status == 0 && end.report.find("\"candidates\": []") != std::string::npos;
        voted += end.report.find("\"winner\": null") == std::string::npos;
        humans += end.report.find("\"is_human\": 1") != std::string::npos;
        // A roster the game cannot use is named on standard error, its file,
        // its line and its field: one line "kavotia: PATH...", the path as
        // given or typed on the start screen.
        const bool roster_refused = end.status == 0 && end.report.find("\"candidates\": []") != std::string::npos;
        if (roster_refused) {
            EXPECT_EQ(end.err.rfind("kavotia: ", 0), 0u) << end.err;
            EXPECT_EQ(std::count(end.err.begin(), end.err.end(), '\n'), 1) << end.err;
        } else {
            EXPECT_EQ(end.err, end.status == host::NO_MORE_KEYS ? "kavotia: no more keys\n" : "") << "standard error";
        }
        const std::vector<std::string> broken = report_check::broken_rules(end.report, end.status);
        for (const std::string& rule : broken) ADD_FAILURE() << "report: " << rule << "\n" << end.report;
        if (!broken.empty() || (!roster_refused && end.err.size() > 40))
            return;  // one game's faults are enough to read
        if (number % REPLAY_EVERY == 0) {
            const game_end again = play(c);
            EXPECT_EQ(again.status, end.status) << "played twice";
            EXPECT_EQ(again.report, end.report) << "played twice";
            ++replays;
        }
    }
    // Each part should see every way a game ends; a generator that stopped
    // reaching one would leave that end untested.
    EXPECT_GT(by_status[0], 0) << "no game ended by itself after the vote or at the roster";
    EXPECT_GT(by_status[1], 0) << "no game was quit";
    EXPECT_GT(by_status[3], 0) << "no game ran out of keys";
    EXPECT_GT(voted, 0) << "no campaign reached its winner";
    EXPECT_GT(refused, 0) << "no roster was refused";
    std::printf(
        "soak part %d: %d games ended 0 (%d of them with a winner, %d at the roster), %d ended 1, "
        "%d ended 3; %d had people playing; %d played twice\n",
        part, by_status[0], voted, refused, by_status[1], by_status[3], humans, replays);
}

INSTANTIATE_TEST_SUITE_P(Parts, Soak, ::testing::Range(0, PARTS));

}  // namespace
