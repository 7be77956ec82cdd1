// A 30-day campaign of the eight computer candidates of the default roster,
// from the start screen to the closing screen, in the headless host and in
// this process: the whole run as the program makes it, the options read
// again every time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "campaign/campaign.h"

namespace {

// Start, set-up, then a key for the survey, the vote and the closing screen.
const char* const KEYS = "--keys=<Enter><Enter>abc";

int play_campaign(uint32_t seed) {
    std::vector<std::string> args{"kavotia", "--display=none", "--seed=" + std::to_string(seed), KEYS,
                                  std::string("-l") + KAVOTIA_ROSTER, "-d30"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return kavotia_main(static_cast<int>(argv.size()), argv.data());
}

void BM_ThirtyDayCampaign(benchmark::State& state) {
    uint32_t seed = 0;
    for (auto _ : state) {
        const int status = play_campaign(seed);
        if (status != 0) {
            state.SkipWithError("the campaign did not reach its closing screen");
            break;
        }
        benchmark::DoNotOptimize(campaign.candidates[0].money);
        seed = (seed + 1) & 0xFF;  // every one of the 256 seeds a tick can give
    }
}

}  // namespace

BENCHMARK(BM_ThirtyDayCampaign)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
