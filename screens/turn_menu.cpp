// A person's turn: the candidate data panel right of the divider, and the
// eight-entry command menu with its checks, questions and outcomes.
#include <cstring>

#include "campaign/campaign.h"
#include "screens/regions.h"
#include "screens/screens.h"
#include "toolkit/keyboard.h"
#include "toolkit/run.h"
#include "toolkit/screen.h"

namespace {

constexpr int PANEL_NAME_CHARS = 80 - PANEL_NAME_COL;  // 18: up to the last column
constexpr int LIST_NAME_CHARS = LIST_COL_STEP - 1;     // 14: short of the right column's marker

// Blanks the panel's part of a row (columns 59 to 79), so that a shorter
// name or a value of fewer digits leaves nothing of the one before.
void blank_panel_row(int row) {
    scr_goto(PANEL_COL, row);
    scr_blanks(80 - PANEL_COL);
}

// The label fills columns 60 to 69 and the value follows it. A value of more than three digits
// widens to the right and breaks the alignment.
void panel_figure(int row, const char* label, int16_t value) {
    blank_panel_row(row);
    scr_puts_at(PANEL_LABEL_COL, row, label);
    scr_printf("%3d", value);
}

Candidate& current_candidate() { return campaign.candidates[campaign.current]; }

// The candidates' names in the grid that menu_select forms from
// (LIST_MARKER_COL, LIST_ROW), each just right of its marker cell.
void list_candidates() {
    // Must equal menu_select's last / 2 + 1, where last is candidate_count - 1, or the marker
    // would stand beside the wrong names. With 7 candidates this is 4: candidates 0 to 3 go left
    // and 4 to 6 right, so candidate 5 is at column 17, row 6.
    const int rows_per_column = (campaign.candidate_count - 1) / 2 + 1;
    for (int i = 0; i < campaign.candidate_count; i++) {
        const int column = i / rows_per_column;
        scr_goto(LIST_MARKER_COL + 1 + LIST_COL_STEP * column, LIST_ROW + i % rows_per_column);
        if (column == 0) {
            scr_printf("%.*s", LIST_NAME_CHARS, campaign.candidates[i].name);
        } else {
            // No marker column follows the second column, so the name is printed whole.
            scr_printf("%s", campaign.candidates[i].name);
        }
    }
}

// A candidate chosen from the list under the question; -1 on Esc.
int16_t choose_candidate(const char* question) {
    // The list is in roster order, so the index menu_select returns is also the index into
    // campaign.candidates.
    campaign.shown = SHOWN_CHOICE;
    scr_puts_at(LIST_MARKER_COL + 1, LIST_QUESTION_ROW, question);
    list_candidates();
    return menu_select(LIST_MARKER_COL, LIST_ROW, campaign.candidate_count - 1, LIST_COL_STEP);
}

// Shows another candidate's figures in the panel without using up the turn; the next
// player_command draws the current candidate's figures again.
int16_t information() {
    const int16_t chosen = choose_candidate("Whom do you insight?");
    if (chosen == -1) return -1;
    show_candidate_panel(chosen);
    clear_work_area(3);
    campaign.shown = SHOWN_MESSAGE;
    scr_puts_at(0, 6, "Press any key");
    kbd_getch();
    return 1;
}

int16_t speech() {
    const Candidate& c = current_candidate();
    // The stamina needed grows with the weather value: at 2, a stamina of 20 is enough and 19 is
    // refused. Money, cars and campaigners only have to be other than zero.
    if (c.money == 0 || c.cars == 0 || c.campaigners == 0 || c.stamina < campaign.weather * 10) {
        campaign.shown = SHOWN_MESSAGE;
        scr_puts_at(0, 3, "it's impossible");
        message_pause();
        return -1;
    }
    campaign.shown = SHOWN_CHOICE;
    scr_puts_at(LIST_MARKER_COL + 1, LIST_QUESTION_ROW, "Speech");
    scr_puts_at(LIST_MARKER_COL + 1 + LIST_COL_STEP, LIST_QUESTION_ROW, "Performance");
    // With last = 1, menu_select puts one choice in each column, so both stand on the question
    // row, 15 columns apart. The result, 0 or 1, goes to act_speech as it is.
    const int16_t choice = menu_select(LIST_MARKER_COL, LIST_QUESTION_ROW, 1, LIST_COL_STEP);
    if (choice == -1) return -1;
    campaign.shown = SHOWN_MESSAGE;
    if (act_speech(choice)) {
        scr_puts_at(0, 6, "You created a great sensation !");
    } else {
        scr_puts_at(0, 6, "There was no response...");
    }
    message_pause();
    return 0;
}

// Employ, Car and Poster: as many as the money buys, short of the limit.
struct Purchase {
    int16_t divisor;
    int16_t Candidate::*resource;
    const char* question;
};

constexpr Purchase EMPLOY = {5, &Candidate::campaigners, "How many do you employ?($5/person)"};
constexpr Purchase CAR = {20, &Candidate::cars, "How many do you rent?($20/car)"};
constexpr Purchase POSTER = {2, &Candidate::posters, "How many do you print?($2/poster)"};

// Asks how many; -1 on Esc, else the number.
int16_t ask_purchase(const Purchase& purchase) {
    const Candidate& c = current_candidate();
    const int16_t resource = c.*purchase.resource;
    // Whole pieces only: $47 at $5 each gives 9. If the stock held plus that number passes
    // RESOURCE_LIMIT, only the room left is offered.
    int16_t maximum = c.money / purchase.divisor;
    if (resource + maximum > RESOURCE_LIMIT) maximum = RESOURCE_LIMIT - resource;
    campaign.shown = SHOWN_QUESTION;
    scr_puts_at(0, 4, "(Max ");
    scr_printf("%d )\n", maximum);
    scr_puts(purchase.question);
    // With a maximum of 0 no number can satisfy enter_number, so Esc is the only way out.
    return enter_number(1, maximum);
}

int16_t employ() {
    const int16_t count = ask_purchase(EMPLOY);
    if (count == -1) return -1;
    // The act reports how many of those asked for were not hired. The turn is used up even then,
    // since 0 is returned either way.
    const int16_t not_hired = act_employ(count);
    if (not_hired > 0) {
        campaign.shown = SHOWN_MESSAGE;
        scr_printf("\n\n%d%s", not_hired, " were insufficient.");
        message_pause();
    }
    return 0;
}

int16_t car() {
    const int16_t count = ask_purchase(CAR);
    // Esc returns before anything is rented, and -1 says that nothing was done.
    if (count == -1) return -1;
    act_rent_cars(count);
    return 0;
}

int16_t poster() {
    const int16_t count = ask_purchase(POSTER);
    if (count == -1) return -1;
    act_print_posters(count);
    return 0;
}

int16_t rest() {
    campaign.shown = SHOWN_MESSAGE;
    scr_puts_at(0, 4, "You are off today...");
    message_pause();
    act_rest();
    return 0;
}

int16_t scandal() {
    const Candidate& c = current_candidate();
    // Both are tested before the target is asked for; exactly 50 of each is enough.
    if (c.money < 50 || c.stamina < 50) {
        campaign.shown = SHOWN_MESSAGE;
        scr_puts_at(0, 4, "You're short of $ or stamina.");
        message_pause();
        return -1;
    }
    const int16_t target = choose_candidate("Who is your target ?");
    // Choosing oneself counts as Esc: nothing is done and -1 is returned.
    if (target == -1 || target == campaign.current) return -1;
    clear_work_area(3);
    campaign.shown = SHOWN_MESSAGE;
    if (act_scandal(target)) {
        scr_puts_at(0, 7, "You disclosed the target's scandal !");
    } else {
        scr_puts_at(0, 7, "You failed to disclose the target's scandal...");
    }
    message_pause();
    return 0;
}

int16_t bribe() {
    const Candidate& c = current_candidate();
    // No bribe in the last ten days: with 30 days in all, day 20 is allowed and day 21 refused.
    // The money test also keeps enter_number below from getting a maximum of 0, which no entry
    // could meet.
    if (campaign.day > campaign.days_total - 10 || c.money == 0 || c.stamina < 50) {
        campaign.shown = SHOWN_MESSAGE;
        scr_puts_at(0, 4, "It's impossible...");
        message_pause();
        return -1;
    }
    campaign.shown = SHOWN_QUESTION;
    scr_puts_at(0, 4, "How much do you bribe ?");
    const int16_t amount = enter_number(1, c.money);
    if (amount == -1) return -1;
    clear_work_area(3);
    campaign.shown = SHOWN_MESSAGE;
    if (act_bribe(amount)) {
        scr_puts_at(0, 7, "You got more support of citizen !");
    } else {
        scr_puts_at(0, 7, "Your bribery has come to light! \nyou must be confined at home for 7 days...");
    }
    message_pause();
    // A bribe that comes to light ends the turn just as a successful one does.
    return 0;
}

}  // namespace

