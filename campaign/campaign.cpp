// The one state of the game, and the rule that keeps its 16-bit fields in
// range.
#include "campaign/game.h"

#include "toolkit/seam.h"

namespace {

// Every field is zero when the program starts, but the campaign's wait,
// which is 1, and the winner, which is none (-1) until the vote names one.
constexpr Game fresh_game() {
    Game fresh{};
    fresh.campaign.wait = 1;
    fresh.results.winner = -1;
    return fresh;
}

}  // namespace

constinit GAME_STATE Campaign campaign = fresh_game().campaign;
constinit GAME_STATE RunResults results = fresh_game().results;

void game_reset(const GameStart& start) {
    const Game fresh = fresh_game();
    campaign = fresh.campaign;
    results = fresh.results;
    generator = fresh.generator;
    generator.seed_fixed = start.seed_fixed;
    generator.fixed_seed = start.seed;
    toolkit_reset(start.files);
}

void campaign_reset() { campaign = fresh_game().campaign; }

void report_reset() { results = fresh_game().results; }

int16_t sat16(int32_t value) {
    if (value < INT16_MIN) return INT16_MIN;
    if (value > INT16_MAX) return INT16_MAX;
    return static_cast<int16_t>(value);
}
