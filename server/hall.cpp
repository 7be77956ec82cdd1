#include "hall.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/recording.h"
#include "app/run.h"
#include "campaign/campaign.h"
#include "messages.h"
#include "replies.h"
#include "pc/whole_file.h"
#include "base64.h"
#include "sha256.h"

namespace server {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr uint16_t ENTER = 0x1C0D;
constexpr size_t CHAT_KEPT = 50;

std::shared_ptr<const std::string> shared(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

http_answer error_answer(int status, const char* word, const std::string& text) {
    return {status, "application/json", reply::error(word, text), ""};
}

bool write_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file written whole under a name of its own, then renamed: a reader
// sees the old file or the new one. Nothing is left of a write that fails.
bool write_whole(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    owned_fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!out) return false;
    bool good = write_all(out.get(), text) && ::fdatasync(out.get()) == 0;
    good = ::close(out.release()) == 0 && good;
    good = good && std::rename(part.c_str(), path.c_str()) == 0;
    if (!good) std::remove(part.c_str());
    return good;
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

// A roster the server offers: a bare name of a file in the data folder.
bool offered_name(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
}

// One from an allowance of `most` at once, given back at `per_second`
// (left below 0: never used, so full). False when none is left.
bool take_one(double& left, double& last, double most, double per_second) {
    const double now = now_fraction();
    left = left < 0 ? most : std::min(most, left + (now - last) * per_second);
    last = now;
    if (left < 1) return false;
    left -= 1;
    return true;
}

}  // namespace

disk_syncer::disk_syncer() {
    if (const char* delay = std::getenv("KAVOTIA_SERVER_SYNC_DELAY_MS"); delay != nullptr)
        delay_ = std::chrono::milliseconds(std::atoi(delay));
    thread_ = std::thread([this] { run(); });
}

disk_syncer::~disk_syncer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool disk_syncer::add(const std::string& game, int fd) {
    if (fd < 0) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(game);
        if (it != files_.end()) {
            it->second.written = true;
        } else {
            owned_fd copy(::dup(fd));
            if (!copy) return false;
            files_.emplace(game, file{std::move(copy), true});
        }
        pending_ = true;
    }
    wake_.notify_one();
    return true;
}

void disk_syncer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        pending_ = false;
        // Only this thread takes files out, so their descriptors stay
        // while it syncs them unlocked.
        std::vector<std::pair<std::string, int>> due;
        for (auto& [game, f] : files_)
            if (f.written) {
                f.written = false;
                due.emplace_back(game, f.fd.get());
            }
        if (due.empty() && stopping_) return;
        lock.unlock();
        for (const auto& [game, fd] : due) {
            if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
            ::fdatasync(fd);
        }
        lock.lock();
        for (const auto& [game, fd] : due)
            if (const auto it = files_.find(game); it != files_.end() && !it->second.written) files_.erase(it);
    }
}

int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double now_fraction() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

bool hall::load_game(const lobby_game& row) {
    auto g = std::make_unique<room>();
    g->id = row.id;
    g->persons = row.persons;
    g->days = row.days;
    g->wait = row.wait;
    g->show_actions = row.show_actions;
    g->state = state_named(row.state);
    g->created = row.created;
    g->last_key = row.last_key;
    g->admin_hash = row.admin_hash;
    for (const lobby_seat& s : row.seats) g->seats.push_back({s.token_hash, s.name, nullptr});
    for (const lobby_chat& line : lobby_->chat(row.id, CHAT_KEPT)) g->chat.push_back(line);
    std::string text, why;
    app::recording rec;
    bool good = read_whole_file(recording_path(row.id), SIZE_MAX, text, false) == whole_file_read::ok &&
                app::parse_recording(text, rec, why) && rec.version >= 2;
    if (good) {
        g->setup.seed = rec.seed;
        g->setup.args = rec.args;
        g->keys = rec.keys;
        g->view = referee_play(g->setup, g->keys);
        // The recording is the truth of where the game stands (the lobby
        // may have missed a write when the disk was full); only a close is
        // the lobby's own.
        const bool over = g->view.status != 3 || rec.end != app::recording_end::open;
        if (g->state != game_state::closed)
            g->state = over                                                             ? game_state::finished
                       : g->view.reads == READS_CREATOR || g->view.reads == READS_START ? game_state::setup
                                                                                        : game_state::playing;
        if (!over) {
            // Carries on after its last whole key (a key cut off by a kill goes).
            const size_t length = rec.keys.empty() ? rec.keys_start : rec.key_ends.back();
            good = g->record.reopen(recording_path(row.id), why) && g->record.go_on_from(length, why);
        }
    }
    if (!good) g->state = game_state::closed;
    games_[row.id] = std::move(g);
    return good;
}

