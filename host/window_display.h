// Whether the X server that DISPLAY names answers at all, asked before SDL
// opens it: Xlib waits for ever for a server that takes the connection and
// never replies (a dead tunnel, a hung server, a port that drops packets).
#pragma once

#include <string>
#include <vector>

namespace host {

// One place to reach an X server: a local socket (path; a leading '@' for
// Linux's abstract namespace) or a TCP host and port.
struct x_address {
    bool local = false;
    std::string path;
    std::string host;
    int port = 0;
    bool operator==(const x_address&) const = default;
};

// The places a DISPLAY value leads to, in the order Xlib tries them
// ("[protocol/][host]:number[.screen]"); empty for what is not read here
// (DECnet, a socket's full path, a malformed value).
std::vector<x_address> x_addresses(const std::string& display);

enum class x_answer {
    answers,  // something replied to the connection's first request
    absent,   // nothing there: Xlib fails at once by itself
    silent,   // taken, but no reply within the time allowed
};

// Connects to each address in turn and sends the X connection's first
// request (with no authorization: any reply, a refusal too, shows the
// server is alive), all within limit_ms milliseconds.
x_answer probe_x_addresses(const std::vector<x_address>& addresses, int limit_ms);

// How long opening the window may wait for the X server to answer.
constexpr int X_ANSWER_MS = 1500;

}  // namespace host
