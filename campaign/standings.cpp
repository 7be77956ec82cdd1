// The tally of support and the bar chart that the survey and the vote share.
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/real_math.h"
#include "pc/keys.h"
#include "toolkit/gfx.h"
#include "toolkit/screen.h"

namespace {

// Nothing is written into the last column of the bottom row: a character
// there would scroll the whole screen.
constexpr int LAST_NAME_COL = 78;

constexpr char CH_BELL = 7;

// Where candidate's name starts under its bar (moved right by half its
// length), and how much of it is written there.
int name_col(int candidate) {
    return candidate * 10 + static_cast<int>(std::strlen(campaign.candidates[candidate].name)) / 2;
}

int name_written(int candidate) {
    const int length = static_cast<int>(std::strlen(campaign.candidates[candidate].name));
    const int room = LAST_NAME_COL + 1 - name_col(candidate);
    if (room <= 0) return 0;
    return room < length ? room : length;
}

}  // namespace

int32_t tally_support(int32_t* values) {
    int32_t total = 0;
    for (int i = 0; i < campaign.candidate_count; ++i) {
        const Candidate& c = campaign.candidates[i];
        // A random share of the performance support.
        int32_t share = roll(c.performance_support + 1);
        // Speech and bribe support in full, poster support at half.
        int32_t v = share + c.speech_support + c.bribe_support + c.poster_support / 2;
        // The computer's candidates get half as much again.
        if (!c.is_human) v = times_one_and_half(v);
        // The candidate's value, and the total of all.
        values[i] = v;
        total += v;
    }
    return total;
}

void show_standings(int32_t* values, int32_t total) {
    const bool survey = campaign.day == campaign.days_total / 2;
    for (int i = 0; i < campaign.candidate_count; ++i) {
        // The share of the total, as 0..150 pixels.
        int32_t height = bar_height(values[i], total);
        values[i] = height;
        // The name.
        show_name(static_cast<int16_t>(i));
        // The caption.
        scr_goto(i * 10 + 2, 0);
        scr_printf("%s", survey ? "  Points " : "--Votes--");
        // The count and the bar.
        show_count(static_cast<int16_t>(i), height, -1);
    }
}

void show_name(int16_t candidate) {
    scr_goto(name_col(candidate), campaign.last_row);
    const int written = name_written(candidate);
    if (written > 0) scr_printf("%.*s", written, campaign.candidates[candidate].name);
}

bool names_write_alike() {
    for (int i = 0; i < campaign.candidate_count; ++i) {
        const char* name = campaign.candidates[i].name;
        for (int k = 0; k < name_written(i); ++k) {
            const char c = name[k];
            if (c == CH_BELL || c == CH_ENTER || c == CH_BACKSPACE || c == CH_LINE_FEED) return false;
        }
    }
    return true;
}

void show_count(int16_t candidate, int32_t height, int32_t before) {
    // The count: the height times 1000.
    scr_goto(candidate * 10 + 2, 1);
    scr_printf("%ld", static_cast<long>(height) * 1000);
    // The bar: what it grew by, or all of it. A bar drawn once stays.
    const int32_t bottom = before < 0 ? 170 : 169 - before;
    gfx_box(candidate * 80 + 30, 170 - height, candidate * 80 + 50, bottom, GFX_SET);
}
