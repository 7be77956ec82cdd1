// kavotia-odds: every seed of an all-computer campaign played through the
// game itself, and what came of them put together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/door.h"

namespace odds {

constexpr int MAX_CANDIDATES = 8;

// What a candidate did in a campaign, as the game counts it
// (app::door_deed): the times of each action taken, a rival's scandals
// disclosed, and the confinements for a bribe that came to light.
using deed = app::door_deed;
using enum app::door_deed;
// Their names in the CSV's columns and the JSON's keys.
extern const char* const DEED_NAMES[DEEDS];

// What one campaign gave. A plain record, so that worker processes can send
// it down a pipe as it is.
struct outcome {
    uint32_t seed;
    int32_t status;        // the game's exit status
    int16_t winner;        // index in roster order; -1 when no vote was taken
    int16_t survey_taken;  // the survey was shown
    int32_t vote[MAX_CANDIDATES];
    int32_t survey[MAX_CANDIDATES];
    int16_t did[DEEDS][MAX_CANDIDATES];
};

// The campaign as the game plays it for `kavotia --display=none --seed=N`
// with the game's own options of the request, every candidate left to the
// computer, a key for each of the game's waits (the request's keys, when it
// has any). What was seen goes to seen when it is given.
outcome play_seed(uint32_t seed, app::door_request& request, app::door_seen* seen = nullptr);

// The roster of a campaign played (names in roster order).
std::vector<std::string> roster_names(const app::door_seen& seen);

// What the screen showed, its lines of text only (the lines that read as
// characters, without the picture's), for the game's own message when a
// roster cannot be used.
std::vector<std::string> screen_message(const app::door_seen& seen);

// One candidate over all the campaigns.
struct candidate_odds {
    std::string name;
    int64_t wins = 0;
    double win_share = 0;             // wins / campaigns
    double low = 0, high = 0;         // its 95 % interval (Wilson), or the share itself when exact
    double vote_share = 0;            // mean share of the vote
    int64_t survey_leads = 0;         // campaigns in which the survey had this candidate first
    int64_t survey_lead_wins = 0;     // of those, the ones the candidate went on to win
    double per_campaign[DEEDS] = {};  // each deed's times per campaign
    int64_t campaigns_bribed = 0, campaigns_scandal = 0, campaigns_confined = 0;
};

struct table {
    std::vector<std::string> names;  // roster order
    uint32_t first = 0, last = 0;    // the seeds
    int64_t campaigns = 0;
    bool exact = false;  // the seeds are the 256 the game can start from
    int64_t surveys = 0, survey_leader_won = 0;
    std::vector<candidate_odds> candidates;
};

// The table is put together one outcome at a time (all of the same
// roster, in seed order), then finished.
table tally_start(const std::vector<std::string>& names, uint32_t first, uint32_t last);
void tally_add(table& t, const outcome& o);
void tally_finish(table& t);

// The outputs.
std::string table_text(const table& t, const std::string& roster, int days);
std::string table_json(const table& t, const std::string& roster, int days);
// The CSV: its header, then a row a seed.
std::string csv_header(const std::vector<std::string>& names);
std::string csv_row(const outcome& o, const std::vector<std::string>& names);
// The win shares as a bar chart: the bytes of a PNG file.
std::string chart_png(const table& t, const std::string& roster, int days);

}  // namespace odds
