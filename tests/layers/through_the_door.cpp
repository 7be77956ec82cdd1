// A source above the app (a tool's, the server's) that plays the game through
// the app's door: it compiles with what the odds tool or the server sees.
#include "app/door.h"
#include "app/drawing.h"
#include "host/png.h"

int main() { return app::door_run(app::door_request{}).status; }
