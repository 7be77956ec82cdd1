// What the run showed, kept for the report written when the run ends
// (--report=FILE, "-" for standard output; its text is app/report.h's).
#pragma once

#include <cstdint>

#include "campaign/campaign.h"

struct RunResults {
    int16_t survey_taken;            // the survey was shown
    int32_t survey[MAX_CANDIDATES];  // its values after the six transfers
    int16_t vote_taken;              // the vote was tallied
    int32_t vote[MAX_CANDIDATES];    // the raw tallied values
    int16_t winner;                  // -1 until the vote names one
    // What each candidate did over the campaign (not in the report): the
    // times of each action taken (speeches, performances, campaigners
    // employed, cars rented, posters printed, rests, bribes offered), rivals'
    // scandals disclosed, and confinements for a bribe that came to light.
    int16_t speeches[MAX_CANDIDATES];
    int16_t performances[MAX_CANDIDATES];
    int16_t employs[MAX_CANDIDATES];
    int16_t cars[MAX_CANDIDATES];
    int16_t posters[MAX_CANDIDATES];
    int16_t rests[MAX_CANDIDATES];
    int16_t bribes[MAX_CANDIDATES];
    int16_t scandals[MAX_CANDIDATES];
    int16_t confinements[MAX_CANDIDATES];
    // Why the roster could not be used (not in the report): what was
    // wrong, and the line of the file it was found on (0: not a line's);
    // nullptr when it could be.
    const char* roster_fault;
    int16_t roster_line;
};

// The roster_fault of a roster that could not be opened at all.
extern const char* const ROSTER_NOT_FOUND;

// What the game showed (campaign/game.h), the thread's own.
extern constinit GAME_STATE RunResults results;

// Nothing shown yet.
void report_reset();
