// The server's network side: one listening socket, HTTP for the site and
// the API, a WebSocket per page, on one io_context in one thread.
#pragma once

#include "hall.h"

namespace server {

// Serves until SIGINT or SIGTERM. Prints the address it listens on (the
// port chosen when it was 0) on standard output. Returns the exit status.
int serve(hall& h, const settings& s);

}  // namespace server
