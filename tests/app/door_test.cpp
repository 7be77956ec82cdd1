// The door into a game: a whole run sees what the golden runs of the
// program showed, a session given a key at a time sees what whole runs of
// the same keys see (several live in one process, each waiting in its own
// thread, and one closed at any point ends its game there), each place
// that reads keys says whose key it waits for, the door's judgement of a
// key there is a trial run's for every key value, a run that fails is
// never the game's end, and a roster or pictures held in memory play as
// their files.
#include "app/door.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "app/key_script.h"
#include "app/run.h"
#include "support/game_run.h"
#include "support/report_check.h"

namespace {

std::vector<uint16_t> keys_of(const std::string& script) {
    std::vector<uint16_t> keys;
    std::string error;
    EXPECT_TRUE(app::parse_key_script(script, false, keys, error)) << error;
    return keys;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The request of a golden run's arguments, its files in folder.
app::door_request request_of(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<std::string> all{"--no-config"};
    all.insert(all.end(), args.begin(), args.end());
    app::door_request request;
    app::door_found found;
    EXPECT_EQ(app::door_request_from_args(all, request, found), GO_ON);
    request.base_folder = folder;
    return request;
}

void expect_same(const app::door_seen& a, const app::door_seen& b) {
    EXPECT_EQ(a.waiting, b.waiting);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.reads, b.reads);
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(a.day, b.day);
    EXPECT_EQ(a.screen_crc, b.screen_crc);
    EXPECT_EQ(a.screen, b.screen);
    EXPECT_EQ(a.survey_taken, b.survey_taken);
    EXPECT_EQ(a.vote_taken, b.vote_taken);
    EXPECT_EQ(a.winner, b.winner);
    EXPECT_EQ(a.keys_taken, b.keys_taken);
    EXPECT_EQ(a.ticks, b.ticks);
    ASSERT_EQ(a.candidates.size(), b.candidates.size());
    for (size_t i = 0; i < a.candidates.size(); ++i) {
        const app::door_candidate &x = a.candidates[i], &y = b.candidates[i];
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.person, y.person);
        EXPECT_EQ(x.survey, y.survey);
        EXPECT_EQ(x.vote, y.vote);
        for (int d = 0; d < app::DEEDS; ++d) EXPECT_EQ(x.did[d], y.did[d]) << "candidate " << i << " deed " << d;
    }
}

// Each number of a report's array, or none for its null.
std::vector<int> numbers(const report_check::value* v) {
    std::vector<int> out;
    if (v != nullptr)
        for (const report_check::value& item : v->items) out.push_back(static_cast<int>(item.num));
    return out;
}

using app::door_reader;
using app::door_verdict;

std::shared_ptr<const std::string> held_bytes(const std::string& path) {
    return std::make_shared<const std::string>(file_text(path));
}

// A game of the default roster, its files held in memory.
app::door_request held_game(uint32_t seed, int days) {
    app::door_request request;
    request.seed = seed;
    request.days = days;
    request.roster = {"kavotia.dat", held_bytes(data_dir() + "/kavotia.dat")};
    request.pictures = {"kavotia.cg2", held_bytes(data_dir() + "/kavotia.cg2")};
    request.base_folder = temp_dir();
    return request;
}

// Two persons and six computer candidates, through days of turns, the
// survey and the vote, to the closing screen.
const char* const TWO_PERSONS =
    "<Enter><Space><Down><Space><Enter>"
    "<Right><Down><Enter><Right><Down><Enter>x"
    "<Down><Enter>5<Enter><Right><Down><Enter>x"
    "<Esc>n<Right><Down><Enter><Right><Down><Enter>xxxxxxxxxxxx";

