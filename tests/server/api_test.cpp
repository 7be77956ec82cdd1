// The HTTP API from inside: a new game's roster sent as the request's own
// bytes, its options in the query, beside the JSON request as it was.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "api.h"
#include "support/game_run.h"

namespace {

using json = nlohmann::json;

const std::string TWO = "A, 1, 1, 1, 1, 1\nB, 1, 1, 1, 1, 1\n";

class ServerApi : public ::testing::Test {
protected:
    void SetUp() override {
        limits.state = state.path();
        limits.data = KAVOTIA_DATA_DIR;
        limits.max_roster = 2000;
        limits.games_per_hour = 100;
        games = std::make_unique<server::hall>(limits);
        http = std::make_unique<server::api>(*games, limits);
    }
    server::http_answer call(const std::string& method, const std::string& path, const std::string& query = "",
                             const std::string& type = "", const std::string& body = "") {
        server::http_request r{method, path, query, type, "", body, "127.0.0.1"};
        const auto a = http->answer(r);
        EXPECT_TRUE(a) << path;
        return a ? *a : server::http_answer{};
    }

    temp_folder state;
    server::settings limits;
    std::unique_ptr<server::hall> games;
    std::unique_ptr<server::api> http;
};

TEST_F(ServerApi, ARosterMayComeAsTheRequestsOwnBytes) {
    const server::http_answer made =
        call("POST", "/api/games", "persons=2&days=3&wait=0&show_actions=true", "application/octet-stream", TWO);
    ASSERT_EQ(made.status, 201) << made.body;
    const std::string id = json::parse(made.body)["game"];
    EXPECT_EQ(call("GET", "/api/games/" + id + "/roster").body, TWO);
    const json info = json::parse(call("GET", "/api/games/" + id).body);
    EXPECT_EQ(info["persons"], 2);
    EXPECT_EQ(info["days"], 3);
    EXPECT_EQ(info["wait"], 0);
    EXPECT_EQ(info["show_actions"], true);
    EXPECT_EQ(info["turn"]["whose"], "creator");
    // The defaults, as in JSON.
    const server::http_answer plain = call("POST", "/api/games", "persons=1", "text/plain", TWO);
    ASSERT_EQ(plain.status, 201) << plain.body;
    const json defaults =
        json::parse(call("GET", "/api/games/" + json::parse(plain.body)["game"].get<std::string>()).body);
    EXPECT_EQ(defaults["days"], 30);
    EXPECT_EQ(defaults["wait"], 1);
    EXPECT_EQ(defaults["show_actions"], false);

    struct refusal_case {
        const char* name;
        std::string query, type, body;
        int status;
        const char* error;
    };
    // clang-format off
    const refusal_case cases[] = {
        {"no persons", "", "application/octet-stream", TWO, 400, "bad-request"},
        {"persons out of range", "persons=9", "application/octet-stream", TWO, 400, "bad-request"},
        {"persons not a number", "persons=two", "application/octet-stream", TWO, 400, "bad-request"},
        {"61 days", "persons=1&days=61", "application/octet-stream", TWO, 400, "bad-request"},
        {"show_actions as 1", "persons=1&show_actions=1", "application/octet-stream", TWO, 400, "bad-request"},
        {"a roster named too", "persons=1&roster=kavotia.dat", "application/octet-stream", TWO, 400, "bad-request"},
        {"an option of no name", "persons=1&colour=red", "application/octet-stream", TWO, 400, "bad-request"},
        {"too large", "persons=1", "application/octet-stream", std::string(2001, 'A'), 413, "too-large"},
        {"a roster the game cannot use", "persons=1", "application/octet-stream", "; nothing\n", 400, "roster"},
        {"no roster at all", "persons=1", "application/octet-stream", "", 400, "roster"},
        {"more persons than candidates", "persons=3", "application/octet-stream", TWO, 400, "bad-request"},
        // JSON, with its charset or in capitals, is read as JSON as before.
        {"JSON with a charset", "persons=1", "application/json; charset=utf-8", TWO, 400, "bad-request"},
        {"JSON in capitals", "persons=1", "Application/JSON", TWO, 400, "bad-request"},
    };
    // clang-format on
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.name);
        const server::http_answer a = call("POST", "/api/games", c.query, c.type, c.body);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_EQ(json::parse(a.body).value("error", ""), c.error) << a.body;
    }
    const server::http_answer as_json =
        call("POST", "/api/games", "", "application/json; charset=utf-8", R"({"persons":1})");
    EXPECT_EQ(as_json.status, 201) << as_json.body;
    // Only what is under /api/ is the API's.
    EXPECT_FALSE(http->answer({"GET", "/index.html", "", "", "", "", "127.0.0.1"}));
}

}  // namespace

namespace {

// The page as the server serves it: marked once, first in its head, the
// rest of it byte for byte.
TEST(ServerPage, IsMarkedFirstInItsHead) {
    const std::string mark = "\n<meta name=\"kavotia-server\" content=\"\">";
    struct page_case {
        const char* name;
        std::string page, served;
    };
    // clang-format off
    const std::vector<page_case> cases = {
        {"a page", "<!doctype html>\n<html>\n<head>\n<title>t</title>\n</head><body>x</body></html>",
                   "<!doctype html>\n<html>\n<head>" + mark + "\n<title>t</title>\n</head><body>x</body></html>"},
        {"a second head in its text", "<head><p><head>", "<head>" + mark + "<p><head>"},
        {"no head", "the page", "the page"},
        {"nothing", "", ""},
    };
    // clang-format on
    for (const page_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server::marked_page(c.page), c.served);
    }
}

}  // namespace
