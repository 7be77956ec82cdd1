// The campaigns put together: the table, and its text, JSON and CSV forms.
#include "odds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pc/escape.h"

namespace odds {

// Sums campaign outcomes into one table and renders it as text, JSON and CSV. tally_start makes a
// row for each name, tally_add adds one outcome to the running sums, and tally_finish divides
// those sums into means, so the text and JSON forms are meaningful only after it. A CSV row needs
// just one outcome and the names, so rows can be written while the tally is still running.
// Winners, votes, survey values and deeds are all indexed in roster order.
const char* const DEED_NAMES[DEEDS] = {"speeches", "performances", "employs",  "cars",        "posters",
                                       "rests",    "bribes",       "scandals", "confinements"};

namespace {

// The deeds in the CSV's columns: those it had first stand where they
// stood, after the vote and the survey, the others after them.
constexpr deed CSV_DEEDS[] = {BRIBES, SCANDALS, CONFINEMENTS, SPEECHES, PERFORMANCES, EMPLOYS, CARS, POSTERS, RESTS};

// The seeds the game itself starts from: the low byte of the tick count.
constexpr uint32_t TICK_SEEDS = 256;

// The first of the highest survey values, or -1 without a survey.
int survey_leader(const outcome& o, int count) {
    // An empty roster also gives -1, as index 0 would otherwise be returned for a candidate that
    // does not exist.
    if (!o.survey_taken || count == 0) return -1;
    int leader = 0;
    // The strict comparison keeps the earlier candidate on a tie: values 30, 40, 40 give index 1.
    for (int i = 1; i < count; ++i)
        if (o.survey[i] > o.survey[leader]) leader = i;
    return leader;
}

// The 95 % Wilson score interval of k successes in n trials.
void wilson(int64_t k, int64_t n, double& low, double& high) {
    // n must not be zero; tally_finish returns before calling when there are no campaigns. z is
    // the normal quantile that leaves 2.5 % in each tail.
    const double z = 1.959963984540054, p = static_cast<double>(k) / n, nn = static_cast<double>(n);
    // The interval keeps a width even at the extremes: 0 wins of 100 give a centre and a half
    // width of about 0.0185 each, so it runs from 0 to about 0.037.
    const double centre = (p + z * z / (2 * nn)) / (1 + z * z / nn);
    const double half = z * std::sqrt(p * (1 - p) / nn + z * z / (4 * nn * nn)) / (1 + z * z / nn);
    // Rounding can carry an end slightly past 0 or 1 when k is 0 or n, hence the clamps.
    low = std::max(0.0, centre - half);
    high = std::min(1.0, centre + half);
}

// f must hold exactly one conversion, for a double; a result over 63 characters is cut.
std::string format(const char* f, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, a);
    return buffer;
}

std::string json_string(const std::string& text) { return app::json_text(text.c_str()); }

// Quotes a field only when it holds a comma, a quote or a newline, and doubles the quotes inside:
// a"b becomes "a""b".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string percent(double share) { return format("%.1f %%", 100 * share); }

}  // namespace

// Only the range 0-255 itself counts as exact; 0-511 contains it but is still treated as a sample
// and gets intervals.
table tally_start(const std::vector<std::string>& names, uint32_t first, uint32_t last) {
    table t;
    t.names = names;
    t.first = first;
    t.last = last;
    t.exact = first == 0 && last == TICK_SEEDS - 1;
    t.candidates.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) t.candidates[i].name = names[i];
    return t;
}

