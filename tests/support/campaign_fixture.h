// Helpers for the campaign's in-process tests: the generator's draws worked
// out independently, seeds that give wanted rolls, a candidate made to
// measure, and the text on the screen.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "pc/font.h"
#include "toolkit/display.h"

namespace campaign_test {

// The first n draws after seeding with seed: state * 22695477 + 1, bits 16..30.
inline std::vector<int> draws_after(uint32_t seed, int n) {
    std::vector<int> out;
    uint32_t state = seed;
    for (int i = 0; i < n; ++i) {
        state = state * 22695477u + 1u;
        out.push_back(static_cast<int>((state >> 16) & 0x7FFF));
    }
    return out;
}

// The first seed whose first `n` draws satisfy `wanted`.
inline uint32_t seed_where(int n, const std::function<bool(const std::vector<int>&)>& wanted) {
    for (uint32_t seed = 0; seed < 2000000; ++seed) {
        if (wanted(draws_after(seed, n))) return seed;
    }
    throw std::runtime_error("no seed gives those rolls");
}

// Seeds the game's generator; later, rolls_taken says how many draws the
// game has taken since (it looks the next draws up in the sequence).
class Rolls {
public:
    explicit Rolls(uint32_t seed) : seed_(seed) { random_seed(seed); }
    int taken() {
        std::vector<int> next;
        for (int i = 0; i < 4; ++i) next.push_back(random_next());
        std::vector<int> all = draws_after(seed_, 100000);
        for (size_t i = 0; i + 4 <= all.size(); ++i) {
            if (std::equal(next.begin(), next.end(), all.begin() + i)) return static_cast<int>(i);
        }
        return -1;
    }

private:
    uint32_t seed_;
};

// A campaign of `count` candidates just loaded, the first the current one;
// day 1 of 30, fine weather.
inline void fresh_campaign(int count = 2) {
    campaign_reset();
    campaign.days_total = 30;
    campaign.day = 1;
    campaign.weather = 1;
    campaign.last_row = 24;
    campaign.candidate_count = static_cast<int16_t>(count);
    campaign.current = 0;
    for (int i = 0; i < count; ++i) {
        Candidate& c = campaign.candidates[i];
        std::snprintf(c.name, sizeof c.name, "Cand%d", i);
        c.money = 100;
        c.stamina = 100;
        c.intellect = 50;
        c.attraction = 50;
        c.income = 30;
        c.youth = 20;
        c.conscience = 5;
    }
}

inline Candidate& me() { return campaign.candidates[campaign.current]; }

// The text of a row of the display as the screen log reads it ('#' for a
// cell that shows no character), trailing blanks removed.
inline std::string row_text(int row) {
    std::string line;
    for (int col = 0; col < 80; ++col) {
        uint8_t cell[8];
        cell_rows(display.image, col, row, cell);
        int code = match_glyph(cell);
        line += code < 0 ? '#' : static_cast<char>(code);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

}  // namespace campaign_test
