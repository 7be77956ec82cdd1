/*
 * Copies games between a state folder and a cluster, one game at a time. On the way in, the
 * recording is parsed and split into its keys, its roster and a JSON lobby entry that holds the
 * rest of its head; on the way out, the same pieces are put together again as a recording, a
 * roster file and a lobby row. The two directions must agree on the entry's fields: what entry_of
 * writes, export_from_cluster reads by the same names. A game that fails is reported through said
 * and counted, and the next one is tried.
 */
#include "cluster_export.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "app/recorder.h"
#include "app/recording.h"
#include "lobby.h"

namespace server {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The file is read in binary, so that no line ending is changed before the recording is parsed.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lobby's entry of a game in the cluster: the lobby's fields and what
// its recording's head holds, every text that may hold any byte as the
// recording quotes it (JSON holds only UTF-8).
json entry_of(const lobby_game& g, const app::recording& rec) {
    json seats = json::array();
    for (const lobby_seat& s : g.seats) seats.push_back({{"token_hash", s.token_hash}, {"name", s.name}});
    json args = json::array();
    for (const std::string& a : rec.args) args.push_back(app::quote_argument(a));
    // A field added here must also be read in export_from_cluster, where at() throws for a missing
    // one and the game is then not written.
    return {{"id", g.id},
            {"created", g.created},
            {"last_key", g.last_key},
            {"persons", g.persons},
            {"days", g.days},
            {"wait", g.wait},
            {"show_actions", g.show_actions},
            {"state", g.state},
            {"admin_hash", g.admin_hash},
            {"seats", seats},
            {"seed", rec.seed},
            {"args", args},
            {"folder", app::quote_argument(rec.folder)},
            {"data", {{"roster", rec.data.roster}, {"pictures", rec.data.pictures}}},
            {"keys_before_data", rec.keys_before_data},
            {"end", static_cast<int>(rec.end)}};
}

// Undoes quote_argument for a single text. One that unquotes to no argument or to several is
// refused as broken; what names the field in the message.
std::string unquoted(const std::string& quoted, const char* what) {
    std::vector<std::string> one;
    std::string error;
    if (!app::unquote_arguments(" " + quoted, one, error, what) || one.size() != 1)
        throw std::runtime_error(std::string("a game's ") + what + " in the cluster is broken: " + error);
    return one[0];
}

json chat_line(const lobby_chat& c) {
    return {{"time", c.time}, {"seat", c.seat}, {"role", c.role}, {"from", c.from}, {"text", c.text}};
}

}  // namespace

int export_to_cluster(const std::string& state, jetstream& js, const std::function<void(const std::string&)>& said) {
    const fs::path games = fs::path(state) / "games";
    // Checked before the lobby is opened, so a mistyped folder ends in a clear message.
    if (!fs::exists(fs::path(state) / "lobby.sqlite"))
        throw std::runtime_error(state + ": holds no lobby.sqlite: not a server's state folder");
    lobby from((fs::path(state) / "lobby.sqlite").string());
    int failed = 0;
    for (const lobby_game& g : from.games()) {
        try {
            const std::string text = file_bytes(games / ("kavotia-" + g.id + ".rec"));
            app::recording rec;
            std::string error;
            if (!app::parse_recording(text, rec, error)) throw std::runtime_error(error);
            // The server writes the roster and the data line when it makes
            // the game: a recording without them is not one of its own.
            if (!rec.has_data || !rec.has_roster) throw std::runtime_error("its recording is not one the server wrote");
            // Keys already in the cluster decide what happens: the same ones mean there is nothing
            // to do, and others mean that the game is left alone, since adding to them would mix
            // two courses of play.
            const game_log there = js.read_keys(g.id);
            if (!there.keys.empty()) {
                if (there.keys == rec.keys) {
                    said(g.id + ": in the cluster already");
                    continue;
                }
                throw std::runtime_error("the cluster holds other keys of it");
            }
            uint64_t last = 0, revision = 0;
            js.create(jetstream::bucket::rosters, g.id, rec.roster, revision);
            // The keys go in one by one in the order of the recording, and the first one not taken
            // ends this game's move.
            for (const uint16_t key : rec.keys)
                if (js.put_key(g.id, key, last, last) != put_result::taken)
                    throw std::runtime_error("the cluster did not take its keys");
            for (const lobby_chat& c : from.chat(g.id, 50)) js.add_chat(g.id, chat_line(c).dump());
            // The lobby entry goes in last. The way back finds its games by these entries, so a
            // game whose move broke off earlier is not listed there as if it were whole.
            if (!js.create(jetstream::bucket::lobby, g.id, entry_of(g, rec).dump(), revision))
                throw std::runtime_error("the cluster holds another lobby entry of it");
            said(g.id + ": " + std::to_string(rec.keys.size()) + " keys");
        } catch (const std::runtime_error& e) {
            said(g.id + ": not moved: " + e.what());
            ++failed;
        }
    }
    return failed;
}

