// The HTTP API (docs/online.md): new games, a game's state, its recording
// and roster, the rosters offered, a seat's new link. Knows nothing of
// sockets: a request comes in as its parts, its answer goes out as one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "address_limits.h"
#include "hall.h"
#include "settings.h"

namespace server {

struct http_request {
    std::string method;  // GET, HEAD, POST...
    std::string path;    // without its query
    std::string query;   // what follows the ?, if anything
    std::string content_type;
    std::string authorization;
    std::string body;
    std::string address;  // the client's, as the limits count it
};

struct http_answer {
    int status = 200;
    std::string type = "application/json";
    std::string body;
    std::string filename;  // for an attachment
};

// An error's answer: the status, with {"error":WORD,"text":TEXT}.
http_answer error_answer(int status, const std::string& word, const std::string& text);

// The site's page as this server serves it: marked, by a meta element
// named kavotia-server first in its head, as a page this server is behind
// (the page asks the API for nothing without it). A page with no head is
// served as it is.
std::string marked_page(std::string html);

class api {
public:
    api(hall& games, const settings& s);
    // The answer to a request for a path under /api/; none for another path.
    std::optional<http_answer> answer(const http_request& r);
    // The addresses with no new game within the hour are forgotten.
    void forget_old(int64_t now) { made_by_.forget_old(now); }

private:
    http_answer create_game(const http_request& r);
    http_answer game_info(const std::string& id);
    http_answer recording(const std::string& id, const std::string& query);
    http_answer roster(const std::string& id);
    http_answer game_file(const std::string& id, const std::string& path, const char* type, const char* extension,
                          const char* gone);
    http_answer rosters();
    http_answer new_seat_token(const std::string& id, int seat, const std::string& authorization);
    http_answer play_again(const std::string& id, const http_request& r);

    hall& games_;
    const settings& settings_;
    address_times made_by_{3600};  // the new games asked for by each address within the hour
};

}  // namespace server
