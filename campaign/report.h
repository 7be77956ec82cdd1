// What the run showed, kept for the report written when the run ends
// (--report=FILE, "-" for standard output).
#pragma once

#include <cstdint>
#include <string>

#include "campaign/campaign.h"

struct RunResults {
    int16_t survey_taken;             // the survey was shown
    int32_t survey[MAX_CANDIDATES];   // its values after the six transfers
    int16_t vote_taken;               // the vote was tallied
    int32_t vote[MAX_CANDIDATES];     // the raw tallied values
    int16_t winner;                   // -1 until the vote names one
};

extern RunResults results;

// Nothing shown yet.
void report_reset();
// The report as one JSON object.
std::string report_json(int status);
