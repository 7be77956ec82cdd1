// A source above the app (a tool's, the server's) that reaches past the app
// into the toolkit: with what the odds tool or the server sees it must not
// compile.
#include "toolkit/screen.h"

int main() { return scr_image()[0]; }