// Sessions of three games played a key each in turn, with whole runs
// between them in the caller's own thread: each sees, after every key,
// what a whole run of its keys so far sees. Some are closed while they
// wait, at the start, mid-game, and after their end.
TEST(DoorSession, SessionsInOneProcessEachPlayTheirOwnGame) {
    struct game {
        app::door_request request;
        std::vector<uint16_t> keys;
        size_t close_after;  // keys played before the session is closed
    };
    std::vector<game> games = {
        {held_game(7, 2), keys_of(TWO_PERSONS), 1000},
        {held_game(8, 1), keys_of("<Enter><Enter>abc"), 1000},
        {held_game(9, 3), keys_of(TWO_PERSONS), 7},
        {held_game(10, 3), keys_of(TWO_PERSONS), 0},
    };
    std::vector<std::unique_ptr<app::door_session>> sessions;
    for (const game& g : games) sessions.push_back(std::make_unique<app::door_session>(g.request));
    for (size_t k = 0;; ++k) {
        bool any = false;
        for (size_t i = 0; i < games.size(); ++i) {
            game& g = games[i];
            if (!sessions[i]) continue;
            if (k >= g.keys.size() || k >= g.close_after) {
                sessions[i].reset();
                continue;
            }
            any = true;
            SCOPED_TRACE("game " + std::to_string(i) + ", key " + std::to_string(k));
            const app::door_seen seen = sessions[i]->play(g.keys[k]);
            app::door_request prefix = g.request;
            prefix.keys.assign(g.keys.begin(), g.keys.begin() + static_cast<long>(k) + 1);
            expect_same(seen, app::door_run(prefix));
        }
        if (!any) break;
    }
    // The first two played to their closing screens and the end.
    app::door_request whole = games[1].request;
    whole.keys = games[1].keys;
    EXPECT_FALSE(app::door_run(whole).waiting);
    EXPECT_EQ(app::door_run(whole).end, app::door_end::game_over);
}

// The threads of this process.
size_t threads_running() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory();
    return n;
}

// Opened and closed again at once, many times, and two hundred open
// together, then closed: each has a thread while it is open and none is
// left after, and nothing leaks (the sanitizer's leak check sees every
// session's memory given back).
TEST(DoorSession, ManySessionsOpenAndCloseCleanly) {
    const app::door_request request = held_game(3, 2);
    const size_t before = threads_running();
    for (int i = 0; i < 50; ++i) app::door_session session(request);
    EXPECT_EQ(threads_running(), before);
    std::vector<std::unique_ptr<app::door_session>> open;
    for (int i = 0; i < 200; ++i) {
        open.push_back(std::make_unique<app::door_session>(request));
        open.back()->play(keys_of("<Enter>")[0]);
    }
    EXPECT_EQ(threads_running(), before + 200);
    for (auto& s : open) {
        EXPECT_TRUE(s->seen().waiting);
        EXPECT_EQ(s->seen().reads, door_reader::creator);
    }
    open.clear();
    EXPECT_EQ(threads_running(), before);
}

// A host whose clock fails (as memory running out would) at its n-th
// reading, in the middle of the game.
class failing_host final : public host::Host {
public:
    explicit failing_host(int reads) : reads_left_(reads) {}
    void present(const uint8_t*, const host::cursor_state&) override {}
    void take_keys(std::deque<uint16_t>&) override {}
    uint32_t now() override {
        if (--reads_left_ == 0) throw std::bad_alloc();
        return ticks_;
    }
    void sleep(uint32_t until, bool) override {
        if (static_cast<int32_t>(until - ticks_) > 0) ticks_ = until;
    }

private:
    int reads_left_;
    uint32_t ticks_ = 0;
};

