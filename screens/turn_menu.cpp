// Placeholder until the turn menu lands: the computer plays for the person.
#include "campaign/campaign.h"
#include "screens/screens.h"

void show_candidate_panel(int16_t) {}

int16_t player_command() {
    computer_turn();
    return 0;
}
