// A tool's source that reaches past the app into the game: with what the
// odds tool sees it must not compile.
#include "campaign/campaign.h"

int main() { return campaign.day; }