// A run that fails where the game goes on is said to have failed, never to
// have ended: the roster's file gone before the game reads it, memory
// running out under the game. A game that ends is said to end.
TEST(DoorSession, ARunThatFailsIsNotTheGamesEnd) {
    {
        SCOPED_TRACE("the roster's file gone");
        const std::string folder = temp_dir();
        const std::string roster = folder + "/vanishing.dat";
        {
            std::ofstream out(roster, std::ios::binary);
            out << *held_bytes(data_dir() + "/kavotia.dat");
        }
        app::door_request request = held_game(4, 2);
        request.roster = {roster, nullptr};
        app::door_session session(request);
        ASSERT_TRUE(session.seen().waiting);
        ASSERT_EQ(unlink(roster.c_str()), 0);
        const app::door_seen& seen = session.play(keys_of("<Enter>")[0]);
        EXPECT_FALSE(seen.waiting);
        EXPECT_EQ(seen.end, app::door_end::failed);
        EXPECT_NE(seen.failure.find("can't be found"), std::string::npos) << seen.failure;
    }
    {
        SCOPED_TRACE("memory running out mid-game");
        app::door_request request = held_game(4, 2);
        failing_host host(40);
        request.host = &host;
        app::door_session session(request);
        for (const uint16_t key : keys_of(TWO_PERSONS)) {
            if (!session.seen().waiting) break;
            session.play(key);
        }
        const app::door_seen& seen = session.seen();
        EXPECT_FALSE(seen.waiting);
        EXPECT_EQ(seen.end, app::door_end::failed);
        EXPECT_EQ(seen.status, app::EXIT_RUN_FAILED);
        EXPECT_FALSE(seen.failure.empty());
    }
    {
        SCOPED_TRACE("the game played to its end, and quit");
        app::door_request request = held_game(4, 1);
        app::door_session ended(request);
        for (const uint16_t key : keys_of("<Enter><Enter>abc")) ended.play(key);
        EXPECT_EQ(ended.seen().end, app::door_end::game_over);
        app::door_session quit(request);
        for (const uint16_t key : keys_of("<Enter><Space><Enter><Esc>y")) quit.play(key);
        EXPECT_EQ(quit.seen().end, app::door_end::game_exit);
        EXPECT_EQ(quit.seen().status, 1);
    }
}

// A reading place of the game: the keys that reach it, and the seats of
// the game played there.
struct reading_place {
    const char* name;
    const char* keys;
    int seats;
    door_reader reads;
    int16_t seat;
    int refused;  // of the 65 535 key values
};

const reading_place PLACES[] = {
    // Enter and Ctrl+Enter (a character of 13 or 10, whatever the scan
    // code) leave the set-up.
    {"SetUpNoneMarked", "<Enter>", 2, door_reader::creator, -1, 512},
    {"SetUpOneMarked", "<Enter><Space>", 2, door_reader::creator, -1, 512},
    {"SetUpTwoMarked", "<Enter><Space><Down><Space>", 2, door_reader::creator, -1, 0},
    {"SetUpThreeMarked", "<Enter><Space><Down><Space><Down><Space>", 2, door_reader::creator, -1, 512},
    {"APersonsTurn", "<Enter><Space><Down><Space><Enter><Right><Down><Enter>", 2, door_reader::candidate, 1, 0},
    // y and Y, and the keys with no character whose scan code reads as one
    // of them (Shift+F6 is Y).
    {"TheQuitQuestion", "<Enter><Space><Down><Space><Enter><Right><Down><Enter><Esc>", 2, door_reader::quit, 1, 514},
    {"AnyKey", "<Enter><Enter>", 0, door_reader::anyone, -1, 0},
};

void PrintTo(const reading_place& p, std::ostream* out) { *out << p.name; }

class DoorJudge : public ::testing::TestWithParam<reading_place> {};

// What a trial run of the key shows: the game ended by it (not at its
// end), or the set-up left with another number of persons than seats.
door_verdict trial_verdict(const app::door_request& at, const app::door_seen& before, uint16_t key, int seats) {
    app::door_request trial = at;
    trial.keys.push_back(key);
    const app::door_seen after = app::door_run(trial);
    if (!before.waiting) return door_verdict::not_waiting;
    if (!after.waiting && after.status != 0) return door_verdict::ends_game;
    int persons = 0;
    for (const app::door_candidate& c : after.candidates) persons += c.person;
    if (before.reads == door_reader::creator && after.reads != door_reader::creator && persons != seats)
        return door_verdict::persons;
    return door_verdict::taken;
}