void show_candidate_panel(int16_t index) {
    const Candidate& c = campaign.candidates[index];

    blank_panel_row(0);
    scr_puts_at(PANEL_COL, 0, PANEL_TITLE);

    // strncpy writes no NUL when the name has 18 characters or more; the extra zeroed element ends
    // the string then.
    char name[PANEL_NAME_CHARS + 1] = {};
    std::strncpy(name, c.name, PANEL_NAME_CHARS);
    blank_panel_row(PANEL_NAME_ROW);
    scr_puts_at(PANEL_NAME_COL, PANEL_NAME_ROW, name);

    // In the order of PANEL_LABELS.
    const int16_t figures[PANEL_FIGURES] = {c.intellect, c.attraction,  c.income,  c.youth,  c.money,
                                            c.cars,      c.campaigners, c.posters, c.stamina};
    for (int i = 0; i < PANEL_FIGURES; i++) panel_figure(PANEL_FIRST_FIGURE_ROW + i, PANEL_LABELS[i], figures[i]);
}

// Any other key, Enter and Esc included, means no.
bool quit_answered_yes(char answer) { return answer == 'y' || answer == 'Y'; }

// Draws the panel and the menu, waits for an entry, and returns the result of the function that
// carries it out.
int16_t player_command() {
    campaign.shown = SHOWN_TURN;
    show_candidate_panel(campaign.current);

    // Down the first column, then down the second: menu_select's order.
    constexpr int rows = TURN_MENU_ENTRIES / 2;
    for (int i = 0; i < TURN_MENU_ENTRIES; i++)
        scr_puts_at(TURN_MENU_COL + 1 + TURN_MENU_STEP * (i / rows), TURN_MENU_ROW + i % rows, TURN_MENU[i]);

    int16_t entry;
    // Esc in the menu asks whether to quit. Any answer but yes wipes the question and starts
    // menu_select again, with the marker back on entry 0.
    for (;;) {
        entry = menu_select(TURN_MENU_COL, TURN_MENU_ROW, TURN_MENU_ENTRIES - 1, TURN_MENU_STEP);
        if (entry != -1) break;
        scr_puts_at(0, 9, "Quit Really?(Y/N)");
        campaign.reads = READS_QUIT;
        const char answer = kbd_getch();
        // Set back before the answer is looked at, so the menu's keys are again read as the
        // candidate's.
        campaign.reads = READS_CANDIDATE;
        if (quit_answered_yes(answer)) {
            scr_cursor_on();
            run_exit(1);
        }
        scr_puts_at(0, 9, "                                   ");
    }

    // The menu goes first because the questions and messages below are drawn over its rows.
    clear_work_area(3);

    // The cases are indexes into TURN_MENU. Esc never gets past the loop, so default stands for
    // entry 7, the bribe.
    switch (entry) {
        case 0: return information();
        case 1: return speech();
        case 2: return employ();
        case 3: return car();
        case 4: return poster();
        case 5: return rest();
        case 6: return scandal();
        default: return bribe();
    }
}