void tally_add(table& t, const outcome& o) {
    // The outcome's arrays have MAX_CANDIDATES places, so the table must not hold more candidates
    // than that.
    const int count = static_cast<int>(t.candidates.size());
    ++t.campaigns;
    // Summed in 64 bits, as several 32-bit votes together could overflow 32.
    int64_t total = 0;
    for (int i = 0; i < count; ++i) total += o.vote[i];
    for (int i = 0; i < count; ++i) {
        candidate_odds& c = t.candidates[i];
        // A winner of -1 matches no index: the campaign is counted, but nobody gets the win.
        if (o.winner == i) ++c.wins;
        // Until tally_finish this field holds a sum of shares, so each campaign weighs the same
        // whatever its turnout: 60 of 100 votes and 10 of 50 add 0.6 and 0.2, a mean of 0.4, not
        // 70/150.
        if (total > 0) c.vote_share += static_cast<double>(o.vote[i]) / static_cast<double>(total);
        for (int d = 0; d < DEEDS; ++d) c.per_campaign[d] += o.did[d][i];
        // Each comparison adds 0 or 1, so three bribes in one campaign add 3 to the deed's sum
        // above but 1 here.
        c.campaigns_bribed += o.did[BRIBES][i] > 0;
        c.campaigns_scandal += o.did[SCANDALS][i] > 0;
        c.campaigns_confined += o.did[CONFINEMENTS][i] > 0;
    }
    const int leader = survey_leader(o, count);
    if (leader >= 0) {
        ++t.surveys;
        ++t.candidates[leader].survey_leads;
        // leader is not negative here, so a campaign without a winner cannot count as a win for
        // the survey's leader.
        if (o.winner == leader) {
            ++t.survey_leader_won;
            ++t.candidates[leader].survey_lead_wins;
        }
    }
}

// To be called once, after the last tally_add: a second call would divide the means again.
void tally_finish(table& t) {
    if (t.campaigns == 0) return;
    const double n = static_cast<double>(t.campaigns);
    for (candidate_odds& c : t.candidates) {
        c.win_share = static_cast<double>(c.wins) / n;
        if (t.exact) {
            // With every start played there is no sampling error, so the interval shrinks to the
            // share itself.
            c.low = c.high = c.win_share;
        } else {
            wilson(c.wins, t.campaigns, c.low, c.high);
        }
        c.vote_share /= n;
        for (double& times : c.per_campaign) times /= n;
    }
}

std::string table_text(const table& t, const std::string& roster, int days) {
    std::string out = escaped(roster) + ", " + std::to_string(days) + " days, seeds " + std::to_string(t.first) + "-" +
                      std::to_string(t.last) + ": " + std::to_string(t.campaigns) + " campaigns";
    out += t.exact ? ", every start the game can take: the odds are exact\n\n"
                   : ", win shares with their 95 % intervals\n\n";
    char line[256];
    std::snprintf(line, sizeof line, "%2s  %-19s %7s  %-24s %7s  %s\n", "#", "candidate", "wins", "win share", "vote",
                  "survey lead");
    out += line;
    for (size_t i = 0; i < t.candidates.size(); ++i) {
        const candidate_odds& c = t.candidates[i];
        std::string share = percent(c.win_share);
        if (!t.exact) share += " (" + format("%.1f", 100 * c.low) + "-" + format("%.1f", 100 * c.high) + ")";
        const std::string lead = std::to_string(c.survey_lead_wins) + " won of " + std::to_string(c.survey_leads);
        std::snprintf(line, sizeof line, "%2zu  %-19s %7lld  %-24s %7s  %s\n", i, escaped(c.name).c_str(),
                      static_cast<long long>(c.wins), share.c_str(), percent(c.vote_share).c_str(), lead.c_str());
        out += line;
    }
    // What each did, times per campaign.
    std::snprintf(line, sizeof line, "\n%2s  %-19s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", "#", "candidate", "speeches",
                  "perform.", "employs", "cars", "posters", "rests", "bribes", "scandals", "confined");
    out += line;
    for (size_t i = 0; i < t.candidates.size(); ++i) {
        const candidate_odds& c = t.candidates[i];
        std::snprintf(line, sizeof line, "%2zu  %-19s", i, escaped(c.name).c_str());
        out += line;
        // A space and eight places match the heading's columns, whose order must stay that of the
        // deeds in per_campaign.
        for (double times : c.per_campaign) out += format(" %8.2f", times);
        out += '\n';
    }
    out +=
        "\nvote: the mean share of the vote. survey lead: the campaigns in which the candidate led the survey,\n"
        "and how many of them the candidate won. speeches, performances, employs (campaigners employed),\n"
        "cars (rented), posters (printed), rests, bribes (offered), scandals (a rival's disclosed) and\n"
        "confined (a bribe come to light): times per campaign.\n";
    // Also keeps the division below from a zero count of surveys.
    if (t.surveys > 0) {
        out += "The survey's leader went on to win " + std::to_string(t.survey_leader_won) + " of " +
               std::to_string(t.surveys) + " campaigns (" +
               percent(static_cast<double>(t.survey_leader_won) / static_cast<double>(t.surveys)) + ").\n";
    } else {
        out += "No survey is taken in a campaign this short.\n";
    }
    return out;
}