size_t hall::live_games() const {
    size_t n = 0;
    for (const auto& [id, g] : games_)
        if (g->state == game_state::setup || g->state == game_state::playing) ++n;
    return n;
}

http_answer hall::create_game(const std::string& body, const std::string& address) {
    const int64_t now = now_seconds();
    if (made_by_.count(address, now) >= static_cast<size_t>(settings_.games_per_hour))
        return error_answer(429, "games-per-hour", "Too many new games from here within the hour; try again later.");
    http_answer a = make_game(body, now);
    // A request refused for what it asked costs the server as much as a
    // game made (the roster tried): each counts against the address.
    if (a.status == 201 || (a.status >= 400 && a.status < 500)) made_by_.add(address, now);
    return a;
}

http_answer hall::make_game(const std::string& body, int64_t now) {
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return error_answer(400, "bad-request", "The request is not a JSON object.");
    auto integer = [&](const char* name, int low, int high, int fallback, int& out) {
        const auto it = j.find(name);
        if (it == j.end() || it->is_null()) {
            out = fallback;
            return true;
        }
        if (!it->is_number_integer()) return false;
        const int64_t v = it->get<int64_t>();
        if (v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    };
    int persons = 0, days = 0, wait = 0;
    if (!integer("persons", 1, MAX_CANDIDATES, -1, persons) || persons < 0)
        return error_answer(400, "bad-request", "\"persons\" must be 1 to 8.");
    if (!integer("days", 1, 60, 30, days)) return error_answer(400, "bad-request", "\"days\" must be 1 to 60.");
    if (!integer("wait", 0, 3, 1, wait)) return error_answer(400, "bad-request", "\"wait\" must be 0 to 3.");
    bool show_actions = false;
    if (const auto it = j.find("show_actions"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) return error_answer(400, "bad-request", "\"show_actions\" must be true or false.");
        show_actions = it->get<bool>();
    }
    std::string roster;
    const auto named = j.find("roster");
    const auto content = j.find("roster_content");
    const bool has_named = named != j.end() && !named->is_null();
    const bool has_content = content != j.end() && !content->is_null();
    if (has_named && has_content) return error_answer(400, "bad-request", "Either \"roster\" or \"roster_content\".");
    if (has_content) {
        if (!content->is_string() || !decode_base64(content->get<std::string>(), roster))
            return error_answer(400, "bad-request", "\"roster_content\" must be a roster file in base64.");
        if (roster.size() > settings_.max_roster)
            return error_answer(413, "too-large",
                                "The roster is larger than " + std::to_string(settings_.max_roster) + " bytes.");
    } else {
        const std::string name = has_named && named->is_string() ? named->get<std::string>() : "kavotia.dat";
        if (has_named && !named->is_string()) return error_answer(400, "bad-request", "\"roster\" must be a name.");
        if (!offered_name(name) ||
            read_whole_file((fs::path(settings_.data) / name).string(), SIZE_MAX, roster, false) != whole_file_read::ok)
            return error_answer(400, "roster", "This server offers no roster of that name.");
    }
    if (static_cast<int>(live_games()) >= settings_.live_games)
        return error_answer(503, "live-games", "The server holds as many games as it can; try again later.");

    auto g = std::make_unique<room>();
    // The roster's name, "-lkavotia-ID.dat", is one of the game's own
    // arguments, and the game takes "-d" anywhere in an argument as its
    // days: an id that begins with d would make the roster's name say
    // "-d..." too.
    do {
        g->id = random_hex(8);
    } while (g->id[0] == 'd' || games_.count(g->id) != 0);
    g->persons = persons;
    g->days = days;
    g->wait = wait;
    g->show_actions = show_actions;
    g->created = g->last_key = now;
    g->setup.seed = static_cast<uint32_t>(std::stoul(random_hex(4), nullptr, 16));
    g->setup.args = {"-d" + std::to_string(days), "-w" + std::to_string(wait)};
    if (show_actions) g->setup.args.push_back("-s");
    // The start screen passed with the options chosen: its Enter, tried
    // with the roster from memory first.
    g->keys.push_back(ENTER);
    {
        const roster_in_memory trial_roster(roster);
        if (!trial_roster.ok()) return error_answer(503, "storage", "The server could not read the roster.");
        game_setup trial = g->setup;
        trial.args.push_back(trial_roster.argument());
        const game_view tried = referee_play(trial, g->keys);
        if (tried.status != 3 || tried.reads != READS_CREATOR)
            return error_answer(400, "roster", "The game cannot use this roster.");
        if (persons > tried.candidates)
            return error_answer(400, "bad-request",
                                "The roster has only " + std::to_string(tried.candidates) + " candidates.");
    }
    g->setup.args.push_back("-lkavotia-" + g->id + ".dat");
    if (!write_whole(roster_path(g->id), roster))
        return error_answer(503, "storage", "The server could not keep the roster.");
    g->view = referee_play(g->setup, g->keys);
    if (g->view.status != 3 || g->view.reads != READS_CREATOR) {
        std::remove(roster_path(g->id).c_str());
        return error_answer(400, "roster", "The game cannot use this roster.");
    }
    if (persons > g->view.candidates) {
        std::remove(roster_path(g->id).c_str());
        return error_answer(400, "bad-request",
                            "The roster has only " + std::to_string(g->view.candidates) + " candidates.");
    }
    std::string why;
    if (!g->record.create(recording_path(g->id), true, why)) {
        std::remove(roster_path(g->id).c_str());
        return error_answer(503, "storage", "The server could not keep the recording.");
    }
    // No folder of the server's: the roster is found by its bare name
    // beside the recording, wherever the two are.
    g->record.write_header(g->setup.seed, g->setup.args, "");
    g->record.write_key(ENTER);
    g->record.write_data({app::file_hash(roster_path(g->id)), app::file_hash(games_dir_ + "/kavotia.cg2")});
    if (!g->record.ok() || !g->record.sync()) {
        g->record.discard();
        std::remove(roster_path(g->id).c_str());
        return error_answer(503, "storage", "The server could not keep the recording.");
    }
    const std::string admin_token = random_hex(16);
    g->admin_hash = sha256_hex(admin_token);
    std::vector<std::string> seat_tokens;
    lobby_game row{g->id, g->created, g->last_key, persons, days, wait, show_actions, "setup", g->admin_hash, {}};
    for (int k = 0; k < persons; ++k) {
        const std::string token = random_hex(16);
        g->seats.push_back({sha256_hex(token), "", nullptr});
        row.seats.push_back({g->seats.back().token_hash, ""});
        seat_tokens.push_back(token);
    }
    lobby_->add_game(row);
    const std::string id = g->id;
    games_[id] = std::move(g);
    return {201, "application/json", reply::created(id, admin_token, seat_tokens), ""};
}

http_answer hall::game_info(const std::string& id) {
    const auto it = games_.find(id);
    if (it == games_.end()) return error_answer(404, "no-game", "There is no such game.");
    return {200, "application/json", reply::game_info(*it->second), ""};
}

http_answer hall::recording(const std::string& id) {
    if (games_.count(id) == 0) return error_answer(404, "no-game", "There is no such game.");
    http_answer a{200, "text/plain; charset=us-ascii", "", "kavotia-" + id + ".rec"};
    if (read_whole_file(recording_path(id), SIZE_MAX, a.body, false) != whole_file_read::ok)
        return error_answer(404, "no-game", "The recording is gone.");
    return a;
}

http_answer hall::roster(const std::string& id) {
    if (games_.count(id) == 0) return error_answer(404, "no-game", "There is no such game.");
    http_answer a{200, "application/octet-stream", "", "kavotia-" + id + ".dat"};
    if (read_whole_file(roster_path(id), SIZE_MAX, a.body, false) != whole_file_read::ok)
        return error_answer(404, "no-game", "The roster is gone.");
    return a;
}

http_answer hall::rosters() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(settings_.data, ec)) {
        const std::string name = entry.path().filename().string();
        if (offered_name(name) && entry.is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return {200, "application/json", reply::rosters(names), ""};
}

http_answer hall::new_seat_token(const std::string& id, int seat, const std::string& authorization) {
    const auto it = games_.find(id);
    if (it == games_.end()) return error_answer(404, "no-game", "There is no such game.");
    room& g = *it->second;
    const std::string prefix = "Bearer ";
    if (authorization.compare(0, prefix.size(), prefix) != 0 ||
        sha256_hex(authorization.substr(prefix.size())) != g.admin_hash)
        return error_answer(403, "bad-token", "Only the game's creator can give a seat a new link.");
    if (seat < 0 || seat >= static_cast<int>(g.seats.size()))
        return error_answer(404, "no-seat", "The game has no such seat.");
    const std::string token = random_hex(16);
    g.seats[seat].token_hash = sha256_hex(token);
    lobby_->set_seat_token(id, seat, g.seats[seat].token_hash);
    if (peer* old = g.seats[seat].page) old->close_with("replaced", "This seat was given a new link.");
    return {200, "application/json", reply::seat_link(id, seat, token), ""};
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
        greet(p, m);
        return;
    }
    switch (m.kind) {
        case message_kind::hello: p.close_with("malformed", "hello twice"); return;
        case message_kind::key: take_key(p, m.at, m.key); return;
        case message_kind::chat: take_chat(p, m.text); return;
        case message_kind::name: take_name(p, m.text); return;
    }
}

