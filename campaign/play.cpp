// The game: its own options, the start and set-up screens, the day loop
// and voting day.
#include <cstdio>
#include <cstring>

#include "campaign/campaign.h"
#include "pc/escape.h"
#include "screens/regions.h"
#include "screens/screens.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

namespace {

// The option forms: a dash or a slash, lower or upper case.
bool is_option(const char* arg, char letter) {
    const char upper = static_cast<char>(letter - 'a' + 'A');
    const char forms[4][3] = {{'-', letter, 0}, {'-', upper, 0}, {'/', letter, 0}, {'/', upper, 0}};
    for (const char* form : forms) {
        if (std::strcmp(arg, form) == 0) return true;
    }
    return false;
}

bool has_option(const char* arg, char letter) {
    const char upper = static_cast<char>(letter - 'a' + 'A');
    const char forms[4][3] = {{'-', letter, 0}, {'-', upper, 0}, {'/', letter, 0}, {'/', upper, 0}};
    for (const char* form : forms) {
        if (std::strstr(arg, form) != nullptr) return true;
    }
    return false;
}

// The value of an option: the argument from its third character on.
const char* option_value(const char* arg) { return std::strlen(arg) >= 2 ? arg + 2 : ""; }

// The decimal digits at the start of text; none reads as 0. A number past
// the days' range is held at 61, which is just as far out of it.
int leading_number(const char* text) {
    int n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        n = n * 10 + (*text - '0');
        if (n > 60) n = 61;
    }
    return n;
}

}  // namespace

int read_options(int count, const char* const* args) {
    std::strcpy(campaign.roster_path, "kavotia.dat");
    campaign.wait = 1;
    campaign.days_total = 30;
    // Every argument is tested against all four options; each that matches
    // applies, and a later argument overrides an earlier one.
    for (int i = 0; i < count; ++i) {
        const char* arg = args[i];
        if (is_option(arg, 's')) campaign.show_actions = 1;
        if (has_option(arg, 'l')) {
            const char* path = option_value(arg);
            if (std::strlen(path) > ROSTER_PATH_CHARS) {
                std::fprintf(stderr, "kavotia: the roster path of %s is longer than %d characters\n",
                             escaped(arg).c_str(), ROSTER_PATH_CHARS);
                return 2;
            }
            std::strcpy(campaign.roster_path, path);
        }
        if (has_option(arg, 'w')) {
            const char digit = option_value(arg)[0];
            campaign.wait = (digit >= '0' && digit <= '3') ? digit - '0' : 2;
        }
        if (has_option(arg, 'd')) {
            const int days = leading_number(option_value(arg));
            campaign.days_total = (days >= 1 && days <= 60) ? days : 30;
        }
    }
    return 0;
}

int use_options(const GameOptions& options) {
    if (std::strlen(options.roster_path) > ROSTER_PATH_CHARS) {
        std::fprintf(stderr, "kavotia: the roster path %s is longer than %d characters\n",
                     escaped(options.roster_path).c_str(), ROSTER_PATH_CHARS);
        return 2;
    }
    std::strcpy(campaign.roster_path, options.roster_path);
    campaign.wait = (options.wait >= 0 && options.wait <= 3) ? options.wait : 2;
    campaign.days_total = (options.days_total >= 1 && options.days_total <= 60) ? options.days_total : 30;
    campaign.show_actions = options.show_actions != 0;
    return 0;
}

void init_run() {
    random_start(tick_count() & 0xFF);
    campaign.last_row = scr_last_row();
    campaign.day = 1;
}

void play_day() {
    // The weather of the day.
    campaign.weather = roll(3) + 1;
    // The day's header, then the day's random events.
    show_day_header();
    random_events();
    // One turn for every candidate who is not confined.
    for (campaign.current = 0; campaign.current < campaign.candidate_count; ++campaign.current) {
        Candidate& c = campaign.candidates[campaign.current];
        if (c.confined_days != 0) continue;
        campaign.shown = SHOWN_DAY;
        clear_work_area(2);
        scr_goto(0, TURN_ROW);
        scr_printf("%s's Turn", c.name);
        if (c.is_human) {
            campaign.reads = READS_CANDIDATE;
            while (player_command() != 0) clear_work_area(3);
        } else {
            computer_turn();
        }
    }
    // The end of the day: income, and the countdown of confinement.
    for (int i = 0; i < campaign.candidate_count; ++i) {
        Candidate& c = campaign.candidates[i];
        c.money = sat16(c.money + c.income);
        if (c.money > 999) c.money = 999;
        if (c.confined_days != 0) --c.confined_days;
    }
    // The survey, at the end of the middle day.
    if (campaign.days_total / 2 == campaign.day) opinion_survey();
    // The next day.
    ++campaign.day;
}

void play() {
    scr_cursor_off();
    init_run();
    start_screen();
    setup_candidates();
    campaign.day = 1;
    while (campaign.day <= campaign.days_total) play_day();
    voting_day();
    scr_cursor_on();
}
