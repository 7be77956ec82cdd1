// The door into a game: a request played through the game in this
// process, and what was seen read from the game's state where it stopped.
#include "app/door.h"

#include <algorithm>
#include <cstdio>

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

namespace app {

static_assert(static_cast<int16_t>(door_reader::start) == READS_START);
static_assert(static_cast<int16_t>(door_reader::creator) == READS_CREATOR);
static_assert(static_cast<int16_t>(door_reader::candidate) == READS_CANDIDATE);
static_assert(static_cast<int16_t>(door_reader::anyone) == READS_ANYONE);
static_assert(static_cast<int16_t>(door_reader::quit) == READS_QUIT);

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

// The keys the game took, counted under the hooks of the run.
size_t keys_taken = 0;
ToolkitHooks outer{nullptr, nullptr, nullptr};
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

void read_seen(door_seen& seen, bool read_screen) {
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
}

}  // namespace

door_seen door_run(const door_request& request) { return door_run(request, ToolkitHooks{nullptr, nullptr, nullptr}); }

door_seen door_run(const door_request& request, const ToolkitHooks& hooks) {
    const std::shared_ptr<const std::string> pictures = picture_bytes(request.pictures);
    GameStart start{request.seed.has_value(), request.seed.value_or(0),
                    DataFiles{request.data_folders, request.base_folder, {}}};
    if (request.roster.bytes)
        start.files.held.push_back({request.roster_read_as.empty() ? request.roster.name : request.roster_read_as,
                                    request.roster.bytes->data(), request.roster.bytes->size()});
    if (pictures) start.files.held.push_back({"kavotia.cg2", pictures->data(), pictures->size()});
    game_reset(start);

    door_seen seen;
    const GameOptions options{request.roster.name.c_str(), held_to_16(request.days, -1, 61),
                              held_to_16(request.wait, -1, 4), static_cast<int16_t>(request.show_actions)};
    seen.status = use_options(options);
    if (seen.status != 0) return seen;

    unseen_host unseen;
    keys_taken = 0;
    outer = hooks;
    toolkit_install(request.host != nullptr ? request.host : &unseen,
                    ToolkitHooks{hooks.before_wait, count_key, hooks.frame});
    for (const uint16_t key : request.keys) kbd_push(key);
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
    seen.keys_taken = keys_taken;
    if (request.host == nullptr) seen.ticks = unseen.now();
    read_seen(seen, request.read_screen);
    return seen;
}

door_session::door_session(door_request request) : request_(std::move(request)), seen_(door_run(request_)) {}

const door_seen& door_session::play(uint16_t key) {
    if (!seen_.waiting) return seen_;
    request_.keys.push_back(key);
    seen_ = door_run(request_);
    return seen_;
}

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

}  // namespace app
