// The games' log on a JetStream of the tests' own: keys one per position,
// whoever races for it, through a node's loss; the buckets by revision;
// the chat's last lines.
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>

#include "jetstream.h"
#include "nats_cluster.h"
#include "netns_lab.h"
#include "support/game_run.h"

using namespace server;

namespace {

class ClusterLog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_nats_server()) GTEST_SKIP() << "nats-server is not installed (make test installs it)";
        ASSERT_TRUE(nats.start(folder.path())) << nats.errors();
    }
    cluster_settings settings() const {
        cluster_settings s;
        s.urls = nats.urls();
        s.replicas = 1;
        return s;
    }
    temp_folder folder;
    nats_cluster nats;
};

TEST_F(ClusterLog, AGamesKeysTakeOnePositionEachAndOutliveTheNode) {
    jetstream js(settings());
    uint64_t seq = 0, last = 0;
    const std::vector<uint16_t> keys{0x1C0D, 0x0231, 0x5000, 0x011B, 0x1559};
    for (uint16_t k : keys) {
        ASSERT_EQ(js.put_key("a1b2c3d4", k, last, seq), put_result::taken);
        EXPECT_GT(seq, last);
        last = seq;
    }
    // A key naming a position that is taken: the one before the last, and
    // "no key yet".
    uint64_t unused = 0;
    EXPECT_EQ(js.put_key("a1b2c3d4", 0x4B00, last - 1, unused), put_result::stale);
    EXPECT_EQ(js.put_key("a1b2c3d4", 0x4B00, 0, unused), put_result::stale);
    // Another game's first key is its own, whatever the stream's sequence.
    ASSERT_EQ(js.put_key("e5f60718", 0x3920, 0, unused), put_result::taken);

    game_log log = js.read_keys("a1b2c3d4");
    EXPECT_EQ(log.keys, keys);
    EXPECT_EQ(log.last, last);
    EXPECT_EQ(js.read_keys("e5f60718").keys, std::vector<uint16_t>{0x3920});
    EXPECT_TRUE(js.read_keys("99999999").keys.empty());
    EXPECT_EQ(js.read_keys("99999999").last, 0u);

    // The node killed and started again: the log is on its disk.
    nats.kill_node(0);
    ASSERT_TRUE(nats.restart_node(0)) << nats.errors();
    jetstream again(settings());
    log = again.read_keys("a1b2c3d4");
    EXPECT_EQ(log.keys, keys);
    EXPECT_EQ(again.put_key("a1b2c3d4", 0x1C0D, log.last, seq), put_result::taken);
}

TEST_F(ClusterLog, TwoServersRacingForOnePositionTakeExactlyOneKey) {
    jetstream left(settings()), right(settings());
    constexpr int POSITIONS = 300;
    uint64_t last = 0;
    std::vector<uint16_t> winners;
    for (int at = 0; at < POSITIONS; ++at) {
        std::latch go(2);
        put_result l{}, r{};
        uint64_t ls = 0, rs = 0;
        const uint16_t lk = static_cast<uint16_t>(0x1000 + at), rk = static_cast<uint16_t>(0x2000 + at);
        std::thread a([&] {
            go.arrive_and_wait();
            l = left.put_key("0abc0abc", lk, last, ls);
        });
        std::thread b([&] {
            go.arrive_and_wait();
            r = right.put_key("0abc0abc", rk, last, rs);
        });
        a.join();
        b.join();
        ASSERT_NE(l == put_result::taken, r == put_result::taken) << "position " << at;
        ASSERT_TRUE(l == put_result::stale || r == put_result::stale) << "position " << at;
        winners.push_back(l == put_result::taken ? lk : rk);
        last = l == put_result::taken ? ls : rs;
    }
    EXPECT_EQ(left.read_keys("0abc0abc").keys, winners);
}

