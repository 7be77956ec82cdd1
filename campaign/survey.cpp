// The survey of public opinion at the end of the middle day: the standings,
// blurred a little by six transfers, as a bar chart.
#include "campaign/campaign.h"
#include "campaign/report.h"
#include "toolkit/screen.h"

void opinion_survey() {
    // The title.
    campaign.shown = SHOWN_TITLE;
    scr_clear_rows(campaign.last_row);
    scr_puts_at(30, campaign.last_row / 2, "--- Survey of public opinion ---");
    message_pause();
    scr_clear_rows(campaign.last_row);
    // The support of every candidate, tallied.
    int32_t values[MAX_CANDIDATES];
    int32_t total = tally_support(values);
    // Six transfers of a twentieth from one candidate to another.
    for (int i = 0; i < 6; ++i) {
        int16_t from = roll(campaign.candidate_count);
        int16_t to = roll(campaign.candidate_count);
        int32_t amount = values[from] / 20;
        values[from] -= amount;
        values[to] += amount;
    }
    results.survey_taken = 1;
    for (int i = 0; i < campaign.candidate_count; ++i) results.survey[i] = values[i];
    // The standings shown until a key is pressed.
    campaign.shown = SHOWN_CHART;
    show_standings(values, total);
    press_any_key();
    scr_clear_rows(campaign.last_row);
}