void hall::greet(peer& p, const client_message& m) {
    if (m.build != kavotia_build_id()) {
        p.close_with("build", std::string("This server plays ") + kavotia_build_id() + "; load the page again.");
        return;
    }
    const auto it = games_.find(m.game);
    if (it == games_.end()) {
        p.close_with("no-game", "There is no such game.");
        return;
    }
    room& g = *it->second;
    if (!m.token) {
        if (g.watchers >= settings_.watchers_per_game) {
            p.close_with("watchers", "As many watch this game as may.");
            return;
        }
        p.role = peer::role_kind::watch;
        ++g.watchers;
    } else {
        const std::string hash = sha256_hex(*m.token);
        peer** slot = nullptr;
        if (hash == g.admin_hash) {
            p.role = peer::role_kind::admin;
            slot = &g.admin;
        } else {
            for (size_t k = 0; k < g.seats.size(); ++k)
                if (g.seats[k].token_hash == hash) {
                    p.role = peer::role_kind::seat;
                    p.seat = static_cast<int>(k);
                    slot = &g.seats[k].page;
                }
        }
        if (slot == nullptr) {
            p.close_with("bad-token", "This link is no seat's of this game.");
            return;
        }
        // The newest connection of a seat wins.
        if (peer* old = *slot) {
            *slot = nullptr;
            old->close_with("replaced", "The same seat connected again elsewhere.");
        }
        *slot = &p;
    }
    p.greeted = true;
    p.playing = &g;
    g.pages.push_back(&p);
    const uint64_t from = m.have <= g.keys.size() ? m.have : 0;
    p.send(shared(reply::welcome(g, p, from)));
    send_presence(g);
}

