// A key played into a game that has had 100, 5 000 and 20 000 keys: through
// a live session (the game waiting in its thread at its key read), and as
// a whole run of every key again from the start (what a key cost before
// games were kept live); and the memory a live session holds.
#include <benchmark/benchmark.h>
#include <link.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/door.h"
#include "app/key_script.h"

namespace {

std::shared_ptr<const std::string> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::make_shared<const std::string>(out.str());
}

std::vector<uint16_t> keys_of(const std::string& script) {
    std::vector<uint16_t> keys;
    std::string error;
    app::parse_key_script(script, false, keys, error);
    return keys;
}

// A long game: one person marked, then the person's menu walked up and
// down for as long as the log is, the game at the turn's key read after
// each key.
app::door_request long_game(size_t keys) {
    app::door_request request;
    request.seed = 11;
    request.days = 60;
    request.roster = {"kavotia.dat", bytes_of(KAVOTIA_ROSTER)};
    request.pictures = {"kavotia.cg2", nullptr};
    request.keys = keys_of("<Enter><Space><Enter>");
    const std::vector<uint16_t> walk = keys_of("<Down><Up>");
    while (request.keys.size() < keys) request.keys.push_back(walk[request.keys.size() % 2]);
    return request;
}

// One more key into the session; false, the benchmark failed, when the
// game no longer waits after it.
bool played_on(benchmark::State& state, app::door_session& session, uint16_t key) {
    const app::door_seen& seen = session.play(key);
    benchmark::DoNotOptimize(seen.screen_crc);
    if (!seen.waiting) state.SkipWithError("the game stopped waiting");
    return seen.waiting;
}

void BM_LiveSessionKey(benchmark::State& state) {
    const app::door_request request = long_game(static_cast<size_t>(state.range(0)));
    app::door_session session(request);
    const std::vector<uint16_t> walk = keys_of("<Down><Up>");
    size_t k = request.keys.size();
    for (auto _ : state)
        if (!played_on(state, session, walk[k++ % 2])) break;
}
BENCHMARK(BM_LiveSessionKey)->Arg(100)->Arg(5000)->Arg(20000)->Iterations(4000)->Unit(benchmark::kMicrosecond);

// The same, each key a millisecond after the one before (out of the
// timing), as a person's keys come: the game's thread asleep when its key
// comes, and woken.
void BM_LiveSessionKeyWoken(benchmark::State& state) {
    const app::door_request request = long_game(static_cast<size_t>(state.range(0)));
    app::door_session session(request);
    const std::vector<uint16_t> walk = keys_of("<Down><Up>");
    size_t k = request.keys.size();
    for (auto _ : state) {
        state.PauseTiming();
        usleep(1000);
        state.ResumeTiming();
        if (!played_on(state, session, walk[k++ % 2])) break;
    }
}
BENCHMARK(BM_LiveSessionKeyWoken)->Arg(20000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ReplayedKey(benchmark::State& state) {
    app::door_request request = long_game(static_cast<size_t>(state.range(0)));
    const std::vector<uint16_t> walk = keys_of("<Down><Up>");
    for (auto _ : state) {
        request.keys.push_back(walk[request.keys.size() % 2]);
        const app::door_seen seen = app::door_run(request);
        request.keys.pop_back();
        if (!seen.waiting) {
            state.SkipWithError("the game stopped waiting");
            break;
        }
        benchmark::DoNotOptimize(seen.screen_crc);
    }
}
BENCHMARK(BM_ReplayedKey)->Arg(100)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The resident memory a live session adds, at a person's turn: its stack
// as the game touched it, the thread's own copy of the game's state, its
// keys. Counted over 1 000 sessions open at once.
long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

int tls_of(dl_phdr_info* info, size_t, void* data) {
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_TLS) *static_cast<size_t*>(data) += info->dlpi_phdr[i].p_memsz;
    return 0;
}

void BM_LiveSessionMemory(benchmark::State& state) {
    const app::door_request request = long_game(100);
    size_t tls = 0;
    dl_iterate_phdr(tls_of, &tls);
    double per_session = 0;
    for (auto _ : state) {
        const long before = resident_bytes();
        std::vector<std::unique_ptr<app::door_session>> open;
        for (int i = 0; i < 1000; ++i) open.push_back(std::make_unique<app::door_session>(request));
        per_session = static_cast<double>(resident_bytes() - before) / 1000.0;
    }
    state.counters["resident_bytes"] = per_session;
    state.counters["state_bytes"] = static_cast<double>(tls);
    state.counters["stack_bytes"] = static_cast<double>(app::SESSION_STACK_BYTES);
}
BENCHMARK(BM_LiveSessionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
