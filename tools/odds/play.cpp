// One seed played through the whole program, in this process.
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screen_log.h"
#include "campaign/campaign.h"
#include "campaign/report.h"
#include "odds.h"
#include "toolkit/files.h"
#include "toolkit/screen.h"

namespace odds {

// Runs the game inside this process by handing its entry points a command line built here, then
// reads what it left in the shared globals `results` and `campaign`. One path plays a whole
// campaign and copies its figures into a flat record; another stops once the options are read. The
// roster names and the screen text come from that same global state, so they describe whatever ran
// last and must be fetched before another run.
static_assert(MAX_CANDIDATES == ::MAX_CANDIDATES);

// Start, set-up (all the computer's), then a key for the survey, the
// winner's announcement and the closing screen; a campaign without a survey
// leaves one over.
const char* const KEYS = "--keys=<Enter><Enter>abc";

namespace {

// The whole command line of the game: kavotia headless, then args.
struct game_command {
    std::vector<std::string> args;
    // Points into the strings of args, so args must not change once this is filled, and a copied
    // game_command would still point into the one it was copied from.
    std::vector<char*> argv;
    explicit game_command(std::vector<std::string> more) : args{"kavotia", "--display=none"} {
        args.insert(args.end(), more.begin(), more.end());
        for (std::string& a : args) argv.push_back(a.data());
    }
    int argc() const { return static_cast<int>(argv.size()); }
};

}  // namespace

outcome play_seed(uint32_t seed, const std::vector<std::string>& game_args) {
    std::vector<std::string> args{"--seed=" + std::to_string(seed), KEYS};
    args.insert(args.end(), game_args.begin(), game_args.end());
    game_command command(args);
    // Zeroed first, so slots past the roster's last candidate stay 0 in the record.
    outcome o{};
    o.seed = seed;
    o.status = kavotia_main(command.argc(), command.argv.data());
    o.winner = results.vote_taken ? results.winner : -1;
    o.survey_taken = results.survey_taken;
    for (int i = 0; i < campaign.candidate_count && i < MAX_CANDIDATES; ++i) {
        o.vote[i] = results.vote[i];
        o.survey[i] = results.survey[i];
        // Must keep the order of enum deed: BRIBES is 6, so results.bribes stands at index 6.
        const int16_t* const counts[DEEDS] = {results.speeches, results.performances, results.employs,
                                              results.cars,     results.posters,      results.rests,
                                              results.bribes,   results.scandals,     results.confinements};
        for (int d = 0; d < DEEDS; ++d) o.did[d][i] = counts[d][i];
    }
    return o;
}

int read_game_setup(const std::vector<std::string>& game_args, game_setup& setup) {
    game_command command(game_args);
    std::vector<std::string> own;
    int status = run_start(command.argc(), command.argv.data(), own);
    if (status != GO_ON) return status;
    std::vector<const char*> game;
    for (const std::string& arg : own) game.push_back(arg.c_str());
    status = read_options(static_cast<int>(game.size()), game.data());
    // Success is 0 here but GO_ON from run_start, hence the two different tests.
    if (status != 0) return status;
    char found[FILE_PATH_CHARS + 1];
    setup.roster = campaign.roster_path;
    // The buffer serves both lookups, so the first path is copied out before the second overwrites
    // it.
    file_find(campaign.roster_path, found);
    setup.roster_file = found;
    file_find("kavotia.cg2", found);
    setup.pictures_file = found;
    setup.days = campaign.days_total;
    return GO_ON;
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
        // A last line without a newline ends at the text's end; start then passes size() and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // A picture reads as cells that are no character ('#').
        if (line.find('#') != std::string::npos) continue;
        // Drops the indent, and lines of nothing but spaces altogether.
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos) lines.push_back(line.substr(first));
    }
    return lines;
}

}  // namespace odds