void hall::refuse(peer& p, uint64_t at, uint16_t key, const char* why, const std::string& text) {
    p.send(shared(reply::refused(at, key, why, text)));
}

void hall::take_key(peer& p, uint64_t at, uint16_t key) {
    room& g = *static_cast<room*>(p.playing);
    if (p.role == peer::role_kind::watch) return refuse(p, at, key, "watching", "Watchers do not type.");
    if (g.state == game_state::finished || g.state == game_state::closed || g.view.status != 3)
        return refuse(p, at, key, "over", "The game is over.");
    if (at < g.keys.size()) return refuse(p, at, key, "stale", "Keys came in before this one; it was not taken.");
    if (at > g.keys.size()) return refuse(p, at, key, "ahead", "A key before this one was not taken.");
    if (key == 0) return refuse(p, at, key, "not-a-key", "0 is no key.");
    // The seat's keys per second, with twice as many at once.
    allowance& a = g.allowed[p.seat];
    if (!take_one(a.keys, a.key_time, settings_.keys_per_second * 2, settings_.keys_per_second))
        return refuse(p, at, key, "rate", "Too many keys at once.");
    if (g.keys.size() >= settings_.max_keys) return refuse(p, at, key, "log-full", "The game's log is full.");
    const game_view& v = g.view;
    const bool admin = p.role == peer::role_kind::admin;
    switch (v.reads) {
        case READS_START: return refuse(p, at, key, "not-your-turn", "The server passes the start screen.");
        case READS_CREATOR:
            if (!admin) return refuse(p, at, key, "not-your-turn", "The creator sets the game up.");
            break;
        case READS_ANYONE: break;
        default:
            if (admin || p.seat != v.seat)
                return refuse(p, at, key, "not-your-turn",
                              "It is " + (v.name.empty() ? std::string("another's") : v.name + "'s") + " turn.");
            if (v.reads == READS_QUIT && (getch_value(key) == 'y' || getch_value(key) == 'Y'))
                return refuse(
                    p, at, key, "quit",
                    "Y would end the game for everyone: N goes back to it, and New game on the page leaves it.");
            break;
    }
    const game_view after = referee_play(g.setup, g.keys, &key);
    if (after.status != 3 && after.status != 0)
        return refuse(p, at, key, "quit", "This key would end the game for everyone.");
    if (v.reads == READS_CREATOR && after.reads != READS_CREATOR && after.persons != g.persons)
        return refuse(p, at, key, "persons",
                      "Mark " + std::to_string(g.persons) + (g.persons == 1 ? " person" : " persons") +
                          " as [MAN]: the game has as many seats.");
    accept(g, key, after);
}