int export_from_cluster(jetstream& js, const std::string& state, const std::function<void(const std::string&)>& said) {
    const fs::path games = fs::path(state) / "games";
    // This makes the state folder too if need be, so the lobby can be created in it.
    fs::create_directories(games);
    // An existing lobby is refused before any file is written, so the games of two sites are never
    // mixed.
    if (fs::exists(fs::path(state) / "lobby.sqlite"))
        throw std::runtime_error(state + ": holds a lobby already; export into an empty folder");
    lobby to((fs::path(state) / "lobby.sqlite").string());
    int failed = 0;
    for (const std::string& id : js.keys(jetstream::bucket::lobby)) {
        try {
            const std::optional<kept_value> kept = js.get(jetstream::bucket::lobby, id);
            const std::optional<kept_value> roster = js.get(jetstream::bucket::rosters, id);
            if (!kept || !roster) throw std::runtime_error("its lobby entry or roster is missing");
            const json e = json::parse(kept->bytes);
            lobby_game g;
            g.id = e.at("id").get<std::string>();
            // The id names the files and the lobby row, so the entry must agree with the key it
            // was found under.
            if (g.id != id) throw std::runtime_error("its lobby entry is another game's");
            g.created = e.at("created");
            g.last_key = e.at("last_key");
            g.persons = e.at("persons");
            g.days = e.at("days");
            g.wait = e.at("wait");
            g.show_actions = e.at("show_actions");
            g.state = e.at("state");
            g.admin_hash = e.at("admin_hash");
            for (const json& s : e.at("seats")) g.seats.push_back({s.at("token_hash"), s.at("name")});
            std::vector<std::string> args;
            for (const json& a : e.at("args")) args.push_back(unquoted(a.get<std::string>(), "args"));
            const std::string folder = unquoted(e.at("folder").get<std::string>(), "folder");
            const app::data_hashes data{e.at("data").at("roster"), e.at("data").at("pictures")};

            // As the server writes a game: head, the keys before the roster was
            // read, the roster and data line, the other keys.
            app::recorder record;
            std::string error;
            const std::string path = (games / ("kavotia-" + id + ".rec")).string();
            if (!record.create(path, true, error)) throw std::runtime_error(error);
            const std::vector<uint16_t> keys = js.read_keys(id).keys;
            const size_t before_data = e.at("keys_before_data").get<size_t>();
            // Without this check the loop below could read past the end of the keys.
            if (before_data > keys.size()) throw std::runtime_error("its keys are fewer than its lobby entry says");
            record.write_header(e.at("seed").get<uint32_t>(), args, folder);
            // With 10 keys and before_data at 3, keys 0 to 2 come before the roster and keys 3 to
            // 9 after it.
            for (size_t i = 0; i < before_data; ++i) record.write_key(keys[i]);
            record.write_roster(roster->bytes, data);
            for (size_t i = before_data; i < keys.size(); ++i) record.write_key(keys[i]);
            const auto end = static_cast<app::recording_end>(e.at("end").get<int>());
            // A game still open gets no end line, so its recording stops after its last key.
            if (end != app::recording_end::open) record.write_end(end);
            if (!record.sync() || !record.close(error)) throw std::runtime_error(path + ": " + error);
            {
                std::ofstream out(games / ("kavotia-" + id + ".dat"), std::ios::binary);
                out << roster->bytes;
                // The stream buffers what it is given, so a full disk may show only when it is
                // flushed.
                if (!out.flush()) throw std::runtime_error("its roster cannot be written");
            }
            // The lobby row comes after both files, so a game whose files could not be written is
            // not in the lobby.
            to.add_game(g);
            for (const std::string& line : js.chat(id)) {
                const json c = json::parse(line);
                to.add_chat(id, {c.at("time"), c.at("seat"), c.at("role"), c.at("from"), c.at("text")});
            }
            said(id + ": written");
        } catch (const std::exception& e) {
            // The catch is for std::exception because the JSON library's errors are not
            // runtime_errors. A broken entry thus costs only its own game.
            said(id + ": not written: " + e.what());
            ++failed;
        }
    }
    return failed;
}

}  // namespace server
