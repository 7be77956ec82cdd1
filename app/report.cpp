// The end-of-run report, read from the game's campaign and results.
#include "app/report.h"

#include <cstdio>

#include "campaign/campaign.h"
#include "campaign/game.h"
#include "campaign/report.h"

namespace app {

// Gives the text with its quotes on, so callers add none; an empty text comes out as "".
std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

// Element i belongs to entry i of the candidates array. When nothing was taken the values are not
// read, and null keeps that apart from an empty list.
std::string json_values(bool taken, const int32_t* values) {
    if (!taken) return "null";
    std::string out = "[";
    for (int i = 0; i < campaign.candidate_count; ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(values[i]);
    }
    return out + "]";
}

std::string json_candidate(const Candidate& c) {
    std::string out = "{\"name\": " + json_text(c.name);
    // Each field brings its own leading comma, so the name must already stand in the object. Keys
    // go in unescaped and must need no escaping.
    auto field = [&out](const char* key, int value) {
        out += ", \"";
        out += key;
        out += "\": " + std::to_string(value);
    };
    field("money", c.money);
    field("cars", c.cars);
    field("campaigners", c.campaigners);
    field("posters", c.posters);
    field("intellect", c.intellect);
    field("stamina", c.stamina);
    field("income", c.income);
    field("attraction", c.attraction);
    field("conscience", c.conscience);
    field("youth", c.youth);
    field("speech_support", c.speech_support);
    field("performance_support", c.performance_support);
    field("poster_support", c.poster_support);
    field("bribe_support", c.bribe_support);
    field("is_human", c.is_human);
    field("confined_days", c.confined_days);
    return out + "}";
}

}  // namespace

// The status comes from run_finish, so it already counts outputs lost before the report, but not a
// failure to write the report itself.
std::string report_json(int status) {
    std::string out = "{\n";
    out += "  \"seed\": " + std::to_string(random_seed_used()) + ",\n";
    out += "  \"exit_status\": " + std::to_string(status) + ",\n";
    out += "  \"days_total\": " + std::to_string(campaign.days_total) + ",\n";
    out += "  \"day\": " + std::to_string(campaign.day) + ",\n";
    out += "  \"weather\": " + std::to_string(campaign.weather) + ",\n";
    out += "  \"candidates\": [";
    for (int i = 0; i < campaign.candidate_count; ++i) {
        // The comma goes before every candidate but the first, as JSON allows none after the last.
        out += i > 0 ? ",\n    " : "\n    ";
        out += json_candidate(campaign.candidates[i]);
    }
    out += campaign.candidate_count > 0 ? "\n  ],\n" : "],\n";
    out += "  \"survey\": " + json_values(results.survey_taken, results.survey) + ",\n";
    out += "  \"vote\": " + json_values(results.vote_taken, results.vote) + ",\n";
    // A negative winner means there is none.
    out += "  \"winner\": " + (results.winner < 0 ? std::string("null") : std::to_string(results.winner)) + "\n";
    return out + "}\n";
}

}  // namespace app