void hall::accept(room& g, uint16_t key, const game_view& after) {
    const game_view before = g.view;
    // In the file before anyone hears of it.
    g.record.write_key(key);
    if (!g.record.ok()) {
        // Closed while this server runs, not for good: the lobby keeps the
        // game's state, and the next start takes it up from its recording.
        std::fprintf(stderr, "kavotia-server: game %s: the recording cannot be written; closed until a restart\n",
                     g.id.c_str());
        g.state = game_state::closed;
        g.ended = now_seconds();
        broadcast(g, reply::state(g.state));
        return;
    }
    g.keys.push_back(key);
    g.view = after;
    g.unsynced = true;
    g.last_key = now_seconds();
    g.last_key_unsaved = true;
    broadcast(g, reply::keys(g.keys.size() - 1, {key}));
    if (after.status == 0) {
        g.record.write_end(app::recording_end::finished);
    }
    const bool turned =
        before.reads != after.reads || before.current != after.current || before.day != after.day || after.status != 3;
    if (turned) broadcast(g, reply::turn(g));
    if (g.state == game_state::setup && after.reads != READS_CREATOR) set_state(g, game_state::playing);
    if (after.status == 0) set_state(g, game_state::finished);
}

void hall::take_chat(peer& p, const std::string& text) {
    room& g = *static_cast<room*>(p.playing);
    if (p.role == peer::role_kind::watch || text.empty()) return;
    allowance& a = g.allowed[p.seat];
    if (!take_one(a.chats, a.chat_time, 5, 0.5)) return;
    lobby_chat line{now_seconds(), p.seat, p.role == peer::role_kind::admin ? "admin" : "seat", "", text};
    if (p.role == peer::role_kind::admin)
        line.from = "Creator";
    else
        line.from = g.seats[p.seat].name.empty() ? "Seat " + std::to_string(p.seat + 1) : g.seats[p.seat].name;
    lobby_->add_chat(g.id, line);
    g.chat.push_back(line);
    if (g.chat.size() > CHAT_KEPT) g.chat.pop_front();
    broadcast(g, reply::chat(line));
}

