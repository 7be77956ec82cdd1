// The games kept in a NATS JetStream cluster rather than in this machine's
// files: each game's keys on a subject of its own in one stream, a key
// taken at a position only while no other key is there (the publish names
// the stream sequence of the game's last key, or "no message yet" for its
// first), the lobby and the rosters in key-value buckets changed by
// revision, and each game's chat on a stream that keeps its last lines.
//
// One connection, used from one thread at a time; every call waits for
// the cluster's answer, so the server's event loop hands them to a thread
// of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct cluster_settings {
    // nats://HOST:PORT, several comma-separated.
    std::string urls;
    // Copies of each stream and bucket in the cluster: 3 suits a
    // three-node cluster (one node may be lost), 1 a single node.
    int replicas = 3;
    // Every stream, subject and bucket of the site begins with it, so that
    // two sites can share a cluster.
    std::string prefix = "kavotia";
    // Lines of chat kept per game.
    int64_t chat_lines = 50;
    // How long a publish the cluster cannot take at once (its leader lost:
    // "no responders") is tried again before the key is refused.
    int retry_ms = 3000;
    // The answer to any one request.
    int timeout_ms = 2000;
};

// The cluster could not be reached, or refused what the server asked in a
// way that is not the game's (its streams made with other settings).
struct cluster_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class put_result {
    taken,        // the key is the game's at that position now
    stale,        // another key took the position first
    // The cluster did not answer in time. Nothing waits to be sent; a try
    // that reached the stream before its answer was lost may still be
    // the game's key, and is then read from the log as any other.
    unavailable,
};

// A game's keys as the cluster holds them, and the stream sequence of the
// last one (0 for none), which the next key's publish names.
struct game_log {
    std::vector<uint16_t> keys;
    uint64_t last = 0;
};

// A value of a bucket and the revision it was written at.
struct kept_value {
    std::string bytes;
    uint64_t revision = 0;
};

class jetstream {
public:
    // Connects and makes the streams and buckets the site needs, where
    // they are not there yet. Throws cluster_error, saying why.
    explicit jetstream(const cluster_settings& settings);
    ~jetstream();
    jetstream(const jetstream&) = delete;
    jetstream& operator=(const jetstream&) = delete;

    // The game's keys, in order.
    game_log read_keys(const std::string& game);
    // The key as the game's next, taken only while `last` is still the
    // stream sequence of the game's last key (0: the game has none yet);
    // `seq` is then the key's own.
    put_result put_key(const std::string& game, uint16_t key, uint64_t last, uint64_t& seq);

    // The buckets: the lobby's games and the rosters.
    enum class bucket { lobby, rosters };
    std::optional<kept_value> get(bucket b, const std::string& key);
    // Writes a value that is not there yet; false if one is.
    bool create(bucket b, const std::string& key, const std::string& bytes, uint64_t& revision);
    // Writes over the value of `last`'s revision; false if it has changed
    // since (someone else wrote it: read it again).
    bool update(bucket b, const std::string& key, const std::string& bytes, uint64_t last, uint64_t& revision);
    void erase(bucket b, const std::string& key);
    std::vector<std::string> keys(bucket b);

    // Whether every copy of the site's streams and buckets is there and
    // up to date, each with a leader: the cluster can lose any one node
    // now without a pause longer than choosing a new leader.
    bool every_copy_current();

    // A game's chat: a line added, and the lines kept, oldest first.
    void add_chat(const std::string& game, const std::string& line);
    std::vector<std::string> chat(const std::string& game);

    struct connection;

private:
    std::unique_ptr<connection> c_;
};

}  // namespace server
