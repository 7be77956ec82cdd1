// One seed played through the whole program, in this process.
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screen_log.h"
#include "campaign/campaign.h"
#include "campaign/report.h"
#include "odds.h"
#include "toolkit/screen.h"

namespace odds {

static_assert(MAX_CANDIDATES == ::MAX_CANDIDATES);

// Start, set-up (all the computer's), then a key for the survey, the
// winner's announcement and the closing screen; a campaign without a survey
// leaves one over.
const char* const KEYS = "--keys=<Enter><Enter>abc";

outcome play_seed(uint32_t seed, const std::vector<std::string>& game_args) {
    std::vector<std::string> args{"kavotia", "--display=none", "--seed=" + std::to_string(seed), KEYS};
    args.insert(args.end(), game_args.begin(), game_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    outcome o{};
    o.seed = seed;
    o.status = kavotia_main(static_cast<int>(argv.size()), argv.data());
    o.winner = results.vote_taken ? results.winner : -1;
    o.survey_taken = results.survey_taken;
    for (int i = 0; i < campaign.candidate_count && i < MAX_CANDIDATES; ++i) {
        o.vote[i] = results.vote[i];
        o.survey[i] = results.survey[i];
        o.bribes[i] = results.bribes[i];
        o.scandals[i] = results.scandals[i];
        o.confinements[i] = results.confinements[i];
    }
    return o;
}

std::vector<std::string> roster_names() {
    std::vector<std::string> names;
    for (int i = 0; i < campaign.candidate_count; ++i) names.emplace_back(campaign.candidates[i].name);
    return names;
}

std::vector<std::string> screen_message() {
    std::vector<std::string> lines;
    const std::string text = app::screen_text(scr_image());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // A picture reads as cells that are no character ('#').
        if (line.find('#') != std::string::npos) continue;
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) lines.push_back(line.substr(first));
    }
    return lines;
}

}  // namespace odds
