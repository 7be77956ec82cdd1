#include "jetstream.h"

#include "base64.h"

#include <nats/nats.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <functional>
#include <random>
#include <thread>

namespace server {

using json = nlohmann::json;

namespace {

// What libnats hands out, each given back by its own destroyer.
template <typename T, void (*destroy)(T*)>
struct owned {
    T* p = nullptr;
    owned() = default;
    owned(const owned&) = delete;
    owned& operator=(const owned&) = delete;
    ~owned() {
        if (p != nullptr) destroy(p);
    }
    T** out() { return &p; }
};

using options_ptr = owned<natsOptions, natsOptions_Destroy>;
using message_ptr = owned<natsMsg, natsMsg_Destroy>;
using ack_ptr = owned<jsPubAck, jsPubAck_Destroy>;
using stream_info_ptr = owned<jsStreamInfo, jsStreamInfo_Destroy>;
using entry_ptr = owned<kvEntry, kvEntry_Destroy>;

// A failure that passes: the cluster choosing a leader again, or the
// connection moving to another node.
struct passing : cluster_error {
    using cluster_error::cluster_error;
};

void check(natsStatus s, const std::string& what) {
    if (s == NATS_TIMEOUT || s == NATS_NO_RESPONDERS || s == NATS_CONNECTION_DISCONNECTED)
        throw passing(what + ": " + natsStatus_GetText(s));
    if (s != NATS_OK) {
        const char* last = nats_GetLastError(nullptr);
        throw cluster_error(what + ": " + (last != nullptr && *last != '\0' ? last : natsStatus_GetText(s)));
    }
}

}  // namespace

struct jetstream::connection {
    cluster_settings settings;
    natsConnection* nc = nullptr;
    jsCtx* js = nullptr;
    kvStore* lobby = nullptr;
    kvStore* rosters = nullptr;
    std::string keys_stream, chat_stream;
    std::string self;  // this connection's own name, random
    uint64_t published = 0;

    std::string next_name() { return self + "-" + std::to_string(++published); }

    ~connection() { close(); }

    void open() {
        options_ptr o;
        check(natsOptions_Create(o.out()), "the cluster's options");
        // Each address on its own: this libnats finds no server in a
        // comma-separated list given as one URL.
        std::vector<std::string> urls;
        for (size_t at = 0; at <= settings.urls.size();) {
            size_t comma = settings.urls.find(',', at);
            if (comma == std::string::npos) comma = settings.urls.size();
            std::string one = settings.urls.substr(at, comma - at);
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (!one.empty()) urls.push_back(one);
            at = comma + 1;
        }
        std::vector<const char*> list;
        for (const std::string& u : urls) list.push_back(u.c_str());
        if (list.empty()) throw cluster_error("no cluster address in \"" + settings.urls + "\"");
        check(natsOptions_SetServers(o.p, list.data(), static_cast<int>(list.size())), settings.urls);
        check(natsOptions_SetTimeout(o.p, settings.timeout_ms), settings.urls);
        // A lost node is left for another at once, and the connection
        // tries for as long as the server runs.
        check(natsOptions_SetMaxReconnect(o.p, -1), settings.urls);
        // Nothing is kept to be sent while the connection is away.
        check(natsOptions_SetReconnectBufSize(o.p, 1), settings.urls);
        check(natsConnection_Connect(&nc, o.p), settings.urls);
        jsOptions jo = options();
        check(natsConnection_JetStream(&js, nc, &jo), settings.urls);
        stream(keys_stream, settings.prefix + ".keys.*", -1);
        stream(chat_stream, settings.prefix + ".chat.*", settings.chat_lines);
        lobby = open_bucket(settings.prefix + "_lobby");
        rosters = open_bucket(settings.prefix + "_rosters");
    }

