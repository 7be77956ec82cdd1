/*
 * Keeps one game's run behind the app's door and copies what the door reports into a game_view.
 * The constructor settles a request that holds no keys; a run is started from a copy of it with a
 * list of keys put in, so the game can be made again from its keys alone. A key goes through play,
 * which either moves the run and the view on, or drops the run and opens a new one from the keys
 * before it.
 */
#include "live_game.h"

#include <cstdlib>
#include <new>

#include "app/run.h"

namespace server {

game_view view_of(const app::door_seen& seen) {
    game_view view;
    view.waiting = seen.waiting;
    view.status = seen.status;
    view.reads = seen.reads;
    view.current = seen.current;
    view.day = seen.day;
    view.ticks = seen.ticks;
    view.candidates = static_cast<int>(seen.candidates.size());
    const bool set_up = seen.reads != app::door_reader::start && seen.reads != app::door_reader::creator;
    for (size_t i = 0; i < seen.candidates.size(); ++i) {
        const app::door_candidate& c = seen.candidates[i];
        if (!c.person) continue;
        // Seats count persons only, and persons is raised after this test, so it still holds the
        // seats before this one: with person, machine, person and current 2, the seat is 1. When
        // current is no person, seat stays -1 and name empty.
        if (static_cast<int16_t>(i) == seen.current) {
            view.seat = view.persons;
            view.name = c.name;
        }
        if (set_up) view.played.push_back({static_cast<int16_t>(i), c.name});
        ++view.persons;
    }
    view.crc = seen.screen_crc;
    return view;
}

live_game::live_game(const game_setup& setup, const game_files& files) {
    // The game's own options, read by the game's own reader as a replay of
    // the recording reads them.
    std::vector<std::string> args{"--no-config"};
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    app::door_found found;
    options_read_ = app::door_request_from_args(args, request_, found) == GO_ON;
    // Set after the arguments are read, so that whatever they put in these fields is replaced by
    // the set-up's seed and the server's files.
    request_.seed = setup.seed;
    request_.keys.clear();
    request_.roster.bytes = files.roster;
    request_.pictures = {"kavotia.cg2", files.pictures};
    request_.data_folders.clear();
    request_.base_folder = files.data_folder;
#ifdef KAVOTIA_SERVER_TEST_HOOKS
    if (const char* at = std::getenv("KAVOTIA_SERVER_FAIL_KEY"); at != nullptr) {
        char* rest = nullptr;
        fail_at_ = static_cast<size_t>(std::strtoull(at, &rest, 10));
        if (*rest == ',') fail_times_ = std::atoi(rest + 1);
    }
#endif
}

live_game::~live_game() = default;

const app::door_seen& live_game::seen() const {
    static const app::door_seen none;
    return session_ ? session_->seen() : none;
}

bool live_game::open(const std::vector<uint16_t>& keys) {
    session_.reset();
    if (!options_read_) {
        failure_ = "its options cannot be read";
        return false;
    }
    if (keys.size() > fail_at_) {
        // With T = 2 the first failure leaves 1, the second disarms the hook, since no list is
        // longer than SIZE_MAX.
        if (--fail_times_ <= 0) fail_at_ = SIZE_MAX;
        failure_ = "the run was made to fail";
        return false;
    }
    try {
        app::door_request request = request_;
        request.keys = keys;
        auto session = std::make_unique<app::door_session>(std::move(request));
        if (session->seen().end == app::door_end::failed) {
            failure_ = session->seen().failure;
            return false;
        }
        view_ = view_of(session->seen());
        // Kept only once the door reports no failure, so session_ never holds a run that failed to
        // open.
        session_ = std::move(session);
        failure_.clear();
        return true;
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
}

uint32_t live_game::ticks_after(const std::vector<uint16_t>& keys) const {
    if (!options_read_) return 0;
    app::door_request request = request_;
    request.keys = keys;
    request.read_screen = false;
    try {
        const app::door_seen seen = app::door_run(request);
        return seen.end == app::door_end::failed ? 0 : seen.ticks;
    } catch (const std::exception&) {
        return 0;
    }
}

app::door_judgement live_game::judge(uint16_t key, int seats) const { return app::door_judge(seen(), key, seats); }

live_game::outcome live_game::play(uint16_t key, const std::vector<uint16_t>& before) {
    if (!session_ && !open(before)) return outcome::failed;
    std::string failed;
    outcome answer = outcome::failed;
    if (before.size() == fail_at_) {
        if (--fail_times_ <= 0) fail_at_ = SIZE_MAX;
        failed = "the run was made to fail";
    } else {
        const app::door_seen& seen = session_->play(key);
        if (seen.end == app::door_end::failed) {
            failed = seen.failure.empty() ? "the run failed" : seen.failure;
        } else if (!seen.waiting && seen.end != app::door_end::game_over) {
            failed = "the key would end the game";
            answer = outcome::would_end;
        } else {
            view_ = view_of(seen);
            return outcome::played;
        }
    }
    // The run is lost, not the game: made again from the keys it had.
    open(before);
    // Written after open, which clears failure_ when it succeeds and would lose the reason the key
    // failed. If open failed too, no run is left and the next play tries to open again.
    failure_ = failed;
    return answer;
}

}  // namespace server