TEST_F(ClusterLog, AKeyTheClusterCannotTakeIsRefusedAndTakenNowhere) {
    cluster_settings s = settings();
    s.retry_ms = 600;
    s.timeout_ms = 300;
    jetstream js(s);
    uint64_t seq = 0;
    ASSERT_EQ(js.put_key("0f0f0f0f", 0x1C0D, 0, seq), put_result::taken);
    nats.kill_node(0);
    uint64_t unused = 0;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(js.put_key("0f0f0f0f", 0x0231, seq, unused), put_result::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    ASSERT_TRUE(nats.restart_node(0)) << nats.errors();
    // The connection finds the node again by itself; the refused key is in
    // no position.
    EXPECT_TRUE(wait_for([&] { return js.put_key("0f0f0f0f", 0x3920, seq, unused) == put_result::taken; }));
    EXPECT_EQ(js.read_keys("0f0f0f0f").keys, (std::vector<uint16_t>{0x1C0D, 0x3920}));
}

TEST_F(ClusterLog, BucketsChangeOnlyFromTheRevisionRead) {
    jetstream js(settings()), other(settings());
    uint64_t rev = 0, rev2 = 0;
    ASSERT_TRUE(js.create(jetstream::bucket::lobby, "a1b2c3d4", R"({"state":"setup"})", rev));
    EXPECT_FALSE(other.create(jetstream::bucket::lobby, "a1b2c3d4", R"({"state":"other"})", rev2));
    // Both read revision rev; the first writer wins, the second must read again.
    ASSERT_TRUE(js.update(jetstream::bucket::lobby, "a1b2c3d4", R"({"state":"playing"})", rev, rev2));
    uint64_t rev3 = 0;
    EXPECT_FALSE(other.update(jetstream::bucket::lobby, "a1b2c3d4", R"({"state":"closed"})", rev, rev3));
    const auto now = other.get(jetstream::bucket::lobby, "a1b2c3d4");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->bytes, R"({"state":"playing"})");
    EXPECT_EQ(now->revision, rev2);
    EXPECT_FALSE(other.get(jetstream::bucket::rosters, "a1b2c3d4"));
    // A roster's bytes, every value of a byte among them.
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    ASSERT_TRUE(js.create(jetstream::bucket::rosters, "roster-1", bytes, rev));
    EXPECT_EQ(other.get(jetstream::bucket::rosters, "roster-1")->bytes, bytes);
    EXPECT_EQ(other.keys(jetstream::bucket::lobby), std::vector<std::string>{"a1b2c3d4"});
    js.erase(jetstream::bucket::lobby, "a1b2c3d4");
    EXPECT_FALSE(other.get(jetstream::bucket::lobby, "a1b2c3d4"));
    EXPECT_TRUE(other.keys(jetstream::bucket::lobby).empty());
}

TEST_F(ClusterLog, AGamesChatKeepsItsLastLines) {
    jetstream js(settings());
    for (int i = 0; i < 60; ++i) js.add_chat("a1b2c3d4", "line " + std::to_string(i));
    js.add_chat("e5f60718", "elsewhere");
    const std::vector<std::string> lines = js.chat("a1b2c3d4");
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), "line 10");
    EXPECT_EQ(lines.back(), "line 59");
    EXPECT_EQ(js.chat("e5f60718"), std::vector<std::string>{"elsewhere"});
    EXPECT_TRUE(js.chat("00000000").empty());
}

TEST_F(ClusterLog, NoClusterThereIsSaidAtTheStart) {
    cluster_settings s = settings();
    s.urls = "nats://127.0.0.1:1";
    s.timeout_ms = 300;
    try {
        jetstream js(s);
        FAIL() << "connected to nothing";
    } catch (const cluster_error& e) {
        EXPECT_NE(std::string(e.what()).find("nats://127.0.0.1:1"), std::string::npos) << e.what();
    }
}

}  // namespace

// Three nodes keeping three copies: a node killed in the middle of a game
// (whichever it is, the stream's leader among them) loses no key, the
// keys go on once the others have chosen a leader (this NATS waits up to
// about ten seconds for that), and the node back catches up.
TEST(ClusterOfThree, ANodeLostInTheMiddleOfAGameLosesNoKey) {
    if (!have_nats_server()) GTEST_SKIP() << "nats-server is not installed (make test installs it)";
    temp_folder folder;
    nats_cluster nats;
    ASSERT_TRUE(nats.start(folder.path(), 3)) << nats.errors();
    cluster_settings s;
    s.urls = nats.urls();
    s.replicas = 3;
    s.retry_ms = 20000;
    std::unique_ptr<jetstream> js;
    std::string why;
    // The cluster takes a stream of three copies once every node knows the
    // others.
    ASSERT_TRUE(wait_for([&] {
        try {
            js = std::make_unique<jetstream>(s);
            return true;
        } catch (const cluster_error& e) {
            why = e.what();
            return false;
        }
    })) << why << "\n" << nats.errors();
    std::vector<uint16_t> taken;
    uint64_t last = 0;
    const auto put = [&](uint16_t key) {
        uint64_t seq = 0;
        const put_result r = js->put_key("c0ffee00", key, last, seq);
        if (r == put_result::taken) {
            taken.push_back(key);
            last = seq;
        }
        return r;
    };
    for (uint16_t k = 1; k <= 20; ++k) ASSERT_EQ(put(k), put_result::taken);
    ASSERT_TRUE(wait_for([&] { return js->every_copy_current(); }, std::chrono::seconds(30))) << nats.errors();
    for (int node = 0; node < 3; ++node) {
        SCOPED_TRACE("node " + std::to_string(node) + " killed");
        nats.kill_node(node);
        const auto before = std::chrono::steady_clock::now();
        ASSERT_EQ(put(static_cast<uint16_t>(100 + node)), put_result::taken) << "node " << node << " lost\n" << nats.errors();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
        for (uint16_t k = 1; k <= 10; ++k) ASSERT_EQ(put(static_cast<uint16_t>(1000 * (node + 1) + k)), put_result::taken);
        ASSERT_TRUE(nats.restart_node(node)) << nats.errors();
        EXPECT_EQ(js->read_keys("c0ffee00").keys, taken);
        // One node at a time: the next goes once this one has caught up.
        ASSERT_TRUE(wait_for([&] { return js->every_copy_current(); }, std::chrono::seconds(30))) << nats.errors();
    }
    // Every node holds every key: read through each alone.
    for (int node = 0; node < 3; ++node) {
        cluster_settings one = s;
        one.urls = nats.url(node);
        EXPECT_TRUE(wait_for([&] {
            try {
                return jetstream(one).read_keys("c0ffee00").keys == taken;
            } catch (const cluster_error&) {
                return false;
            }
        })) << "node " << node;
    }
}

