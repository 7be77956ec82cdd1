#include "hall.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/outputs.h"
#include "app/recording.h"
#include "app/run.h"
#include "campaign/campaign.h"
#include "messages.h"
#include "pc/whole_file.h"
#include "replies.h"
#include "sha256.h"

namespace server {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t ENTER = 0x1C0D;

bool write_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A roster in memory only, as a file the game can be given by its path:
// one it cannot use is refused before anything reaches the disk.
class roster_in_memory {
public:
    explicit roster_in_memory(const std::string& bytes) : fd_(::memfd_create("roster", MFD_CLOEXEC)) {
        if (fd_ && !write_all(fd_.get(), bytes)) fd_.reset();
    }
    bool ok() const { return static_cast<bool>(fd_); }
    // The game's argument naming it (no "-d" in it, which the game would
    // take as its days).
    std::string argument() const { return "-l/proc/self/fd/" + std::to_string(fd_.get()); }

private:
    owned_fd fd_;
};

}  // namespace

hall::hall(const settings& s) : settings_(s) {
    games_dir_ = (fs::absolute(settings_.state) / "games").string();
    fs::create_directories(games_dir_);
    lobby_ = std::make_unique<lobby>((fs::absolute(settings_.state) / "lobby.sqlite").string());
    // The pictures, for the screens the game shows, beside the games: the
    // game plays in that folder, where each finds its roster by its bare name.
    const fs::path pictures = fs::path(settings_.data) / "kavotia.cg2";
    std::error_code ec;
    if (fs::exists(pictures, ec))
        fs::copy_file(pictures, fs::path(games_dir_) / "kavotia.cg2", fs::copy_options::overwrite_existing, ec);
    if (chdir(games_dir_.c_str()) != 0) throw std::runtime_error(games_dir_ + ": cannot go there");
    for (const lobby_game& row : lobby_->games()) {
        if (!load_game(row))
            std::fprintf(stderr, "kavotia-server: game %s: its recording cannot be read; left closed\n",
                         row.id.c_str());
    }
}

hall::~hall() {
    sync();
    save_times();
}

std::string hall::recording_path(const std::string& id) const { return games_dir_ + "/kavotia-" + id + ".rec"; }
std::string hall::roster_path(const std::string& id) const { return games_dir_ + "/kavotia-" + id + ".dat"; }

room* hall::find(const std::string& id) {
    const auto it = games_.find(id);
    return it == games_.end() ? nullptr : it->second.get();
}

bool hall::load_game(const lobby_game& row) {
    auto r = std::make_unique<room>(settings_, *lobby_);
    game& g = r->facts();
    g.id = row.id;
    g.persons = row.persons;
    g.days = row.days;
    g.wait = row.wait;
    g.show_actions = row.show_actions;
    g.state = state_named(row.state);
    g.created = row.created;
    g.last_key = row.last_key;
    // The lobby keeps no turn's start: after a restart a turn is counted
    // from the last key, when it began or later.
    g.turn_began = row.last_key;
    g.admin_hash = row.admin_hash;
    for (const lobby_seat& s : row.seats) g.seats.push_back({s.token_hash, s.name, nullptr});
    for (const lobby_chat& line : lobby_->chat(row.id, CHAT_KEPT)) g.chat.push_back(line);
    std::string text, why;
    app::recording rec;
    bool good = read_whole_file(recording_path(row.id), SIZE_MAX, text, false) == whole_file_read::ok &&
                app::parse_recording(text, rec, why) && rec.version >= 2;
    if (good) {
        g.setup.seed = rec.seed;
        g.setup.args = rec.args;
        g.keys = rec.keys;
        g.view = referee_play(g.setup, g.keys);
        // The recording is the truth of where the game stands (the lobby
        // may have missed a write when the disk was full); only a close is
        // the lobby's own.
        const bool over = g.view.status != 3 || rec.end != app::recording_end::open;
        if (g.state != game_state::closed)
            g.state = over                                                           ? game_state::finished
                      : g.view.reads == READS_CREATOR || g.view.reads == READS_START ? game_state::setup
                                                                                     : game_state::playing;
        if (!over) {
            // Carries on after its last whole key (a key cut off by a kill goes).
            const size_t length = rec.keys.empty() ? rec.keys_start : rec.key_ends.back();
            good = r->record().reopen(recording_path(row.id), why) && r->record().go_on_from(length, why);
        }
    }
    if (!good) g.state = game_state::closed;
    games_[row.id] = std::move(r);
    return good;
}

size_t hall::live_games() const {
    return static_cast<size_t>(
        std::count_if(games_.begin(), games_.end(), [](const auto& entry) { return entry.second->live(); }));
}

