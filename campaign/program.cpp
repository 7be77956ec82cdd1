// The kavotia program.
#include "campaign/campaign.h"

int main(int argc, char** argv) {
    return kavotia_main(argc, argv);
}
