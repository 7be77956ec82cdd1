// The door into a game: a request played through the game in this
// process, and what was seen read from the game's state where it stopped.
#include "app/door.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <pthread.h>
#include <sched.h>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#endif

#include "app/outputs.h"
#include "app/run.h"
#include "app/screen_log.h"
#include "pc/whole_file.h"
#include "campaign/campaign.h"
#include "campaign/game.h"
#include "campaign/report.h"
#include "pc/crc32.h"
#include "toolkit/files.h"
#include "toolkit/keyboard.h"
#include "toolkit/screen.h"
#include "toolkit/seam.h"
#include "toolkit/state.h"
#include "screens/regions.h"
#include "screens/screens.h"

namespace app {

static_assert(static_cast<int16_t>(door_reader::start) == READS_START);
static_assert(static_cast<int16_t>(door_reader::creator) == READS_CREATOR);
static_assert(static_cast<int16_t>(door_reader::candidate) == READS_CANDIDATE);
static_assert(static_cast<int16_t>(door_reader::anyone) == READS_ANYONE);
static_assert(static_cast<int16_t>(door_reader::quit) == READS_QUIT);
static_assert(DOOR_MOST_CANDIDATES == MAX_CANDIDATES);

namespace {

// The host of a request that gives none: nothing shown, a clock that a
// wait moves on at once, and the run's end, quietly, at a key wanted past
// the last one given.
class unseen_host final : public host::Host {
public:
    void present(const uint8_t*, const host::cursor_state&) override {}
    void take_keys(std::deque<uint16_t>&) override {}
    uint32_t now() override { return ticks_; }
    void sleep(uint32_t until, bool) override {
        if (until == host::FOREVER) throw host::run_end{host::NO_MORE_KEYS};
        if (static_cast<int32_t>(until - ticks_) > 0) ticks_ = until;
    }

private:
    uint32_t ticks_ = 0;
};

// The keys the game took, counted under the hooks of the run (the
// thread's own, as the game's state is).
GAME_STATE size_t keys_taken = 0;
GAME_STATE ToolkitHooks outer{nullptr, nullptr, nullptr};
void count_key(uint16_t key) {
    ++keys_taken;
    if (outer.key_taken != nullptr) outer.key_taken(key);
}

// The pictures' bytes: the request's, else its file's when one is named
// in place of the game's own name, read once for the run.
std::shared_ptr<const std::string> picture_bytes(const door_file& pictures) {
    if (pictures.bytes || pictures.name == "kavotia.cg2") return pictures.bytes;
    auto bytes = std::make_shared<std::string>();
    if (read_whole_file(pictures.name, SIZE_MAX, *bytes, true) != whole_file_read::ok) return nullptr;
    return bytes;
}

int16_t held_to_16(int value, int low, int high) { return static_cast<int16_t>(std::clamp(value, low, high)); }

// What was seen of the game's state where it stopped; the screen read
// whole, or through the memo of the screens read before when one is given.
void read_seen(door_seen& seen, bool read_screen, screen_memo* memo) {
    seen.keys_taken = keys_taken;
    seen.reads = static_cast<door_reader>(campaign.reads);
    seen.current = campaign.current;
    seen.day = campaign.day;
    const int16_t* const counts[DEEDS] = {results.speeches, results.performances, results.employs,
                                          results.cars,     results.posters,      results.rests,
                                          results.bribes,   results.scandals,     results.confinements};
    seen.candidates.resize(static_cast<size_t>(std::clamp<int>(campaign.candidate_count, 0, MAX_CANDIDATES)));
    for (size_t i = 0; i < seen.candidates.size(); ++i) {
        const Candidate& c = campaign.candidates[i];
        door_candidate& out = seen.candidates[i];
        out.name = c.name;
        out.person = c.is_human != 0;
        out.survey = results.survey[i];
        out.vote = results.vote[i];
        for (int d = 0; d < DEEDS; ++d) out.did[d] = counts[d][i];
    }
    if (read_screen) {
        if (memo != nullptr)
            seen.screen = next_screen_text("", *memo);
        else
            seen.screen = screen_text(scr_image());
        seen.screen_crc = crc32_of(reinterpret_cast<const uint8_t*>(seen.screen.data()), seen.screen.size());
    }
    seen.survey_taken = results.survey_taken != 0;
    seen.vote_taken = results.vote_taken != 0;
    seen.winner = results.vote_taken ? results.winner : -1;
    if (results.roster_fault != nullptr)
        seen.roster_fault = escaped(campaign.roster_path) +
                            (results.roster_line > 0 ? ":" + std::to_string(results.roster_line) : "") + ": " +
                            results.roster_fault;
    // A roster that could not be opened is the machine's failure, not the
    // game's: the same keys may play on another time.
    if (results.roster_fault == ROSTER_NOT_FOUND) {
        seen.end = door_end::failed;
        seen.failure = seen.roster_fault;
    }
}

// The request's game made fresh in this thread, its options used, its
// host and its hooks installed and its keys queued. Returns 0 to play, else
// the status of the options refused.
int begin_game(const door_request& request, const ToolkitHooks& hooks, host::Host& host) {
    const std::shared_ptr<const std::string> pictures = picture_bytes(request.pictures);
    GameStart start{request.seed.has_value(), request.seed.value_or(0),
                    DataFiles{request.data_folders, request.base_folder, {}}};
    if (request.roster.bytes)
        start.files.held.push_back({request.roster_read_as.empty() ? request.roster.name : request.roster_read_as,
                                    request.roster.bytes->data(), request.roster.bytes->size()});
    // The held files point into the bytes, which the caller's request keeps
    // (a named picture file's, the thread's own for as long as it plays).
    thread_local std::shared_ptr<const std::string> pictures_held;
    pictures_held = pictures;
    if (pictures) start.files.held.push_back({"kavotia.cg2", pictures->data(), pictures->size()});
    game_reset(start);
    const GameOptions options{request.roster.name.c_str(), held_to_16(request.days, -1, 61),
                              held_to_16(request.wait, -1, 4), static_cast<int16_t>(request.show_actions)};
    const int status = use_options(options);
    if (status != 0) return status;
    keys_taken = 0;
    outer = hooks;
    toolkit_install(&host, ToolkitHooks{hooks.before_wait, count_key, hooks.frame});
    for (const uint16_t key : request.keys) kbd_push(key);
    return 0;
}

// The game played from where begin_game left it to its end, or to where
// the host ended the run.
void play_game(door_seen& seen) {
    try {
        play();
        seen.status = 0;
    } catch (const game_end& end) {
        seen.status = end.status;
        seen.end = door_end::game_exit;
    } catch (const host::run_end& end) {
        seen.status = end.status;
        seen.end = door_end::host;
        seen.waiting = end.status == host::NO_MORE_KEYS;
    }
    toolkit_install(nullptr, ToolkitHooks{nullptr, nullptr, nullptr});
    outer = ToolkitHooks{nullptr, nullptr, nullptr};
}

}  // namespace

door_seen door_run(const door_request& request) { return door_run(request, ToolkitHooks{nullptr, nullptr, nullptr}); }

door_seen door_run(const door_request& request, const ToolkitHooks& hooks) {
    door_seen seen;
    unseen_host unseen;
    seen.status = begin_game(request, hooks, request.host != nullptr ? *request.host : unseen);
    if (seen.status != 0) return seen;
    play_game(seen);
    if (request.host == nullptr) seen.ticks = unseen.now();
    read_seen(seen, request.read_screen, nullptr);
    return seen;
}

uint16_t door_message_pause_ticks(int16_t wait) { return message_pause_ticks(wait); }

door_judgement door_judge(const door_seen& seen, uint16_t key, int seats) {
    door_judgement j;
    j.reads = seen.reads;
    for (size_t i = 0; i < seen.candidates.size(); ++i) {
        if (!seen.candidates[i].person) continue;
        if (static_cast<int16_t>(i) == seen.current) j.seat = j.persons;
        ++j.persons;
    }
    if (seen.reads != door_reader::candidate && seen.reads != door_reader::quit) j.seat = -1;
    if (!seen.waiting)
        j.verdict = door_verdict::not_waiting;
    else if (seen.reads == door_reader::quit && quit_answered_yes(kbd_getch_value(key)))
        j.verdict = door_verdict::ends_game;
    else if (seen.reads == door_reader::creator && setup_ends_with(key) && j.persons != seats)
        j.verdict = door_verdict::persons;
    return j;
}

#ifdef __EMSCRIPTEN__

// No threads: the session's keys played again from the start at each key.
struct door_session::live {
    door_request request;
    door_seen seen;
};

door_session::door_session(door_request request) : live_(new live{std::move(request), {}}) {
    live_->seen = door_run(live_->request);
}

door_session::~door_session() = default;

const door_seen& door_session::play(uint16_t key) {
    if (!live_->seen.waiting) return live_->seen;
    live_->request.keys.push_back(key);
    live_->seen = door_run(live_->request);
    return live_->seen;
}

#else

namespace {

// A turn one thread gives and the other waits for, asleep at once: the
// game's thread is kept on its caller's processor (keep_beside_caller), so
// the one that waits lets the other run there, and waking it costs a few
// microseconds (bench/session_bench.cpp: a key to a game asleep took 30 us
// woken on another processor, 7 us beside its caller). The caller yields a
// little before it sleeps: the game, woken on its processor, mostly gives
// the turn back within it, and the caller, never asleep, is never woken on
// another processor that its game's thread would then have to follow (keys
// one after another: 4 us, not 17). The game's thread sleeps at once: its
// next key may be long in coming, and spinning takes what the caller needs.
class turn {
public:
    void give() {
        given_.store(1, std::memory_order_seq_cst);
        if (asleep_.load(std::memory_order_seq_cst))
            syscall(SYS_futex, &given_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
    // `yields` times giving the processor to whoever waits for it (the
    // other side, on the same processor), then asleep.
    void wait(int yields = 0) {
        for (int i = 0; i < yields; ++i) {
            int was = 1;
            if (given_.compare_exchange_strong(was, 0, std::memory_order_seq_cst)) return;
            sched_yield();
        }
        for (;;) {
            int was = 1;
            if (given_.compare_exchange_strong(was, 0, std::memory_order_seq_cst)) return;
            asleep_.store(true, std::memory_order_seq_cst);
            if (given_.load(std::memory_order_seq_cst) == 0)
                syscall(SYS_futex, &given_, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
            asleep_.store(false, std::memory_order_seq_cst);
        }
    }

private:
    std::atomic<int> given_{0};
    std::atomic<bool> asleep_{false};
};

}  // namespace

constexpr int CALLER_YIELDS = 20;

// The session's game in its thread. The caller and the game take turns:
// the caller gives to_game and waits for to_caller, the game the other
// way round at each key read, so one of them runs at a time and each sees
// what the other wrote before it let go.
struct door_session::live {
    door_request request;
    door_seen seen;
    turn to_game;
    turn to_caller;
    std::optional<uint16_t> key;  // the key handed over, until the game takes it
    bool closing = false;
    bool running = false;  // the thread was started and not yet joined
    int cpu = -1;          // the processor the game's thread is kept on
    pthread_t thread{};
    screen_memo memo;
};

namespace {

// The host of a session's game: its keys are the ones handed over; where
// it would wait for one past them, what was seen goes to the caller and the
// game waits until the next key, or ends where it waits when the session
// closes. The rest is the caller's host, or none as in a whole run.
class session_host final : public host::Host {
public:
    explicit session_host(door_session::live& live) : live_(live), under_(live.request.host) {}
    void present(const uint8_t* image, const host::cursor_state& cursor) override {
        if (under_ != nullptr) under_->present(image, cursor);
    }
    void take_keys(std::deque<uint16_t>& queue) override {
        if (live_.key) queue.push_back(*live_.key);
        live_.key.reset();
    }
    uint32_t now() override { return under_ != nullptr ? under_->now() : ticks_; }
    void sleep(uint32_t until, bool wake_on_key) override {
        if (until != host::FOREVER) {
            if (under_ != nullptr)
                under_->sleep(until, wake_on_key);
            else if (static_cast<int32_t>(until - ticks_) > 0)
                ticks_ = until;
            return;
        }
        door_seen& seen = live_.seen;
        seen = door_seen{};
        seen.waiting = true;
        seen.status = host::NO_MORE_KEYS;
        seen.end = door_end::host;
        if (under_ == nullptr) seen.ticks = ticks_;
        read_seen(seen, live_.request.read_screen, &live_.memo);
        live_.to_caller.give();
        live_.to_game.wait();
        if (live_.closing) throw host::run_end{host::NO_MORE_KEYS};
    }
    void beep() override {
        if (under_ != nullptr) under_->beep();
    }
    void message_pause() override {
        if (under_ != nullptr) under_->message_pause();
    }

private:
    door_session::live& live_;
    host::Host* under_;
    uint32_t ticks_ = 0;
};

void* play_session(void* arg) {
    door_session::live& live = *static_cast<door_session::live*>(arg);
    door_seen seen;
    try {
        session_host host(live);
        seen.status = begin_game(live.request, ToolkitHooks{nullptr, nullptr, nullptr}, host);
        if (seen.status == 0) {
            play_game(seen);
            if (live.request.host == nullptr) seen.ticks = host.now();
            read_seen(seen, live.request.read_screen, &live.memo);
        }
    } catch (const std::exception& e) {
        // Memory, or the caller's host: the run is lost, not the game.
        toolkit_install(nullptr, ToolkitHooks{nullptr, nullptr, nullptr});
        outer = ToolkitHooks{nullptr, nullptr, nullptr};
        seen = door_seen{};
        seen.status = EXIT_RUN_FAILED;
        seen.end = door_end::failed;
        seen.failure = e.what();
    }
    if (!live.closing) live.seen = std::move(seen);
    live.to_caller.give();
    return nullptr;
}

}  // namespace

namespace {

// The game's thread kept on the caller's processor: woken there, it runs
// as soon as the caller waits, with no other processor to wake from its
// sleep (which alone costs tens of microseconds). One of them runs at a
// time, so they never compete for it.
void keep_beside_caller(door_session::live& live) {
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu == live.cpu) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (pthread_setaffinity_np(live.thread, sizeof set, &set) == 0) live.cpu = cpu;
}

}  // namespace

door_session::door_session(door_request request) : live_(std::make_unique<live>()) {
    live_->request = std::move(request);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, SESSION_STACK_BYTES);
    const int error = pthread_create(&live_->thread, &attr, play_session, live_.get());
    pthread_attr_destroy(&attr);
    if (error != 0) {
        live_->seen.status = EXIT_RUN_FAILED;
        live_->seen.end = door_end::failed;
        live_->seen.failure = std::strerror(error);
        return;
    }
    live_->running = true;
    live_->to_caller.wait();
}

door_session::~door_session() {
    if (!live_->running) return;
    if (live_->seen.waiting) {
        live_->closing = true;
        live_->to_game.give();
        live_->to_caller.wait();
    }
    pthread_join(live_->thread, nullptr);
}

const door_seen& door_session::play(uint16_t key) {
    if (!live_->seen.waiting) return live_->seen;
    live_->request.keys.push_back(key);
    live_->key = key;
    keep_beside_caller(*live_);
    live_->to_game.give();
    live_->to_caller.wait(CALLER_YIELDS);
    return live_->seen;
}

#endif

const door_seen& door_session::seen() const { return live_->seen; }

const std::vector<uint16_t>& door_session::keys() const { return live_->request.keys; }

int door_request_from_args(const std::vector<std::string>& args, door_request& request, door_found& found) {
    std::vector<std::string> game_args;
    int status = run_start(args, game_args);
    if (status != GO_ON) return status;
    status = run_read_game_options(game_args);
    if (status != 0) return status;
    request.seed = run_seed_given();
    request.keys = run_type_ahead();
    request.roster.name = campaign.roster_path;
    request.days = campaign.days_total;
    request.wait = campaign.wait;
    request.show_actions = campaign.show_actions != 0;
    const DataFiles& files = file_data();
    request.data_folders = files.folders;
    request.base_folder = files.base;
    char path[FILE_PATH_CHARS + 1];
    file_find(campaign.roster_path, path);
    found.roster = path;
    file_find("kavotia.cg2", path);
    found.pictures = path;
    return GO_ON;
}

bool door_at_computers_turn() {
    // A turn's row names whose turn it is; the day's events come with it
    // blanked (and with current left from the day before).
    if (campaign.shown != SHOWN_DAY || campaign.current < 0 || campaign.current >= campaign.candidate_count)
        return false;
    if (campaign.candidates[campaign.current].is_human != 0) return false;
    const ScrRow turn_row = scr_row(TURN_ROW);
    for (int col = 0; col < WORK_AREA_COLS; ++col)
        if (turn_row.marks[col] != CELL_BLANK) return true;
    return false;
}

}  // namespace app