// Shares are written as fractions from 0 to 1, not as the percentages of the text form.
std::string table_json(const table& t, const std::string& roster, int days) {
    std::string out = "{\n  \"roster\": " + json_string(roster) + ",\n  \"days\": " + std::to_string(days) +
                      ",\n  \"seeds\": {\"first\": " + std::to_string(t.first) +
                      ", \"last\": " + std::to_string(t.last) + "},\n  \"campaigns\": " + std::to_string(t.campaigns) +
                      ",\n  \"exact\": " + (t.exact ? "true" : "false") +
                      ",\n  \"surveys\": " + std::to_string(t.surveys) +
                      ",\n  \"survey_leader_won\": " + std::to_string(t.survey_leader_won) + ",\n  \"candidates\": [";
    for (size_t i = 0; i < t.candidates.size(); ++i) {
        const candidate_odds& c = t.candidates[i];
        out += i > 0 ? ",\n    {" : "\n    {";
        out += "\"index\": " + std::to_string(i) + ", \"name\": " + json_string(c.name);
        out += ", \"wins\": " + std::to_string(c.wins);
        out += ", \"win_share\": " + format("%.6f", c.win_share);
        out += ", \"win_share_low\": " + format("%.6f", c.low);
        out += ", \"win_share_high\": " + format("%.6f", c.high);
        out += ", \"vote_share\": " + format("%.6f", c.vote_share);
        out += ", \"survey_leads\": " + std::to_string(c.survey_leads);
        out += ", \"survey_lead_wins\": " + std::to_string(c.survey_lead_wins);
        for (int d = 0; d < DEEDS; ++d)
            out += ", \"" + std::string(DEED_NAMES[d]) + "_per_campaign\": " + format("%.6f", c.per_campaign[d]);
        out += ", \"campaigns_bribed\": " + std::to_string(c.campaigns_bribed);
        out += ", \"campaigns_scandal\": " + std::to_string(c.campaigns_scandal);
        out += ", \"campaigns_confined\": " + std::to_string(c.campaigns_confined) + "}";
    }
    out += t.candidates.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// Columns are grouped by kind, then by candidate: two names give
// vote_0,vote_1,survey_0,survey_1,bribes_0,bribes_1 and so on. csv_row must write its fields in
// this same order.
std::string csv_header(const std::vector<std::string>& names) {
    const int count = static_cast<int>(names.size());
    std::string out = "seed,winner,winner_name,survey_leader";
    std::vector<std::string> columns{"vote", "survey"};
    for (deed d : CSV_DEEDS) columns.emplace_back(DEED_NAMES[d]);
    for (const std::string& column : columns) {
        for (int i = 0; i < count; ++i) {
            out += ',';
            out += column;
            out += '_';
            out += std::to_string(i);
        }
    }
    return out + '\n';
}

std::string csv_row(const outcome& o, const std::vector<std::string>& names) {
    const int count = static_cast<int>(names.size());
    std::string out;
    // Puts the comma before the number, which is why the seed, the first field, is appended
    // without it.
    auto number = [&out](long long n) {
        out += ',';
        out += std::to_string(n);
    };
    const int leader = survey_leader(o, count);
    out += std::to_string(o.seed);
    number(o.winner);
    out += ',';
    // Without a winner the name stays empty, but its comma is already written, so later columns do
    // not shift.
    if (o.winner >= 0 && o.winner < count) out += csv_field(names[o.winner]);
    out += ',';
    if (leader >= 0) out += std::to_string(leader);
    for (int i = 0; i < count; ++i) number(o.vote[i]);
    for (int i = 0; i < count; ++i) {
        // Blank cells tell a survey that was not taken from a value of zero.
        if (o.survey_taken)
            number(o.survey[i]);
        else
            out += ',';
    }
    for (deed d : CSV_DEEDS)
        for (int i = 0; i < count; ++i) number(o.did[d][i]);
    return out + '\n';
}

}  // namespace odds
