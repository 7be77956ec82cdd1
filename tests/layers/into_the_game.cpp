// A source above the app (a tool's, the server's) that reaches past the app
// into the game: with what the odds tool or the server sees it must not compile.
#include "campaign/campaign.h"

int main() { return campaign.day; }