void hall::take_name(peer& p, const std::string& name) {
    room& g = *static_cast<room*>(p.playing);
    if (p.role != peer::role_kind::seat || g.seats[p.seat].name == name) return;
    // As many names as chat lines: five at once, then one each two seconds.
    allowance& a = g.allowed[p.seat];
    if (!take_one(a.names, a.name_time, 5, 0.5)) return;
    g.seats[p.seat].name = name;
    lobby_->set_seat_name(g.id, p.seat, name);
    send_presence(g);
}

void hall::broadcast(room& g, const std::string& text) {
    const auto message = shared(text);
    // A page closed while sending leaves the list through on_close.
    const std::vector<peer*> pages = g.pages;
    for (peer* p : pages) p->send(message);
}

void hall::send_presence(room& g) { broadcast(g, reply::presence(g)); }

void hall::set_state(room& g, game_state s) {
    if (g.state == s) return;
    g.state = s;
    if (s == game_state::finished || s == game_state::closed) g.ended = now_seconds();
    lobby_->set_state(g.id, state_word(s));
    if (s != game_state::playing) broadcast(g, reply::state(s));
}

void hall::on_close(peer& p) {
    room* g = static_cast<room*>(p.playing);
    if (g == nullptr) return;
    p.playing = nullptr;
    std::erase(g->pages, &p);
    if (p.role == peer::role_kind::watch) --g->watchers;
    if (g->admin == &p) g->admin = nullptr;
    for (seat_state& s : g->seats)
        if (s.page == &p) s.page = nullptr;
    send_presence(*g);
}

void hall::sync() {
    for (auto& [id, g] : games_) {
        // Out of descriptors, a game's sync waits for the next round.
        if (g->unsynced) g->unsynced = !syncer_.add(id, g->record.descriptor());
    }
}

void hall::save_times() {
    std::vector<std::pair<std::string, int64_t>> times;
    for (auto& [id, g] : games_)
        if (g->last_key_unsaved) {
            times.emplace_back(id, g->last_key);
            g->last_key_unsaved = false;
        }
    lobby_->set_last_keys(times);
}

void hall::sweep(int64_t now) {
    save_times();
    made_by_.forget_old(now);
    std::vector<std::string> gone;
    for (auto& [id, g] : games_) {
        if (g->state == game_state::setup && now - g->created >= settings_.unstarted_hours * 3600) {
            set_state(*g, game_state::closed);
        } else if (g->state == game_state::playing && now - g->last_key >= settings_.idle_hours * 3600) {
            set_state(*g, game_state::closed);
        } else if ((g->state == game_state::closed || g->state == game_state::finished) &&
                   now - std::max(g->ended, g->last_key) >= settings_.keep_days * 86400) {
            gone.push_back(id);
        }
    }
    for (const std::string& id : gone) remove_game(id);
}

void hall::remove_game(const std::string& id) {
    room& g = *games_.at(id);
    const std::vector<peer*> pages = g.pages;
    for (peer* p : pages) {
        p->close_with("no-game", "The game was removed.");
        on_close(*p);
    }
    g.record.discard();
    std::remove(recording_path(id).c_str());
    std::remove(roster_path(id).c_str());
    lobby_->remove_game(id);
    games_.erase(id);
}

void hall::stop() {
    sync();
    save_times();
    for (auto& [id, g] : games_) {
        const std::vector<peer*> pages = g->pages;
        for (peer* p : pages) p->close_with("stopping", "The server is stopping; connect again later.");
    }
}

}  // namespace server
