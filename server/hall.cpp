#include "hall.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/outputs.h"
#include "app/recording.h"
#include "app/run.h"
#include "messages.h"
#include "pc/whole_file.h"
#include "replies.h"
#include "sha256.h"

namespace server {

namespace {

namespace fs = std::filesystem;

constexpr uint16_t ENTER = 0x1C0D;

std::shared_ptr<const std::string> shared_bytes(std::string bytes) {
    return std::make_shared<const std::string>(std::move(bytes));
}

}  // namespace

hall::hall(const settings& s) : settings_(s) {
    games_dir_ = (fs::absolute(settings_.state) / "games").string();
    fs::create_directories(games_dir_);
    lobby_ = std::make_unique<lobby>((fs::absolute(settings_.state) / "lobby.sqlite").string());
    // The pictures, for the screens the game shows, read once for every
    // game: no game opens a file while it plays.
    data_folder_ = fs::absolute(settings_.data.empty() ? fs::path(".") : fs::path(settings_.data)).string();
    std::string pictures;
    if (read_whole_file((fs::path(data_folder_) / "kavotia.cg2").string(), SIZE_MAX, pictures, false) ==
        whole_file_read::ok)
        pictures_ = shared_bytes(std::move(pictures));
    for (const lobby_game& row : lobby_->games()) {
        if (!load_game(row))
            std::fprintf(stderr, "kavotia-server: game %s: its recording cannot be read; left closed\n",
                         row.id.c_str());
    }
}

hall::~hall() {
    // This merely queues the files; the syncer's own destructor sees them flushed.
    sync();
    save_times();
}

std::string hall::recording_path(const std::string& id) const { return games_dir_ + "/kavotia-" + id + ".rec"; }
std::string hall::roster_path(const std::string& id) const { return games_dir_ + "/kavotia-" + id + ".dat"; }

room* hall::find(const std::string& id) {
    const auto it = games_.find(id);
    return it == games_.end() ? nullptr : it->second.get();
}

game_files hall::files_of(std::shared_ptr<const std::string> roster) const {
    return {std::move(roster), pictures_, data_folder_};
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
        // The roster as the game read it, kept in the recording (an older
        // one: the game's roster file beside it).
        std::string roster;
        if (rec.has_roster)
            roster = std::move(rec.roster);
        else
            good = read_whole_file(roster_path(row.id), SIZE_MAX, roster, false) == whole_file_read::ok;
        g.run = std::make_unique<live_game>(g.setup, files_of(shared_bytes(std::move(roster))));
    }
    if (good) {
        // The game's run at its key read; one that fails is made again, and
        // one that cannot be made now is made at the game's next key, the
        // game keeping the lobby's state.
        bool running = g.run->open(g.keys);
        if (!running) {
            std::fprintf(stderr, "kavotia-server: game %s: its run failed (%s); made again from its recording\n",
                         row.id.c_str(), g.run->failure().c_str());
            running = g.run->open(g.keys);
        }
        if (running) g.view = g.run->view();
        // The recording is the truth of where the game stands (the lobby
        // may have missed a write when the disk was full); only a close is
        // the lobby's own.
        const bool over = (running && !g.view.waiting) || rec.end != app::recording_end::open;
        if (!running) g.view.waiting = !over;
        if (g.state != game_state::closed && (running || over))
            g.state = over ? game_state::finished
                      : g.view.reads == app::door_reader::creator || g.view.reads == app::door_reader::start
                          ? game_state::setup
                          : game_state::playing;
        if (!over) {
            // Carries on after its last whole key (a key cut off by a kill goes).
            const size_t length = rec.keys.empty() ? rec.keys_start : rec.key_ends.back();
            good = r->record().reopen(recording_path(row.id), why) && r->record().go_on_from(length, why);
            r->restarted();
        }
    }
    if (!good) g.state = game_state::closed;
    // A game over or closed takes no key: its view is all it needs.
    if (!r->live()) g.run.reset();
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
    // The start screen passed with the options chosen: its Enter, played
    // with the roster from memory before anything reaches the disk.
    g.keys.push_back(ENTER);
    const std::string roster_name = "kavotia-" + g.id + ".dat";
    g.setup.args.push_back("-l" + roster_name);
    const auto roster = shared_bytes(request.roster);
    g.run = std::make_unique<live_game>(g.setup, files_of(roster));
    if (!g.run->open(g.keys)) {
        std::fprintf(stderr, "kavotia-server: a new game's run failed (%s)\n", g.run->failure().c_str());
        return refusal{503, "busy", "The server could not start the game; try again."};
    }
    g.view = g.run->view();
    if (!g.view.waiting || g.view.reads != app::door_reader::creator)
        return refusal{400, "roster", "The game cannot use this roster."};
    if (g.persons > g.view.candidates)
        return refusal{400, "bad-request", "The roster has only " + std::to_string(g.view.candidates) + " candidates."};
    const std::string roster_file = roster_path(g.id);
    std::string not_written;
    if (!app::write_file_whole(roster_file, request.roster, not_written, app::existing_name::replace))
        return refusal{503, "storage", "The server could not keep the roster."};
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
    record.write_roster(request.roster,
                        {app::bytes_hash(request.roster), pictures_ ? app::bytes_hash(*pictures_) : std::string("-")});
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
        const std::string name = k < static_cast<int>(request.names.size()) ? request.names[k] : "";
        g.seats.push_back({sha256_hex(made.seat_tokens.back()), name, nullptr});
        row.seats.push_back({g.seats.back().token_hash, name});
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
