/*
 * Answers the HTTP requests whose path begins with /api/. The parts of the path and the method
 * pick one member function, which works on the hall's games or the data folder and gives back JSON
 * or a file to download. Two readers, one for JSON and one for a roster sent as it is, fill the
 * same game_request and return an answer only when something is wrong. The times of new games by
 * address are shared by create_game and play_again, which look at them before a game is made and
 * add to them afterwards.
 */
#include "api.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/recording.h"
#include "base64.h"
#include "app/door.h"
#include "pc/whole_file.h"
#include "replies.h"
#include "sha256.h"

namespace server {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// A roster the server offers: a bare name of a file in the data folder.
bool offered_name(const std::string& name) {
    // No slash passes the loop below and the first character is no dot, so the name joined to the
    // data folder cannot lead out of it.
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    // The size is tested first: for a name of under four characters size() - 4 would wrap round
    // and compare would throw.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0;
}

// The parts of a path between its slashes.
std::vector<std::string> parts_of(const std::string& path) {
    std::vector<std::string> parts;
    // Starting at 1 skips the leading slash.
    size_t start = 1;
    // With <= a slash at the end yields an empty last part: "/api/games/" gives "api", "games" and
    // "", three parts and not two.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

http_answer no_game() { return error_answer(404, "no-game", "There is no such game."); }

// The request's "Authorization: Bearer TOKEN" is the creator's of the game.
bool from_creator(const room& r, const std::string& authorization) {
    const std::string prefix = "Bearer ";
    // A header shorter than the prefix simply compares unequal, so substr is reached only when the
    // prefix is there. The game's facts hold the token's hash, so the token sent is hashed before
    // the two are compared.
    return authorization.compare(0, prefix.size(), prefix) == 0 &&
           sha256_hex(authorization.substr(prefix.size())) == r.facts().admin_hash;
}

http_answer too_large(const settings& s) {
    return error_answer(413, "too-large", "The roster is larger than " + std::to_string(s.max_roster) + " bytes.");
}

// A new game's options, from its JSON object or its query; or why not.
std::optional<http_answer> read_options(const json& j, game_request& request) {
    // Reads one whole number into out. A missing member and a null both give the fallback; false
    // means another type, a fraction such as 2.0, or a number outside low to high.
    auto integer = [&](const char* name, int low, int high, int fallback, int& out) {
        const auto it = j.find(name);
        if (it == j.end() || it->is_null()) {
            out = fallback;
            return true;
        }
        if (!it->is_number_integer()) return false;
        // The range is checked on 64 bits, before the value is narrowed: 4294967297 cut to an int
        // would come out as 1 and pass.
        const int64_t v = it->get<int64_t>();
        if (v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    };
    // The number of persons has no default. The fallback of -1 lies below the allowed range, so a
    // negative value here means that the member was missing or null.
    if (!integer("persons", 1, app::DOOR_MOST_CANDIDATES, -1, request.persons) || request.persons < 0)
        return error_answer(400, "bad-request", "\"persons\" must be 1 to 8.");
    if (!integer("days", 1, 60, 30, request.days)) return error_answer(400, "bad-request", "\"days\" must be 1 to 60.");
    if (!integer("wait", 0, 3, 1, request.wait)) return error_answer(400, "bad-request", "\"wait\" must be 0 to 3.");
    // When the member is missing or null, show_actions stays as game_request set it.
    if (const auto it = j.find("show_actions"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) return error_answer(400, "bad-request", "\"show_actions\" must be true or false.");
        request.show_actions = it->get<bool>();
    }
    return std::nullopt;
}

// A new game's request read from its JSON, its roster's bytes read or
// decoded; or why not.
std::optional<http_answer> read_request(const std::string& body, const settings& s, game_request& request) {
    // With false as the last argument a broken body gives a discarded value instead of an
    // exception.
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return error_answer(400, "bad-request", "The request is not a JSON object.");
    // The options come before the roster, so a wrong number is refused before anything is decoded
    // or read from disk.
    if (auto wrong = read_options(j, request)) return wrong;
    const auto named = j.find("roster");
    const auto content = j.find("roster_content");
    const bool has_named = named != j.end() && !named->is_null();
    const bool has_content = content != j.end() && !content->is_null();
    if (has_named && has_content) return error_answer(400, "bad-request", "Either \"roster\" or \"roster_content\".");
    if (has_content) {
        if (!content->is_string() || !decode_base64(content->get<std::string>(), request.roster))
            return error_answer(400, "bad-request", "\"roster_content\" must be a roster file in base64.");
        // The limit is on the decoded bytes, not on the base64 text, which is about a third
        // longer.
        if (request.roster.size() > s.max_roster) return too_large(s);
        return std::nullopt;
    }
    // A missing or null name means the default roster. A name of another type also gets the
    // default here, but the next line refuses it before it is used.
    const std::string name = has_named && named->is_string() ? named->get<std::string>() : "kavotia.dat";
    if (has_named && !named->is_string()) return error_answer(400, "bad-request", "\"roster\" must be a name.");
    // The name is checked first, so a name that is not offered never reaches the disk. A file that
    // cannot be read gets the same answer.
    if (!offered_name(name) ||
        read_whole_file((fs::path(s.data) / name).string(), SIZE_MAX, request.roster, false) != whole_file_read::ok)
        return error_answer(400, "roster", "This server offers no roster of that name.");
    return std::nullopt;
}

// A new game's request whose body is the roster's own bytes, its options
// in the query ("persons=2&days=30&wait=1&show_actions=true"), each read as
// the JSON member of its name would be.
std::optional<http_answer> read_raw_request(const http_request& r, const settings& s, game_request& request) {
    json options = json::object();
    size_t start = 0;
    while (start < r.query.size()) {
        size_t end = r.query.find('&', start);
        if (end == std::string::npos) end = r.query.size();
        const std::string pair = r.query.substr(start, end - start);
        start = end + 1;
        // Empty pieces, as in "persons=2&&days=30", are passed over.
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        // A piece without "=" is all name, with an empty value: find gives npos, and substr(0,
        // npos) takes the whole piece.
        const std::string name = pair.substr(0, eq), value = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (name != "persons" && name != "days" && name != "wait" && name != "show_actions")
            return error_answer(400, "bad-request",
                                "A roster sent as it is takes persons, days, wait and show_actions in its query.");
        // Nine digits are the most that fit an int whatever they are (999999999 is below
        // 2147483647), so stoi cannot throw.
        const bool digits =
            !value.empty() && value.size() <= 9 && value.find_first_not_of("0123456789") == std::string::npos;
        // The text becomes the JSON type it looks like, so that read_options can judge it: "2"
        // becomes the number 2. Anything else stays a string, such as "-1", "two" or ten digits,
        // and is refused there as the wrong type. An option given twice keeps its last value.
        options[name] = digits             ? json(std::stoi(value))
                        : value == "true"  ? json(true)
                        : value == "false" ? json(false)
                                           : json(value);
    }
    if (auto wrong = read_options(options, request)) return wrong;
    if (r.body.size() > s.max_roster) return too_large(s);
    request.roster = r.body;
    return std::nullopt;
}

// A body of JSON: no type, or application/json with or without its
// parameters (a charset).
bool json_body(const std::string& content_type) {
    // "Application/JSON; charset=utf-8" is cut at the semicolon and lowered to "application/json".
    // Without a semicolon the whole text is kept.
    std::string type = content_type.substr(0, content_type.find(';'));
    std::erase_if(type, [](char c) { return c == ' ' || c == '\t'; });
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type.empty() || type == "application/json";
}

}  // namespace

http_answer error_answer(int status, const std::string& word, const std::string& text) {
    return {status, "application/json", reply::error(word, text), ""};
}

std::string marked_page(std::string html) {
    static const std::string head = "<head>";
    const auto at = html.find(head);
    if (at == std::string::npos) return html;
    html.insert(at + head.size(), "\n<meta name=\"kavotia-server\" content=\"\">");
    return html;
}

// Both are kept as references, so the hall and the settings must outlive this object.
api::api(hall& games, const settings& s) : games_(games), settings_(s) {}

std::optional<http_answer> api::answer(const http_request& r) {
    // No answer at all means that the path is not the API's, and the caller may serve something
    // else. An unknown path below /api/ gets the 404 at the end.
    if (r.path.rfind("/api/", 0) != 0) return std::nullopt;
    const bool get = r.method == "GET" || r.method == "HEAD";
    const bool post = r.method == "POST";
    // Each route needs its exact number of parts, and p[n] is read only after the size is known. A
    // known path with the wrong method matches no route and falls through to the 404.
    const std::vector<std::string> p = parts_of(r.path);  // "api", ...
    if (p.size() == 2 && p[1] == "games" && post) return create_game(r);
    if (p.size() == 2 && p[1] == "rosters" && get) return rosters();
    if (p.size() == 3 && p[1] == "games" && get) return game_info(p[2]);
    if (p.size() == 4 && p[1] == "games" && get && p[3] == "recording") return recording(p[2], r.query);
    if (p.size() == 4 && p[1] == "games" && get && p[3] == "roster") return roster(p[2]);
    if (p.size() == 4 && p[1] == "games" && post && p[3] == "again") return play_again(p[2], r);
    if (p.size() == 6 && p[1] == "games" && p[3] == "seats" && p[5] == "token" && post) {
        const std::string& k = p[4];
        // One or two digits keep stoi from throwing. Whether the game has that seat is checked in
        // new_seat_token; any other text falls through to the 404.
        if (!k.empty() && k.size() <= 2 && k.find_first_not_of("0123456789") == std::string::npos)
            return new_seat_token(p[2], std::stoi(k), r.authorization);
    }
    return error_answer(404, "not-found", "Nothing is here.");
}

http_answer api::create_game(const http_request& r) {
    // The limit comes before the body is read, so an address that has used up its hour costs no
    // decoding. This 429 returns before the add further down, so trying again while over the limit
    // does not prolong the wait.
    const int64_t now = now_seconds();
    if (made_by_.count(r.address, now) >= static_cast<size_t>(settings_.games_per_hour))
        return error_answer(429, "games-per-hour", "Too many new games from here within the hour; try again later.");
    game_request request;
    // An empty a means that the reader filled the request; otherwise it holds the refusal, and no
    // game is made.
    std::optional<http_answer> a =
        json_body(r.content_type) ? read_request(r.body, settings_, request) : read_raw_request(r, settings_, request);
    if (!a) {
        const auto made = games_.make_game(request, now);
        if (const auto* no = std::get_if<refusal>(&made))
            a = error_answer(no->status, no->word, no->text);
        else {
            const auto& m = std::get<made_game>(made);
            a = http_answer{201, "application/json", reply::created(m.id, m.admin_token, m.seat_tokens), ""};
        }
    }
    // A request refused for what it asked costs the server as much as a
    // game made (the roster tried): each counts against the address.
    if (a->status == 201 || (a->status >= 400 && a->status < 500)) made_by_.add(r.address, now);
    // Set on every way here: by the reader, by the hall's refusal or by the new game. An answer of
    // 500 or above is returned without being counted against the address.
    return *a;
}

http_answer api::game_info(const std::string& id) {
    const room* r = games_.find(id);
    if (r == nullptr) return no_game();
    return {200, "application/json", reply::game_info(r->facts()), ""};
}

http_answer api::recording(const std::string& id, const std::string& query) {
    bool version_3 = false;
    // Other parameters are ignored, but every "version=" must be 3, or the whole request is
    // refused.
    for (size_t start = 0; start < query.size();) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        start = end + 1;
        if (pair.rfind("version=", 0) != 0) continue;
        if (pair != "version=3")
            return error_answer(400, "bad-request", "A recording is given as it is, or with version=3 only.");
        version_3 = true;
    }
    http_answer a =
        game_file(id, games_.recording_path(id), "text/plain; charset=us-ascii", ".rec", "The recording is gone.");
    // An error from game_file goes out as it is, before its JSON body could be taken for a
    // recording.
    if (a.status != 200 || !version_3) return a;
    // The form before the roster line, for the programs before it: the
    // roster beside it, by the bare name its args give (GET .../roster).
    app::recording rec;
    std::string why;
    if (!app::parse_recording(a.body, rec, why)) return error_answer(404, "no-game", "The recording is gone.");
    a.body = app::in_version_3(a.body, rec);
    return a;
}

http_answer api::roster(const std::string& id) {
    return game_file(id, games_.roster_path(id), "application/octet-stream", ".dat", "The roster is gone.");
}

// One of a game's two files, as an attachment named as the game names it.
http_answer api::game_file(const std::string& id, const std::string& path, const char* type, const char* extension,
                           const char* gone) {
    // The path was built from the id in the request, so the file is opened only once the hall
    // knows a game of that id.
    if (games_.find(id) == nullptr) return no_game();
    http_answer a{200, type, "", "kavotia-" + id + extension};
    if (read_whole_file(path, SIZE_MAX, a.body, false) != whole_file_read::ok)
        return error_answer(404, "no-game", gone);
    return a;
}

http_answer api::rosters() {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception. The names pass the same test as in read_request, so no name is listed that a new
    // game would refuse for its form.
    for (const auto& entry : fs::directory_iterator(settings_.data, ec)) {
        const std::string name = entry.path().filename().string();
        if (offered_name(name) && entry.is_regular_file(ec)) names.push_back(name);
    }
    // A folder is read in no fixed order, so the names are sorted to keep the answer the same from
    // call to call.
    std::sort(names.begin(), names.end());
    return {200, "application/json", reply::rosters(names), ""};
}

http_answer api::new_seat_token(const std::string& id, int seat, const std::string& authorization) {
    room* r = games_.find(id);
    if (r == nullptr) return no_game();
    // The creator is checked before the seat, so nobody else learns from the answer which seats
    // there are.
    if (!from_creator(*r, authorization))
        return error_answer(403, "bad-token", "Only the game's creator can give a seat a new link.");
    if (seat < 0 || seat >= static_cast<int>(r->facts().seats.size()))
        return error_answer(404, "no-seat", "The game has no such seat.");
    // The room is given only the hash; the token itself goes out in this answer.
    const std::string token = random_hex(16);
    r->give_seat(seat, sha256_hex(token));
    return {200, "application/json", reply::seat_link(id, seat, token), ""};
}

// The same people again: a new game as POST /api/games would make it, of
// the same roster and options, made by the creator's address and counted
// against it; each seat's page is sent its new link.
http_answer api::play_again(const std::string& id, const http_request& r) {
    room* old = games_.find(id);
    if (old == nullptr) return no_game();
    if (!from_creator(*old, r.authorization))
        return error_answer(403, "bad-token", "Only the game's creator can play it again.");
    // Only a finished game can be played again. This comes after the creator's check, so others
    // are not told whether it is over.
    if (old->live()) return error_answer(409, "not-over", "The game is still being played.");
    const int64_t now = now_seconds();
    if (made_by_.count(r.address, now) >= static_cast<size_t>(settings_.games_per_hour))
        return error_answer(429, "games-per-hour", "Too many new games from here within the hour; try again later.");
    // g refers into the old room, and old is used again after make_game, so making a game must
    // leave the other rooms in place.
    const game& g = old->facts();
    // The values are given by position and must follow the order of game_request's members. The
    // names are added next, in the order of the seats.
    game_request request{g.persons, g.days, g.wait, g.show_actions, "", {}};
    for (const seat_state& s : g.seats) request.names.push_back(s.name);
    // The roster is the old game's own file, not one from the data folder, so it also works for a
    // roster that was uploaded.
    if (read_whole_file(games_.roster_path(id), SIZE_MAX, request.roster, false) != whole_file_read::ok)
        return error_answer(404, "no-game", "The roster is gone.");
    const auto made = games_.make_game(request, now);
    if (const auto* no = std::get_if<refusal>(&made)) return error_answer(no->status, no->word, no->text);
    made_by_.add(r.address, now);
    const auto& m = std::get<made_game>(made);
    // Told only once the new game exists, since its id and seat tokens are what the old room
    // passes on.
    old->tell_again(m.id, m.seat_tokens);
    return {201, "application/json", reply::created(m.id, m.admin_token, m.seat_tokens), ""};
}

}  // namespace server
