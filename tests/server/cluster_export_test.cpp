// A site moved from a server's state folder into a cluster and back: the
// same games, the recordings byte for byte, the lobby and chat as they
// were; and the server's own command line for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "cluster_export.h"
#include "lobby.h"
#include "nats_cluster.h"
#include "online_client.h"
#include "support/game_run.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, DOWN = 0x5000;

// The key typed by the page, once the server has relayed it.
void type(ws_page& ws, uint64_t at, uint16_t key) {
    ws.send({{"t", "key"}, {"at", at}, {"key", key}});
    const auto m = ws.next_of("keys");
    ASSERT_TRUE(m) << "key " << key << " at " << at;
}

std::string token(const json& link) { return token_of(link.get<std::string>()); }

// A game set up and played a little, a second one left at its set-up, and
// a line of chat: the state folder a server leaves.
std::vector<std::string> played_site(const std::string& state) {
    online_server server;
    EXPECT_TRUE(server.start(state));
    std::vector<std::string> ids;
    for (int persons : {2, 1}) {
        const http_reply r =
            http_call(server.port(), "POST", "/api/games", json{{"persons", persons}, {"days", 2}}.dump());
        EXPECT_EQ(r.status, 201) << r.body;
        ids.push_back(r.data["game"]);
        if (persons == 1) break;
        ws_page admin;
        EXPECT_TRUE(admin.connect(server.port()));
        admin.send(hello(ids.back(), token(r.data["admin"])));
        EXPECT_TRUE(admin.next_of("welcome"));
        admin.send({{"t", "chat"}, {"text", "good luck, both"}});
        // The server's own key passed the start screen.
        uint64_t at = 1;
        for (uint16_t k : {SPACE, DOWN, SPACE, ENTER}) type(admin, at++, k);
        ws_page seat;
        EXPECT_TRUE(seat.connect(server.port()));
        seat.send(hello(ids.back(), token(r.data["seats"][0]), 0));
        EXPECT_TRUE(seat.next_of("welcome"));
        seat.send({{"t", "name"}, {"name", "Ann"}});
        for (uint16_t k : {ENTER, DOWN, ENTER}) type(seat, at++, k);
    }
    EXPECT_EQ(server.stop(), 0) << server.errors();
    return ids;
}

std::vector<std::string> games_of(const std::string& state) {
    server::lobby l((fs::path(state) / "lobby.sqlite").string());
    std::vector<std::string> out;
    for (const server::lobby_game& g : l.games())
        out.push_back(g.id + " " + g.state + " " + std::to_string(g.persons) + " " + g.admin_hash + " " +
                      (g.seats.empty() ? "" : g.seats[0].name + " " + g.seats[0].token_hash));
    std::sort(out.begin(), out.end());
    return out;
}

class ClusterExport : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_nats_server()) GTEST_SKIP() << "nats-server is not installed (make test installs it)";
        ASSERT_TRUE(nats.start(folder.path() + "/nats")) << nats.errors();
        settings.urls = nats.urls();
        settings.replicas = 1;
    }
    temp_folder folder;
    nats_cluster nats;
    server::cluster_settings settings;
};

TEST_F(ClusterExport, AStateFolderThroughTheClusterComesBackByteForByte) {
    const std::string before = folder.path() + "/before", after = folder.path() + "/after";
    const std::vector<std::string> ids = played_site(before);
    ASSERT_EQ(ids.size(), 2u);
    std::vector<std::string> lines;
    const auto said = [&](const std::string& l) { lines.push_back(l); };
    {
        server::jetstream js(settings);
        EXPECT_EQ(server::export_to_cluster(before, js, said), 0);
        // Moving it again changes nothing: the cluster has those games.
        EXPECT_EQ(server::export_to_cluster(before, js, said), 0);
        EXPECT_EQ(js.read_keys(ids[0]).keys.size(), 8u);
        EXPECT_EQ(server::export_from_cluster(js, after, said), 0);
        // Into a folder that holds a site already: refused, not mixed.
        EXPECT_THROW(server::export_from_cluster(js, after, said), std::runtime_error);
    }
    for (const std::string& id : ids) {
        for (const char* kind : {".rec", ".dat"}) {
            const std::string name = "games/kavotia-" + id + kind;
            EXPECT_EQ(read_file(after + "/" + name), read_file(before + "/" + name)) << name;
        }
    }
    EXPECT_EQ(games_of(after), games_of(before));
    server::lobby a((fs::path(after) / "lobby.sqlite").string());
    ASSERT_EQ(a.chat(ids[0], 50).size(), 1u);
    EXPECT_EQ(a.chat(ids[0], 50)[0].text, "good luck, both");

    // The moved folder serves its games: the game goes on where it was.
    online_server again;
    ASSERT_TRUE(again.start(after));
    const http_reply info = http_call(again.port(), "GET", "/api/games/" + ids[0]);
    EXPECT_EQ(info.status, 200) << info.body;
    EXPECT_EQ(info.data["keys"], 8) << info.body;
    EXPECT_EQ(again.stop(), 0) << again.errors();
}

TEST_F(ClusterExport, TheServersCommandLineMovesASiteEitherWay) {
    const std::string before = folder.path() + "/before", after = folder.path() + "/after";
    const std::vector<std::string> ids = played_site(before);
    const auto run = [&](const std::vector<std::string>& args) {
        child c;
        std::vector<std::string> argv{KAVOTIA_SERVER_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = folder.path() + "/out", err = folder.path() + "/err";
        EXPECT_TRUE(c.start(argv, "", out, err));
        const int status = c.wait(std::chrono::seconds(60));
        return std::make_pair(status, read_file(out) + read_file(err));
    };
    auto [to, to_said] = run({"--state=" + before, "--export-to-cluster=" + nats.urls(), "--cluster-replicas=1"});
    EXPECT_EQ(to, 0) << to_said;
    EXPECT_NE(to_said.find(ids[0] + ": 8 keys"), std::string::npos) << to_said;
    auto [from, from_said] = run({"--export=" + after, "--cluster=" + nats.urls(), "--cluster-replicas=1"});
    EXPECT_EQ(from, 0) << from_said;
    EXPECT_EQ(read_file(after + "/games/kavotia-" + ids[0] + ".rec"),
              read_file(before + "/games/kavotia-" + ids[0] + ".rec"));
    // No cluster there, or the two ways at once: said, and no site made.
    auto [none, none_said] = run({"--export=" + folder.path() + "/third", "--cluster=nats://127.0.0.1:1"});
    EXPECT_EQ(none, 1) << none_said;
    EXPECT_NE(none_said.find("nats://127.0.0.1:1"), std::string::npos) << none_said;
    auto [both, both_said] = run({"--export=x", "--export-to-cluster=" + nats.urls()});
    EXPECT_EQ(both, 2) << both_said;
    EXPECT_FALSE(fs::exists(folder.path() + "/third/lobby.sqlite"));
}

}  // namespace