// A cluster cut in two, each node on a machine of its own: the side with
// two of the three nodes plays on; a connection that reaches only the
// third takes no key; once the cut heals, the log read through any node is
// the keys taken, one a position, and none of the keys refused (a copy
// that led when it was cut off may keep a refused key in its own store
// and answer a direct get with it: the log is read from the leader).
TEST(ClusterOfThree, ACutOffNodeTakesNoKeyAndTheMajorityPlaysOn) {
    if (!have_nats_server()) GTEST_SKIP() << "nats-server is not installed (make test installs it)";
    netns_lab lab;
    if (!lab.start(3)) GTEST_SKIP() << "no network namespaces here: " << lab.why();
    temp_folder folder;
    nats_cluster nats;
    nats.place([&](int i) { return lab.address(i); },
               [&](int i, const std::vector<std::string>& argv) { return lab.inside(i, argv); });
    ASSERT_TRUE(nats.start(folder.path(), 3)) << nats.errors();
    cluster_settings s;
    s.replicas = 3;
    s.retry_ms = 20000;
    s.urls = nats.url(0) + "," + nats.url(1);
    std::unique_ptr<jetstream> majority;
    ASSERT_TRUE(wait_for([&] {
        try {
            majority = std::make_unique<jetstream>(s);
            return majority->every_copy_current();
        } catch (const cluster_error&) {
            return false;
        }
    })) << nats.errors();
    cluster_settings lone = s;
    lone.urls = nats.url(2);
    lone.retry_ms = 2000;
    lone.timeout_ms = 500;
    jetstream minority(lone);

    std::vector<uint16_t> taken;
    uint64_t last = 0;
    const auto put = [&](jetstream& js, uint16_t key) {
        uint64_t seq = 0;
        const put_result r = js.put_key("5eed5eed", key, last, seq);
        if (r == put_result::taken) {
            taken.push_back(key);
            last = seq;
        }
        return r;
    };
    for (uint16_t k = 1; k <= 10; ++k) ASSERT_EQ(put(*majority, k), put_result::taken);
    EXPECT_EQ(put(minority, 11), put_result::taken) << "the third node takes keys before the cut";

    ASSERT_TRUE(lab.cut(2, {0, 1})) << lab.why();
    for (uint16_t k = 0; k < 5; ++k) {
        // Refused: unavailable, or stale from a node that led before the
        // cut and does not know yet that it no longer does.
        EXPECT_NE(put(minority, static_cast<uint16_t>(0x7000 + k)), put_result::taken) << k;
        ASSERT_EQ(put(*majority, static_cast<uint16_t>(100 + k)), put_result::taken) << k << "\n" << nats.errors();
    }
    ASSERT_TRUE(lab.heal(2)) << lab.why();
    ASSERT_TRUE(wait_for([&] { return majority->every_copy_current(); }, std::chrono::seconds(30))) << nats.errors();
    EXPECT_EQ(majority->read_keys("5eed5eed").keys, taken);
    // The third node's own copy, read there alone once it has caught up.
    EXPECT_TRUE(wait_for([&] {
        try {
            return minority.read_keys("5eed5eed").keys == taken;
        } catch (const cluster_error&) {
            return false;
        }
    })) << "the third node's copy differs";
    EXPECT_EQ(put(minority, 12), put_result::taken) << "the third node takes keys again";
}
