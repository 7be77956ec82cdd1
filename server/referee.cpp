#include "referee.h"

#include <csignal>
#include <cstdio>
#include <iterator>
#include <memory>

#include "app/run.h"
#include "campaign/campaign.h"

namespace server {

namespace {

// A host that shows nothing, never waits, and ends the run (status 3,
// quietly) when the game waits for a key past the last one given.
class referee_host final : public host::Host {
public:
    explicit referee_host(uint32_t& ticks_at_end) : ticks_at_end_(ticks_at_end) {}
    ~referee_host() override { ticks_at_end_ = ticks_; }
    void present(const uint8_t*, const host::cursor_state&) override {}
    void take_keys(std::deque<uint16_t>&) override {}
    uint32_t now() override { return ticks_; }
    void sleep(uint32_t until, bool) override {
        if (until == host::FOREVER) throw host::run_end{3};
        if (static_cast<int32_t>(until - ticks_) > 0) ticks_ = until;
    }

private:
    uint32_t ticks_ = 0;
    uint32_t& ticks_at_end_;
};

// The referee host's clock when its run ended.
uint32_t referee_ticks = 0;

std::unique_ptr<host::Host> open_referee_host(const app::options&, std::string&) {
    return std::make_unique<referee_host>(referee_ticks);
}

// What a run of the game changes of the process, given back after it: a
// run makes the writes' signals (SIGPIPE, SIGXFSZ) its own, and one sent
// from outside would then end the whole server with every game in it.
class process_kept {
public:
    process_kept() {
        for (size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], nullptr, &old_[i]);
    }
    ~process_kept() {
        for (size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &old_[i], nullptr);
    }
    process_kept(const process_kept&) = delete;
    process_kept& operator=(const process_kept&) = delete;

private:
    static constexpr int SIGNALS[] = {SIGPIPE, SIGXFSZ};
    struct sigaction old_[std::size(SIGNALS)]{};
};

void append_key(std::string& script, uint16_t key) {
    char text[8];
    std::snprintf(text, sizeof text, "<x%04X>", key);
    script += text;
}

}  // namespace

int getch_value(uint16_t key) {
    if ((key & 0xFF) != 0) return key & 0xFF;
    return key >> 8;
}

game_view referee_play(const game_setup& setup, const std::vector<uint16_t>& keys, const uint16_t* extra) {
    std::string script = "--keys=";
    script.reserve(7 + (keys.size() + 1) * 7);
    for (const uint16_t key : keys) append_key(script, key);
    if (extra != nullptr) append_key(script, *extra);
    std::vector<std::string> args{"kavotia-server", "--no-config", "--seed=" + std::to_string(setup.seed), script};
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    app::host_openers hosts;
    hosts.browser = open_referee_host;
    game_view view;
    const process_kept kept;
    referee_ticks = 0;
    view.status = kavotia_main(static_cast<int>(argv.size()), argv.data(), hosts);
    view.reads = campaign.reads;
    view.current = campaign.current;
    view.day = campaign.day;
    view.candidates = campaign.candidate_count;
    const bool set_up = view.reads != READS_START && view.reads != READS_CREATOR;
    for (int i = 0; i < campaign.candidate_count && i < MAX_CANDIDATES; ++i) {
        const Candidate& c = campaign.candidates[i];
        if (i == campaign.current && c.is_human) {
            view.seat = view.persons;
            view.name = c.name;
        }
        if (c.is_human && set_up) view.played.push_back({static_cast<int16_t>(i), c.name});
        if (c.is_human) ++view.persons;
    }
    view.crc = run_screen_checksum();
    view.ticks = referee_ticks;
    return view;
}

}  // namespace server