// Every key value at the place: the door's judgement, from what was seen
// there alone, is the trial run's.
TEST_P(DoorJudge, EveryKeyAsATrialRunShowsIt) {
    const reading_place& p = GetParam();
    app::door_request at = held_game(7, 2);
    at.read_screen = false;
    at.keys = keys_of(p.keys);
    const app::door_seen seen = app::door_run(at);
    ASSERT_TRUE(seen.waiting);
    ASSERT_EQ(seen.reads, p.reads);
    int refused = 0;
    for (uint32_t value = 1; value <= 0xFFFF; ++value) {
        const uint16_t key = static_cast<uint16_t>(value);
        const app::door_judgement judged = app::door_judge(seen, key, p.seats);
        ASSERT_EQ(judged.reads, p.reads);
        ASSERT_EQ(judged.seat, p.seat);
        ASSERT_EQ(judged.verdict, trial_verdict(at, seen, key, p.seats)) << "key " << value;
        refused += judged.verdict != door_verdict::taken;
    }
    EXPECT_EQ(refused, p.refused);
}

INSTANTIATE_TEST_SUITE_P(AtEachReadingPlace, DoorJudge, ::testing::ValuesIn(PLACES),
                         [](const ::testing::TestParamInfo<reading_place>& info) { return info.param.name; });

// Where the game is not waiting, nothing is taken.
TEST(DoorJudgeAtTheEnd, AGameOverTakesNoKey) {
    app::door_request request = held_game(7, 1);
    request.keys = keys_of("<Enter><Enter>abc");
    const app::door_seen seen = app::door_run(request);
    ASSERT_FALSE(seen.waiting);
    EXPECT_EQ(app::door_judge(seen, keys_of("<Enter>")[0], 0).verdict, door_verdict::not_waiting);
}

}  // namespace

// Every golden run of the program, played through the door in this
// process: the same status, day, winner, survey, vote, candidates, and the
// same last screen.
TEST(Door, AWholeRunSeesWhatTheProgramShowed) {
    const std::string folder = rosters_dir();
    const std::string golden = std::string(FIXTURE_DIR) + "/golden/";
    for (const golden_case& c : golden_cases()) {
        SCOPED_TRACE(c.name);
        const app::door_seen seen = app::door_run(request_of(c.args, folder));
        report_check::value report;
        std::string error;
        ASSERT_TRUE(report_check::reader(file_text(golden + c.name + ".json")).read(report, error)) << error;
        const int status = static_cast<int>(report.get("exit_status")->num);
        EXPECT_EQ(seen.status, status);
        EXPECT_EQ(seen.waiting, status == host::NO_MORE_KEYS);
        EXPECT_EQ(seen.day, static_cast<int>(report.get("day")->num));
        const report_check::value* winner = report.get("winner");
        EXPECT_EQ(seen.winner, winner->kind == report_check::value::null ? -1 : static_cast<int>(winner->num));
        const std::vector<int> survey = numbers(report.get("survey")), vote = numbers(report.get("vote"));
        EXPECT_EQ(seen.survey_taken, !survey.empty());
        EXPECT_EQ(seen.vote_taken, !vote.empty());
        const std::vector<report_check::value>& candidates = report.get("candidates")->items;
        ASSERT_EQ(seen.candidates.size(), candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_EQ(seen.candidates[i].name, candidates[i].get("name")->str);
            EXPECT_EQ(seen.candidates[i].person, candidates[i].get("is_human")->num != 0);
            if (!survey.empty()) {
                EXPECT_EQ(seen.candidates[i].survey, survey[i]);
            }
            if (!vote.empty()) {
                EXPECT_EQ(seen.candidates[i].vote, vote[i]);
            }
        }
        const std::string err = file_text(golden + c.name + ".err");
        EXPECT_EQ(seen.roster_fault.empty() ? "" : "kavotia: " + seen.roster_fault + "\n",
                  err == "kavotia: no more keys\n" ? "" : err);
        EXPECT_EQ(seen.screen, last_screen(file_text(golden + c.name + ".log")));
        // The headless host's clock at the end, as the frame log's last line has it.
        const std::string frames = file_text(golden + c.name + ".frames");
        const size_t last = frames.rfind('\n', frames.size() - 2) + 1;
        EXPECT_EQ(std::to_string(seen.ticks), frames.substr(last, frames.find(' ', last) - last));
        EXPECT_EQ(seen.screen_crc, run_screen_checksum());
    }
}

