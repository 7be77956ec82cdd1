// The computer's candidates: a fixed tree of thresholds and rolls chooses one
// action a turn, and a wrapper for each action picks its argument, calls the
// action, names it when the actions are shown (-s) and pauses.
#include "campaign/campaign.h"
#include "toolkit/screen.h"

namespace {

Candidate& self() { return campaign.candidates[campaign.current]; }

// The wrapper's echo: the action's name, two rows down from the cursor.
void echo(const char* text) {
    if (campaign.show_actions) scr_printf("%s\n", text);
}

// How many of a resource the money buys at a price, within the limit.
int16_t count_within_limit(int16_t have, int16_t price) {
    int32_t count = self().money / price;
    if (have + count > RESOURCE_LIMIT) count = RESOURCE_LIMIT - have;
    return sat16(count);
}

// True when some attempt of the choosing loop could call a wrapper. When
// none can, the candidate's numbers cannot change between attempts, and the
// loop would never end.
bool attempt_can_act() {
    const Candidate& c = self();
    // The fair branch.
    if (c.money <= 50 || c.stamina <= 50) return true;
    if (campaign.weather < 3 && c.stamina > campaign.weather * 10) return true;
    if (c.campaigners < RESOURCE_LIMIT && c.money >= 150) return true;
    if (c.cars < RESOURCE_LIMIT && c.money >= 200) return true;
    if (c.posters < RESOURCE_LIMIT && c.money >= 50) return true;
    // The foul branch, which a conscience of 9 or 10 never takes.
    if (c.conscience <= 8) {
        if (c.stamina < 50) return true;
        if (c.money >= 50 && c.stamina >= 50 && campaign.candidate_count > 1) return true;
        if (campaign.day < campaign.days_total - 10 && c.stamina >= 50) return true;
    }
    return false;
}

}  // namespace

void computer_turn() {
    Candidate& c = self();
    // The cursor at column 1 of row 4, where its messages start.
    scr_goto(1, 4);
    // No cars yet: rent them.
    if (c.cars == 0 && c.money >= 20) {
        com_car();
        return;
    }
    // No campaigners yet: employ them.
    if (c.campaigners == 0 && c.money >= 5) {
        com_employ();
        return;
    }
    // Tired: rest.
    if (roll(50) + 30 > c.stamina) {
        com_rest();
        return;
    }
    // A turn in which no attempt could ever act is a rest.
    if (!attempt_can_act()) {
        com_rest();
        return;
    }
    bool acted = false;
    while (!acted) {
        // An attempt: the conscience decides the branch.
        int16_t d = roll(10) + 1;
        int16_t x = roll(d);
        if (x > c.conscience) {
            // Foul branch.
            if (c.stamina < 50) {
                com_rest();
                acted = true;
            }
            int16_t k = roll(3);
            if (k == 0) {
                if (c.money >= 50) {
                    // With no rival there is nobody to disclose.
                    if (roll(3) == 0 && c.stamina >= 50 && campaign.candidate_count > 1) {
                        com_scandal();
                        acted = true;
                    }
                }
            } else if (campaign.day < campaign.days_total - 10 && c.stamina >= 50) {
                com_bribe();
                acted = true;
            }
        } else {
            // Fair branch.
            if (c.money <= 50 || c.stamina <= 50) {
                com_rest();
                acted = true;
            }
            int16_t k = roll(6);
            if (k == 0 || k == 1) {
                if (campaign.weather < 3 && c.stamina > campaign.weather * 10) {
                    com_speech();
                    acted = true;
                }
            } else if (k == 2) {
                if (c.campaigners < RESOURCE_LIMIT && c.money >= 150) {
                    com_employ();
                    acted = true;
                }
            } else if (k == 3) {
                if (c.cars < RESOURCE_LIMIT && c.money >= 200) {
                    com_car();
                    acted = true;
                }
            } else {
                if (c.posters < RESOURCE_LIMIT && c.money >= 50) {
                    com_poster();
                    acted = true;
                }
            }
        }
        // An attempt that called no wrapper is followed by another.
    }
}

// A speech when the intellect's roll beats the attraction's, otherwise
// (ties included) a performance; the echo says "Speech" either way.
void com_speech() {
    echo("\n\nSpeech");
    message_pause();
    Candidate& c = self();
    int16_t by_intellect = roll(c.intellect);
    int16_t by_attraction = roll(c.attraction);
    act_speech(by_intellect > by_attraction ? 0 : 1);
}

void com_car() {
    act_rent_cars(count_within_limit(self().cars, 20));
    echo("\n\nCar");
    message_pause();
}

void com_employ() {
    act_employ(count_within_limit(self().campaigners, 5));
    echo("\n\nEmploy");
    message_pause();
}

void com_poster() {
    act_print_posters(count_within_limit(self().posters, 2));
    echo("\n\nPoster");
    message_pause();
}

void com_scandal() {
    echo("\n\nScandal");
    Candidate& c = self();
    // One roll below the actor's intellect for every rival, in roster order:
    // they decide nothing, but they are part of the sequence.
    for (int i = 0; i < campaign.candidate_count; ++i) {
        if (i != campaign.current) roll(c.intellect);
    }
    // The target: a rival drawn at random.
    int16_t target;
    do {
        target = roll(campaign.candidate_count);
    } while (target == campaign.current);
    if (act_scandal(target) == 1) {
        scr_puts_at(0, 7, campaign.candidates[target].name);
        scr_puts("'s scandal has been disclosed !");
    }
    message_pause();
}

// Everything the candidate has is offered, when that is above 0; a debt is
// not offered (it would pay the briber).
void com_bribe() {
    echo("\n\nBribe");
    Candidate& c = self();
    int16_t amount = c.money > 0 ? c.money : 0;
    if (act_bribe(amount) == 0) {
        scr_puts_at(0, 7, "Your bribery has come to light! \nyou must be confined at home for 7 days...");
    }
    message_pause();
}

void com_rest() {
    act_rest();
    echo("\n\nRest");
    message_pause();
}