    // The connection given up, and what it had still to send with it:
    // a key refused must not become the game's once the cluster is back.
    void close() {
        if (lobby != nullptr) kvStore_Destroy(lobby);
        if (rosters != nullptr) kvStore_Destroy(rosters);
        if (js != nullptr) jsCtx_Destroy(js);
        if (nc != nullptr) natsConnection_Destroy(nc);
        lobby = rosters = nullptr;
        js = nullptr;
        nc = nullptr;
    }

    // Connected again after a key was refused, where that is needed.
    void reopen() {
        if (nc != nullptr) return;
        try {
            open();
        } catch (...) {
            close();
            throw;
        }
    }

    std::string keys_subject(const std::string& game) const { return settings.prefix + ".keys." + game; }
    std::string chat_subject(const std::string& game) const { return settings.prefix + ".chat." + game; }

    jsOptions options() const {
        jsOptions o;
        jsOptions_Init(&o);
        o.Wait = settings.timeout_ms;
        return o;
    }

    // The stream, made where it is not there yet. One that is there is
    // taken as it is: its settings are the cluster's, whichever server
    // made it first.
    void stream(const std::string& name, const std::string& subjects, int64_t per_subject) {
        jsOptions o = options();
        jsErrCode err = static_cast<jsErrCode>(0);
        stream_info_ptr info;
        natsStatus s = js_GetStreamInfo(info.out(), js, name.c_str(), &o, &err);
        if (s == NATS_OK) return;
        if (s != NATS_NOT_FOUND && err != JSStreamNotFoundErr) check(s, "the stream " + name);
        jsStreamConfig cfg;
        jsStreamConfig_Init(&cfg);
        cfg.Name = name.c_str();
        const char* subject = subjects.c_str();
        cfg.Subjects = &subject;
        cfg.SubjectsLen = 1;
        cfg.Storage = js_FileStorage;
        cfg.Replicas = settings.replicas;
        cfg.MaxMsgsPerSubject = per_subject;
        cfg.AllowDirect = true;
        stream_info_ptr made;
        s = js_AddStream(made.out(), js, &cfg, &o, &err);
        // Another server made it in the meantime.
        if (s != NATS_OK && js_GetStreamInfo(info.out(), js, name.c_str(), &o, &err) == NATS_OK) return;
        check(s, "making the stream " + name);
    }

    kvStore* open_bucket(const std::string& name) {
        kvStore* kv = nullptr;
        if (js_KeyValue(&kv, js, name.c_str()) == NATS_OK) return kv;
        kvConfig cfg;
        kvConfig_Init(&cfg);
        cfg.Bucket = name.c_str();
        cfg.History = 1;
        cfg.Replicas = settings.replicas;
        natsStatus s = js_CreateKeyValue(&kv, js, &cfg);
        if (s != NATS_OK && js_KeyValue(&kv, js, name.c_str()) == NATS_OK) return kv;
        check(s, "making the bucket " + name);
        return kv;
    }

    kvStore* of(jetstream::bucket b) const { return b == jetstream::bucket::lobby ? lobby : rosters; }

