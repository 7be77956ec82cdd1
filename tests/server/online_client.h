// What the server's tests share: the server started as a process on an
// ephemeral port of 127.0.0.1, a WebSocket page of the tests' own, and
// HTTP requests.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

using json = nlohmann::json;

// kavotia-server on 127.0.0.1, port 0, with its state folder.
class online_server {
public:
    // Starts it (the built site is not needed) and waits for its port.
    bool start(const std::string& state, const std::vector<std::string>& more = {});
    void kill_hard();  // SIGKILL
    int stop();        // SIGTERM, then the exit status
    void send_signal(int sig);
    bool running();  // not ended yet
    int port() const { return port_; }
    int pid() const { return proc_.pid(); }
    std::string errors() const;

private:
    child proc_;
    std::string out_, err_;
    int port_ = 0;
};

struct http_reply {
    int status = 0;
    std::string body;
    json data;  // body as JSON when it is
    std::string disposition;
    std::string length;  // Content-Length
};

// real_ip: the X-Real-IP a reverse proxy in front would set ("" for none);
// from: the loopback address the request comes from (127.0.0.1 for "").
http_reply http_call(int port, const std::string& method, const std::string& target, const std::string& body = "",
                     const std::string& authorization = "", const std::string& real_ip = "",
                     const std::string& from = "");

// A page's WebSocket, read in the background of its own io_context.
class ws_page {
public:
    ws_page();
    ~ws_page();
    bool connect(int port, const std::string& target = "/ws", const std::string& from = "");
    void send_text(const std::string& text, bool binary = false);
    void send(const json& message) { send_text(message.dump()); }
    // The next message, or nothing when the connection closed or none came in time.
    std::optional<json> next(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The next message of this kind, the others before it kept in seen.
    std::optional<json> next_of(const std::string& kind, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits for the close; true when it came in time.
    bool wait_closed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    bool closed() const;
    int close_code() const;
    std::string close_reason() const;
    std::vector<json> seen;  // every message read so far

private:
    struct impl;
    std::unique_ptr<impl> d_;
};

// The hello of a page.
json hello(const std::string& game, const std::optional<std::string>& token, uint64_t have = 0);
// The token of a link "/index.html#g=ID&seat=TOKEN".
std::string token_of(const std::string& link);