std::variant<made_game, refusal> hall::make_game(const game_request& request, int64_t now) {
    if (static_cast<int>(live_games()) >= settings_.live_games)
        return refusal{503, "live-games", "The server holds as many games as it can; try again later."};
    auto r = std::make_unique<room>(settings_, *lobby_);
    game& g = r->facts();
    // The roster's name, "-lkavotia-ID.dat", is one of the game's own
    // arguments, and the game takes "-d" anywhere in an argument as its
    // days: an id that begins with d would make the roster's name say
    // "-d..." too.
    do {
        g.id = random_hex(8);
    } while (g.id[0] == 'd' || games_.count(g.id) != 0);
    g.persons = request.persons;
    g.days = request.days;
    g.wait = request.wait;
    g.show_actions = request.show_actions;
    g.created = g.last_key = g.turn_began = now;
    g.setup.seed = static_cast<uint32_t>(std::stoul(random_hex(4), nullptr, 16));
    g.setup.args = {"-d" + std::to_string(g.days), "-w" + std::to_string(g.wait)};
    if (g.show_actions) g.setup.args.push_back("-s");
    // The start screen passed with the options chosen: its Enter, tried
    // with the roster from memory first.
    g.keys.push_back(ENTER);
    const auto unusable = [&](const game_view& tried) -> std::optional<refusal> {
        if (tried.status != 3 || tried.reads != READS_CREATOR)
            return refusal{400, "roster", "The game cannot use this roster."};
        if (g.persons > tried.candidates)
            return refusal{400, "bad-request",
                           "The roster has only " + std::to_string(tried.candidates) + " candidates."};
        return std::nullopt;
    };
    {
        const roster_in_memory trial_roster(request.roster);
        if (!trial_roster.ok()) return refusal{503, "storage", "The server could not read the roster."};
        game_setup trial = g.setup;
        trial.args.push_back(trial_roster.argument());
        if (auto no = unusable(referee_play(trial, g.keys))) return *no;
    }
    const std::string roster_file = roster_path(g.id);
    g.setup.args.push_back("-lkavotia-" + g.id + ".dat");
    std::string not_written;
    if (!app::write_file_whole(roster_file, request.roster, not_written, app::existing_name::replace))
        return refusal{503, "storage", "The server could not keep the roster."};
    g.view = referee_play(g.setup, g.keys);
    if (auto no = unusable(g.view)) {
        std::remove(roster_file.c_str());
        return *no;
    }
    std::string why;
    app::recorder& record = r->record();
    if (!record.create(recording_path(g.id), true, why)) {
        std::remove(roster_file.c_str());
        return refusal{503, "storage", "The server could not keep the recording."};
    }
    // No folder of the server's: the roster is in the recording itself, as
    // the game read it, and the recording replays the game in any folder.
    // Written once, when the game is made; a restart goes on after it.
    record.write_header(g.setup.seed, g.setup.args, "");
    record.write_key(ENTER);
    record.write_roster(request.roster, {app::bytes_hash(request.roster), app::file_hash(games_dir_ + "/kavotia.cg2")});
    if (!record.ok() || !record.sync()) {
        record.discard();
        std::remove(roster_file.c_str());
        return refusal{503, "storage", "The server could not keep the recording."};
    }
    made_game made{g.id, random_hex(16), {}};
    g.admin_hash = sha256_hex(made.admin_token);
    lobby_game row{g.id, g.created, g.last_key, g.persons, g.days, g.wait, g.show_actions, "setup", g.admin_hash, {}};
    for (int k = 0; k < g.persons; ++k) {
        made.seat_tokens.push_back(random_hex(16));
        g.seats.push_back({sha256_hex(made.seat_tokens.back()), "", nullptr});
        row.seats.push_back({g.seats.back().token_hash, ""});
    }
    lobby_->add_game(row);
    games_[g.id] = std::move(r);
    return made;
}

void hall::on_message(peer& p, const std::string& text) {
    client_message m;
    const std::string wrong = read_client_message(text, m);
    if (!wrong.empty()) {
        p.close_with("malformed", wrong);
        return;
    }
    if (!p.greeted) {
        if (m.kind != message_kind::hello) {
            p.close_with("no-hello", "The first message must be hello.");
            return;
        }
        if (m.build != kavotia_build_id()) {
            p.close_with("build", std::string("This server plays ") + kavotia_build_id() + "; load the page again.");
            return;
        }
        room* r = find(m.game);
        if (r == nullptr) {
            p.close_with("no-game", "There is no such game.");
            return;
        }
        r->join(p, m.token, m.have, m.take);
        return;
    }
    // A page whose game was removed is closed already.
    if (p.playing == nullptr) return;
    switch (m.kind) {
        case message_kind::hello: p.close_with("malformed", "hello twice"); return;
        case message_kind::key: p.playing->take_key(p, m.at, m.key); return;
        case message_kind::chat: p.playing->take_chat(p, m.text); return;
        case message_kind::name: p.playing->take_name(p, m.text); return;
    }
}

void hall::sync() {
    for (auto& [id, r] : games_) {
        // Out of descriptors, a game's sync waits for the next round.
        if (r->unsynced) r->unsynced = !syncer_.add(id, r->record().descriptor());
    }
}

void hall::save_times() {
    std::vector<std::pair<std::string, int64_t>> times;
    for (auto& [id, r] : games_)
        if (r->last_key_unsaved) {
            times.emplace_back(id, r->facts().last_key);
            r->last_key_unsaved = false;
        }
    lobby_->set_last_keys(times);
}

void hall::sweep(int64_t now) {
    save_times();
    std::vector<std::string> gone;
    for (auto& [id, r] : games_) {
        const game& g = r->facts();
        if (g.state == game_state::setup && now - g.created >= settings_.unstarted_hours * 3600) {
            r->set_state(game_state::closed);
        } else if (g.state == game_state::playing && now - g.last_key >= settings_.idle_hours * 3600) {
            r->set_state(game_state::closed);
        } else if ((g.state == game_state::closed || g.state == game_state::finished) &&
                   now - std::max(g.ended, g.last_key) >= settings_.keep_days * 86400) {
            gone.push_back(id);
        }
    }
    for (const std::string& id : gone) remove_game(id);
}

void hall::remove_game(const std::string& id) {
    room& r = *games_.at(id);
    r.close_pages("no-game", "The game was removed.");
    r.record().discard();
    std::remove(recording_path(id).c_str());
    std::remove(roster_path(id).c_str());
    lobby_->remove_game(id);
    games_.erase(id);
}

void hall::stop() {
    sync();
    save_times();
    for (auto& [id, r] : games_) r->close_pages("stopping", "The server is stopping; connect again later.");
}

}  // namespace server
