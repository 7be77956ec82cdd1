// One seed played through the game's door, in this process.
#include <string>
#include <vector>

#include "app/key_script.h"
#include "odds.h"

namespace odds {


namespace {

// Start, set-up (all the computer's), then a key for the survey, the
// winner's announcement and the closing screen; a campaign without a survey
// leaves one over.
const std::vector<uint16_t>& campaign_keys() {
    static const std::vector<uint16_t> keys = [] {
        std::vector<uint16_t> k;
        std::string error;
        app::parse_key_script("<Enter><Enter>abc", false, k, error);
        return k;
    }();
    return keys;
}

}  // namespace

outcome play_seed(uint32_t seed, app::door_request& request, app::door_seen* seen_here) {
    request.seed = seed;
    if (request.keys.empty()) request.keys = campaign_keys();
    const app::door_seen seen = app::door_run(request);
    outcome o{};
    o.seed = seed;
    o.status = seen.status;
    o.winner = seen.winner;
    o.survey_taken = seen.survey_taken;
    for (size_t i = 0; i < seen.candidates.size() && i < MAX_CANDIDATES; ++i) {
        const app::door_candidate& c = seen.candidates[i];
        o.vote[i] = c.vote;
        o.survey[i] = c.survey;
        for (int d = 0; d < DEEDS; ++d) o.did[d][i] = c.did[d];
    }
    if (seen_here != nullptr) *seen_here = seen;
    return o;
}

std::vector<std::string> roster_names(const app::door_seen& seen) {
    std::vector<std::string> names;
    for (const app::door_candidate& c : seen.candidates) names.push_back(c.name);
    return names;
}

std::vector<std::string> screen_message(const app::door_seen& seen) {
    std::vector<std::string> lines;
    const std::string& text = seen.screen;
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