// A session given its keys one at a time sees, after each, what a whole
// run of the keys so far sees; a key after the end changes nothing.
TEST(Door, ASessionKeyByKeyIsTheWholeRunOfItsKeys) {
    const std::string folder = rosters_dir();
    for (const char* name : {"quit_from_turn", "human_every_command", "human_two_roster_three", "computer_d1_seed7"}) {
        SCOPED_TRACE(name);
        app::door_request whole;
        for (const golden_case& c : golden_cases())
            if (c.name == name) whole = request_of(c.args, folder);
        ASSERT_FALSE(whole.keys.empty());
        app::door_request first = whole;
        first.keys.clear();
        app::door_session session(first);
        app::door_request prefix = first;
        expect_same(session.seen(), app::door_run(prefix));
        for (size_t i = 0; i < whole.keys.size() && session.seen().waiting; ++i) {
            SCOPED_TRACE("key " + std::to_string(i));
            const app::door_seen seen = session.play(whole.keys[i]);
            prefix.keys.push_back(whole.keys[i]);
            expect_same(seen, app::door_run(prefix));
        }
        const app::door_seen end = app::door_run(whole);
        expect_same(session.seen(), end);
        if (!end.waiting) {
            expect_same(session.play(keys_of("<Enter>")[0]), end);
            EXPECT_EQ(session.keys().size(), prefix.keys.size());
        }
    }
}

// The game waits at each place that reads keys, and says there whose key
// it is: the session's answer at the place, the keys played one at a time.
TEST(Door, EachReadingPlaceSaysWhoseKeyTheGameWaitsFor) {
    using app::door_reader;
    struct place {
        const char* name;
        std::string keys;
        bool waiting;
        door_reader reads;
        int16_t current;  // for a person's turn and the quit question
        int persons;
    };
    const std::string persons01 = "<Enter><Space><Down><Space><Enter>";
    const std::string rest = "<Right><Down><Enter>";
    const std::vector<place> places = {
        {"the start screen", "", true, door_reader::start, 0, 0},
        {"the start screen, Days changed", "<Down><Space>", true, door_reader::start, 0, 0},
        {"the set-up screen", "<Enter>", true, door_reader::creator, 0, 0},
        {"the set-up screen, one marked", "<Enter><Space><Down>", true, door_reader::creator, 0, 1},
        {"the first person's turn", persons01, true, door_reader::candidate, 0, 2},
        {"the quit question", persons01 + "<Esc>", true, door_reader::quit, 0, 2},
        {"the quit question answered no", persons01 + "<Esc>n", true, door_reader::candidate, 0, 2},
        {"the second person's turn", persons01 + rest, true, door_reader::candidate, 1, 2},
        {"the second person's quit question", persons01 + rest + "<Esc>", true, door_reader::quit, 1, 2},
        {"the survey's key", persons01 + rest + rest, true, door_reader::anyone, 1, 2},
        {"the next day's first turn", persons01 + rest + rest + "x", true, door_reader::candidate, 0, 2},
        {"the quit question answered yes", persons01 + "<Esc>y", false, door_reader::candidate, 0, 2},
        {"all the computer's: the survey", "<Enter><Enter>", true, door_reader::anyone, 0, 0},
        {"all the computer's: the closing screen", "<Enter><Enter>ab", true, door_reader::anyone, 0, 0},
        {"the end of the game", "<Enter><Enter>abc", false, door_reader::anyone, 0, 0},
    };
    app::door_request request;
    request.seed = 7;
    request.days = 3;
    request.roster.name = data_dir() + "/kavotia.dat";
    for (const place& p : places) {
        SCOPED_TRACE(p.name);
        app::door_session session(request);
        for (const uint16_t key : keys_of(p.keys)) session.play(key);
        const app::door_seen& seen = session.seen();
        EXPECT_EQ(seen.waiting, p.waiting);
        EXPECT_EQ(seen.status, p.waiting ? host::NO_MORE_KEYS : p.reads == door_reader::candidate ? 1 : 0);
        EXPECT_EQ(seen.reads, p.reads);
        ASSERT_EQ(seen.candidates.size(), p.reads == door_reader::start ? 0u : 8u);
        int persons = 0;
        for (const app::door_candidate& c : seen.candidates) persons += c.person;
        if (p.reads != door_reader::start) {
            EXPECT_EQ(persons, p.persons);
        }
        if (p.reads == door_reader::candidate || p.reads == door_reader::quit) {
            EXPECT_EQ(seen.current, p.current);
            EXPECT_TRUE(seen.candidates[seen.current].person);
        }
    }
}