    // Every message of one subject, oldest first, each with its stream
    // sequence, read by an ordered consumer up to the last one there now;
    // read again from the start while the cluster is away, for as long as
    // a key is tried.
    template <typename Each>
    void read_subject(const std::string& stream, const std::string& subject, Each each, const std::function<void()>& restart) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.retry_ms);
        for (;;) {
            try {
                read_subject_once(stream, subject, each);
                return;
            } catch (const passing&) {
                if (std::chrono::steady_clock::now() >= give_up) throw;
            }
            restart();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // From the stream's leader, which answers with what the cluster has
    // agreed on: a copy that was cut off while it led may still answer a
    // direct get with a key the others never took.
    template <typename Each>
    void read_subject_once(const std::string& stream, const std::string& subject, Each each) {
        const std::string api = "$JS.API.STREAM.MSG.GET." + stream;
        for (uint64_t from = 1;;) {
            const std::string request = json{{"seq", from}, {"next_by_subj", subject}}.dump();
            message_ptr reply;
            check(natsConnection_RequestString(reply.out(), nc, api.c_str(), request.c_str(), settings.timeout_ms),
                  "reading " + subject);
            const json answer = json::parse(
                std::string_view(natsMsg_GetData(reply.p), static_cast<size_t>(natsMsg_GetDataLength(reply.p))),
                nullptr, false);
            if (answer.is_discarded()) throw cluster_error("reading " + subject + ": the cluster's answer is no JSON");
            if (answer.contains("error")) {
                if (answer["error"].value("code", 0) == 404) return;
                // The leader being chosen again: the same as a timeout.
                if (answer["error"].value("code", 0) == 503) throw passing("reading " + subject + ": no leader");
                throw cluster_error("reading " + subject + ": " + answer["error"].value("description", "refused"));
            }
            const json& m = answer.at("message");
            const uint64_t seq = m.at("seq").get<uint64_t>();
            std::string data;
            if (seq < from || !decode_base64(m.value("data", ""), data))
                throw cluster_error("reading " + subject + ": the cluster's answer is broken");
            each(seq, data.data(), static_cast<int>(data.size()));
            from = seq + 1;
        }
    }
};

jetstream::jetstream(const cluster_settings& settings) : c_(std::make_unique<connection>()) {
    c_->settings = settings;
    std::random_device random;
    for (int i = 0; i < 4; ++i) c_->self += std::to_string(random());
    c_->keys_stream = settings.prefix + "_keys";
    c_->chat_stream = settings.prefix + "_chat";
    c_->open();
}

jetstream::~jetstream() = default;

game_log jetstream::read_keys(const std::string& game) {
    c_->reopen();
    game_log log;
    c_->read_subject(
        c_->keys_stream, c_->keys_subject(game),
        [&](uint64_t seq, const char* data, int length) {
            if (length == 2) {
                const auto* b = reinterpret_cast<const unsigned char*>(data);
                log.keys.push_back(static_cast<uint16_t>(b[0] | b[1] << 8));
            }
            log.last = seq;
        },
        [&] { log = {}; });
    return log;
}

put_result jetstream::put_key(const std::string& game, uint16_t key, uint64_t last, uint64_t& seq) {
    try {
        c_->reopen();
    } catch (const cluster_error&) {
        return put_result::unavailable;
    }
    const std::string subject = c_->keys_subject(game);
    const char data[2] = {static_cast<char>(key & 0xFF), static_cast<char>(key >> 8)};
    const std::string expected = std::to_string(last);
    // Every try of this key bears one name, so that a try whose answer was
    // lost and a try after it make one key in the stream, never two.
    const std::string name = c_->next_name();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(c_->settings.retry_ms);
    for (;;) {
        message_ptr m;
        check(natsMsg_Create(m.out(), subject.c_str(), nullptr, data, 2), "a key");
        // "0" is "no message on the subject yet": the game's first key.
        check(natsMsgHeader_Set(m.p, "Nats-Expected-Last-Subject-Sequence", expected.c_str()), "a key");
        check(natsMsgHeader_Set(m.p, "Nats-Msg-Id", name.c_str()), "a key");
        jsPubOptions po;
        jsPubOptions_Init(&po);
        po.MaxWait = c_->settings.timeout_ms;
        ack_ptr ack;
        jsErrCode err = static_cast<jsErrCode>(0);
        const natsStatus s = js_PublishMsg(ack.out(), c_->js, m.p, &po, &err);
        if (s == NATS_OK) {
            seq = ack.p->Sequence;
            return put_result::taken;
        }
        if (err == JSStreamWrongLastSequenceErr) return put_result::stale;
        // The stream's leader is being chosen again, or the connection is
        // moving to another node: the same key may be tried again, as a
        // key that did reach the stream makes the second try stale.
        if (std::chrono::steady_clock::now() >= give_up) {
            c_->close();
            return put_result::unavailable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<kept_value> jetstream::get(bucket b, const std::string& key) {
    c_->reopen();
    entry_ptr e;
    const natsStatus s = kvStore_Get(e.out(), c_->of(b), key.c_str());
    if (s == NATS_NOT_FOUND) return std::nullopt;
    check(s, "reading " + key);
    kept_value v;
    v.bytes.assign(static_cast<const char*>(kvEntry_Value(e.p)), static_cast<size_t>(kvEntry_ValueLen(e.p)));
    v.revision = kvEntry_Revision(e.p);
    return v;
}

bool jetstream::create(bucket b, const std::string& key, const std::string& bytes, uint64_t& revision) {
    c_->reopen();
    const natsStatus s = kvStore_Create(&revision, c_->of(b), key.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    if (s == NATS_OK) return true;
    if (get(b, key)) return false;
    check(s, "writing " + key);
    return false;
}

bool jetstream::update(bucket b, const std::string& key, const std::string& bytes, uint64_t last,
                       uint64_t& revision) {
    c_->reopen();
    const natsStatus s =
        kvStore_Update(&revision, c_->of(b), key.c_str(), bytes.data(), static_cast<int>(bytes.size()), last);
    if (s == NATS_OK) return true;
    const std::optional<kept_value> now = get(b, key);
    if (!now || now->revision != last) return false;
    check(s, "writing " + key);
    return false;
}

void jetstream::erase(bucket b, const std::string& key) {
    c_->reopen();
    check(kvStore_Purge(c_->of(b), key.c_str(), nullptr), "removing " + key);
}

std::vector<std::string> jetstream::keys(bucket b) {
    c_->reopen();
    kvKeysList list{};
    const natsStatus s = kvStore_Keys(&list, c_->of(b), nullptr);
    if (s == NATS_NOT_FOUND) return {};
    check(s, "the bucket's keys");
    std::vector<std::string> out(list.Keys, list.Keys + list.Count);
    kvKeysList_Destroy(&list);
    return out;
}

bool jetstream::every_copy_current() {
    c_->reopen();
    const std::string p = c_->settings.prefix;
    for (const std::string& name : {c_->keys_stream, c_->chat_stream, "KV_" + p + "_lobby", "KV_" + p + "_rosters"}) {
        jsOptions o = c_->options();
        jsErrCode err = static_cast<jsErrCode>(0);
        stream_info_ptr info;
        if (js_GetStreamInfo(info.out(), c_->js, name.c_str(), &o, &err) != NATS_OK) return false;
        const jsClusterInfo* cluster = info.p->Cluster;
        if (cluster == nullptr) continue;  // a single server
        if (cluster->Leader == nullptr || cluster->ReplicasLen + 1 < c_->settings.replicas) return false;
        for (int i = 0; i < cluster->ReplicasLen; ++i)
            if (!cluster->Replicas[i]->Current || cluster->Replicas[i]->Offline) return false;
    }
    return true;
}

void jetstream::add_chat(const std::string& game, const std::string& line) {
    c_->reopen();
    ack_ptr ack;
    jsErrCode err = static_cast<jsErrCode>(0);
    jsPubOptions po;
    jsPubOptions_Init(&po);
    po.MaxWait = c_->settings.timeout_ms;
    check(js_Publish(ack.out(), c_->js, c_->chat_subject(game).c_str(), line.data(), static_cast<int>(line.size()),
                     &po, &err),
          "a line of chat");
}

std::vector<std::string> jetstream::chat(const std::string& game) {
    c_->reopen();
    std::vector<std::string> lines;
    c_->read_subject(
        c_->chat_stream, c_->chat_subject(game),
        [&](uint64_t, const char* data, int length) { lines.emplace_back(data, static_cast<size_t>(length)); },
        [&] { lines.clear(); });
    return lines;
}

}  // namespace server
