// A tool's source that reaches past the app into the toolkit: with what the
// odds tool sees it must not compile.
#include "toolkit/screen.h"

int main() { return scr_image()[0]; }