// The roster and the pictures given as bytes play as their files do, from
// a folder that has neither; without them there the game says so.
TEST(Door, DataHeldInMemoryPlaysAsItsFiles) {
    const std::string rosters = rosters_dir();
    const std::string empty = temp_dir();
    app::door_request from_files = request_of({"--seed=5", "-lthree.dat", "-d4", "--keys=<Enter><Enter>ab"}, rosters);
    const app::door_seen on_disk = app::door_run(from_files);
    ASSERT_EQ(on_disk.candidates.size(), 3u);

    app::door_request held = from_files;
    held.base_folder = empty;
    held.data_folders.clear();
    const app::door_seen lacking = app::door_run(held);
    EXPECT_FALSE(lacking.waiting);
    EXPECT_TRUE(lacking.candidates.empty());

    held.roster.bytes = std::make_shared<const std::string>(file_text(rosters + "/three.dat"));
    held.pictures.bytes = std::make_shared<const std::string>(file_text(rosters + "/kavotia.cg2"));
    expect_same(app::door_run(held), on_disk);

    // The pictures named as another file: read from there.
    held.pictures.bytes = nullptr;
    held.pictures.name = rosters + "/kavotia.cg2";
    expect_same(app::door_run(held), on_disk);
    // Without them the title lacks its picture.
    held.keys.clear();
    const app::door_seen title = app::door_run(held);
    EXPECT_NE(title.screen.find('#'), std::string::npos);
    held.pictures.name = "kavotia.cg2";
    const app::door_seen bare = app::door_run(held);
    EXPECT_EQ(bare.reads, app::door_reader::start);
    EXPECT_EQ(bare.screen.find('#'), std::string::npos);
}

// The game's options as values are what its own letters give, out of
// range ones too: days outside 1..60 are 30, a wait outside 0..3 is 2.
TEST(Door, TypedOptionsPlayAsTheGamesOwnLetters) {
    const std::string folder = rosters_dir();
    struct option_case {
        int days, wait;
        bool show;
        const char* letters[3];
    } cases[] = {
        {1, 0, false, {"-d1", "-w0", ""}},   {60, 3, true, {"-d60", "-w3", "-s"}},
        {0, 4, false, {"-d0", "-w4", ""}},   {61, -1, true, {"-d61", "-w9", "-s"}},
        {1000, 2, false, {"-d999", "-w2", ""}}, {-5, 1, false, {"-dx", "-w1", ""}},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(std::string(c.letters[0]) + " " + c.letters[1] + " " + c.letters[2]);
        std::vector<std::string> args{"--seed=3", "--keys=<Enter><Enter>abc"};
        for (const char* letter : c.letters)
            if (*letter != '\0') args.push_back(letter);
        const app::door_request by_letters = request_of(args, folder);
        app::door_request typed = request_of({"--seed=3", "--keys=<Enter><Enter>abc"}, folder);
        typed.days = c.days;
        typed.wait = c.wait;
        typed.show_actions = c.show;
        expect_same(app::door_run(typed), app::door_run(by_letters));
    }
}
