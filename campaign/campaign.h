// The campaign: the settings, the calendar, the weather and the
// candidates, and the operations of the game over it (campaign/game.h
// holds it with the rest of what a game owns).
#pragma once

#include <cstdint>

#include "toolkit/state.h"

constexpr int MAX_CANDIDATES = 8;
constexpr int NAME_CHARS = 19;   // a name keeps at most this many
constexpr int FIELD_CHARS = 49;  // a roster field keeps at most this many
constexpr int ROSTER_PATH_CHARS = 255;
constexpr int RESOURCE_LIMIT = 999;  // cars, campaigners, posters

struct Candidate {
    char name[NAME_CHARS + 1];
    int16_t money;
    int16_t cars;
    int16_t campaigners;
    int16_t posters;
    int16_t intellect;
    int16_t stamina;
    int16_t income;
    int16_t attraction;
    int16_t conscience;
    int16_t youth;
    int16_t speech_support;
    int16_t performance_support;
    int16_t poster_support;
    int16_t bribe_support;
    int16_t is_human;
    int16_t confined_days;
};

// Whose key the game reads next, said by each place that reads keys, so
// that a game played by people at several keyboards knows whose it takes.
enum KeyReader : int16_t {
    READS_START = 0,  // the start screen's settings
    READS_CREATOR,    // the set-up screen
    READS_CANDIDATE,  // the turn of candidates[current], a person's
    READS_ANYONE,     // "PRESS ANY KEY"
    READS_QUIT,       // "Quit Really?(Y/N)" at candidates[current]'s turn
};

// Which screen the game shows, said by each screen where it draws its
// frame, so that a reader of the screen knows its regions (screens/regions.h).
enum ScreenShown : int16_t {
    SHOWN_NOTHING = 0,
    SHOWN_START,     // the title and its settings
    SHOWN_ROSTER,    // the roster read, a line a candidate
    SHOWN_SETUP,     // the set-up screen
    SHOWN_DAY,       // the day's header, its events and the computer's turns
    SHOWN_TURN,      // a person's turn menu
    SHOWN_CHOICE,    // a choice of the turn: a candidate, or how to speak
    SHOWN_QUESTION,  // a number asked at a person's turn
    SHOWN_MESSAGE,   // an outcome or a refusal at a person's turn
    SHOWN_TITLE,     // a title alone in the middle (the survey, voting day)
    SHOWN_CHART,     // a bar chart (the survey, the vote)
    SHOWN_CLOSING,   // the winner's closing screen
    SHOWN_SCREENS,   // how many there are
};

struct Campaign {
    int16_t show_actions;
    int16_t wait;
    int16_t day;
    int16_t current;
    int16_t days_total;
    Candidate candidates[MAX_CANDIDATES];
    int16_t candidate_count;
    char roster_path[ROSTER_PATH_CHARS + 1];
    int16_t last_row;
    int16_t weather;
    int16_t reads;  // a KeyReader
    int16_t shown;  // a ScreenShown
};

// The campaign of the game (campaign/game.h), the thread's own.
extern constinit GAME_STATE Campaign campaign;
// The campaign alone as a program just started has it.
void campaign_reset();

// A stored field never wraps: it is held to -32768..32767.
int16_t sat16(int32_t value);

// The roster file.
int load_roster();
class RosterFile;
int read_field(RosterFile& file, char* buffer);
// A roster number: white space, a sign, the digits; held to -32768..32767.
int16_t roster_number(const char* field);

// The game's options, the day loop and the campaign screen.
// Sets roster_path, wait and days_total from the game's own options. Returns
// 0, or 2 after printing a usage error on standard error.
int read_options(int count, const char* const* args);
// The game's own options as values, as read_options takes them from their
// letters: a days_total outside 1..60 is 30, a wait outside 0..3 is 2.
struct GameOptions {
    const char* roster_path;  // -l (kavotia.dat without it)
    int16_t days_total;       // -d (30)
    int16_t wait;             // -w (1)
    int16_t show_actions;     // -s (0)
};
// Sets them. Returns 0, or 2 after printing a usage error on standard
// error (a roster path too long).
int use_options(const GameOptions& options);
// The whole run between the options and the report.
void play();
// One day of the day loop, from the weather to the next day's number.
void play_day();
void init_run();
void random_seed(uint32_t seed);
// Seeds the generator at the start of the run: with the fixed seed if one
// was given, else with tick_seed. Returns the seed taken.
uint32_t random_start(uint32_t tick_seed);
int16_t random_next();
// A roll below n: the next draw modulo n (0..|n|-1); a roll below 0 takes
// its draw and gives 0.
int16_t roll(int32_t n);
// The seed the generator was last given.
uint32_t random_seed_used();
void show_day_header();
void random_events();
void clear_work_area(int first_row);
void message_pause();
// How long a message pause of the game holds, in ticks, at its wait option.
uint16_t message_pause_ticks(int16_t wait);
void press_any_key();

// Campaign actions, on candidates[campaign.current].
int16_t act_speech(int16_t performance);
int16_t act_employ(int16_t count);
void act_rent_cars(int16_t count);
void act_print_posters(int16_t count);
void act_rest();
int16_t act_scandal(int16_t target);
int16_t act_bribe(int16_t amount);

// The computer's candidates.
void computer_turn();
void com_speech();
void com_car();
void com_employ();
void com_poster();
void com_scandal();
void com_bribe();
void com_rest();

// Survey and vote.
int32_t tally_support(int32_t* values);
void show_standings(int32_t* values, int32_t total);
// Candidate's name under its bar, moved right by half its length and cut
// before the last column of the bottom row.
void show_name(int16_t candidate);
// Whether the names written again leave the screen as it is and ring no
// bell: none writes a bell, a carriage return, a backspace or a line feed.
bool names_write_alike();
// Candidate's count and bar at a new height (0..150), drawn over the chart
// as it stood at the height before; before -1 draws the bar whole.
void show_count(int16_t candidate, int32_t height, int32_t before);
void opinion_survey();
void voting_day();
