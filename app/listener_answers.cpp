// The listener's answers.
#include "app/listener_answers.h"

#include "app/screen_log.h"
#include "app/transcript.h"
#include "campaign/campaign.h"
#include "campaign/game.h"
#include "toolkit/screen.h"

namespace app {

namespace {

// Puts each answer together afresh from the global campaign and the toolkit's screen, keeping
// nothing between calls. status_lines starts with the day and adds one candidate_status line for
// each person it reports; whole_screen_lines passes the screen through the transcript's reader.
std::string candidate_status(const Candidate& c) {
    std::string line = shown_text(c.name) + ": Money " + std::to_string(c.money) + ", Stamina " +
                       std::to_string(c.stamina) + ", Campaigners " + std::to_string(c.campaigners) + ", Cars " +
                       std::to_string(c.cars) + ", Posters " + std::to_string(c.posters);
    if (c.confined_days > 0) line += ", confined " + std::to_string(c.confined_days) + " days";
    return line;
}

}  // namespace

std::vector<std::string> status_lines() {
    std::vector<std::string> lines;
    const std::string days = std::to_string(campaign.days_total);
    // The shown values are compared by order, so SHOWN_DAY and those after it must keep their
    // places. Day 31 of 30 means the campaign is over.
    if (campaign.shown < SHOWN_DAY)
        lines.push_back("Before the campaign of " + days + " days");
    else if (campaign.day > campaign.days_total)
        lines.push_back("The campaign of " + days + " days is over");
    else
        lines.push_back("Day " + std::to_string(campaign.day) + " of " + days);
    // current is checked against the count before it is used as an index. During a computer's turn
    // this fails, and all the persons are listed below.
    const bool a_turn = campaign.shown >= SHOWN_TURN && campaign.shown <= SHOWN_MESSAGE;
    if (a_turn && campaign.current >= 0 && campaign.current < campaign.candidate_count &&
        campaign.candidates[campaign.current].is_human) {
        lines.push_back(candidate_status(campaign.candidates[campaign.current]));
        return lines;
    }
    if (campaign.shown < SHOWN_DAY) return lines;
    for (int i = 0; i < campaign.candidate_count; ++i)
        if (campaign.candidates[i].is_human) lines.push_back(candidate_status(campaign.candidates[i]));
    return lines;
}

std::vector<std::string> whole_screen_lines() {
    std::vector<std::string> names;
    // In candidate order.
    for (int i = 0; i < campaign.candidate_count; ++i) names.emplace_back(campaign.candidates[i].name);
    std::vector<std::string> lines;
    for (const spoken_line& line :
         transcript::read(screen_text(scr_image(), scr_marks()), scr_marks(), names, campaign.shown))
        lines.push_back(line.marked ? "> " + line.text : line.text);
    return lines;
}

}  // namespace app
