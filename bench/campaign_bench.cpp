// A 30-day campaign of the eight computer candidates of the default roster,
// from the start screen to the closing screen, in the headless host and in
// this process: the whole run as the program makes it, the options read
// again every time; as it is, writing its screen log to a file, with the
// screen log thrown away, and with the frame log thrown away.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "app/run.h"
#include "campaign/campaign.h"

namespace {

// Start, set-up, then a key for the survey, the vote and the closing screen.
const char* const KEYS = "--keys=<Enter><Enter>abc";

// With an output's option ("--screen-log=FILE"), or none.
int play_campaign(uint32_t seed, const std::string& output) {
    std::vector<std::string> args{"--display=none", "--seed=" + std::to_string(seed), KEYS,
                                  std::string("-l") + KAVOTIA_ROSTER, "-d30"};
    if (!output.empty()) args.push_back(output);
    return kavotia_main(args);
}

void play_campaigns(benchmark::State& state, const std::string& output) {
    uint32_t seed = 0;
    for (auto _ : state) {
        const int status = play_campaign(seed, output);
        if (status != 0) {
            state.SkipWithError("the campaign did not reach its closing screen");
            break;
        }
        benchmark::DoNotOptimize(campaign.candidates[0].money);
        seed = (seed + 1) & 0xFF;  // every one of the 256 seeds a tick can give
    }
}

void BM_ThirtyDayCampaign(benchmark::State& state) { play_campaigns(state, ""); }

void BM_ThirtyDayCampaignScreenLog(benchmark::State& state) {
    char path[] = "/tmp/kavotia-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no file for the screen log");
        return;
    }
    close(fd);
    play_campaigns(state, std::string("--screen-log=") + path);
    unlink(path);
}

// The screen log read and formatted but thrown away: its cost without the
// file system's.
void BM_ThirtyDayCampaignScreenLogDiscarded(benchmark::State& state) {
    play_campaigns(state, "--screen-log=/dev/null");
}

// The frame log likewise: the CRC of every picture waited on, and its lines.
void BM_ThirtyDayCampaignFrameLogDiscarded(benchmark::State& state) { play_campaigns(state, "--frame-log=/dev/null"); }

}  // namespace

BENCHMARK(BM_ThirtyDayCampaign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyDayCampaignScreenLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyDayCampaignScreenLogDiscarded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyDayCampaignFrameLogDiscarded)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
