/*
 * Drives a server process from a test, over plain HTTP and over a WebSocket. online_server starts
 * the binary and learns its port from what it prints; http_call makes one blocking request on a
 * connection of its own. ws_page keeps one asynchronous read pending, but its io_context runs only
 * inside send_text(), next() and the calls built on next(), so messages reach the inbox only
 * during those. The same thread runs the handlers, and the inbox needs no lock.
 */
#include "online_client.h"

#include <signal.h>
#include <sys/wait.h>

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/run.h"
#include "support/game_run.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

bool online_server::start(const std::string& state, const std::vector<std::string>& more) {
    const std::string dir = temp_dir();
    out_ = dir + "/out";
    err_ = dir + "/err";
    std::vector<std::string> argv{KAVOTIA_SERVER_BIN, "--port=0", "--state=" + state,
                                  std::string("--data=") + KAVOTIA_DATA_DIR};
    argv.insert(argv.end(), more.begin(), more.end());
    if (!proc_.start(argv, dir, out_, err_)) return false;
    return wait_for([&] {
        const std::string out = file_text(out_);
        const auto at = out.find("127.0.0.1:");
        if (at == std::string::npos || out.find('\n', at) == std::string::npos) return false;
        port_ = std::stoi(out.substr(at + 10));
        return true;
    });
}

void online_server::kill_hard() { proc_.stop(); }

int online_server::stop() {
    // A pid of 0 or -1 would make kill() signal the test's own process group or every process it
    // may, so only a positive one is used.
    if (proc_.pid() > 0) ::kill(proc_.pid(), SIGTERM);
    return proc_.wait(std::chrono::seconds(10));
}

void online_server::send_signal(int sig) {
    if (proc_.pid() > 0) ::kill(proc_.pid(), sig);
}

// With WNOHANG, waitpid gives 0 while the child runs, its pid once it has ended and -1 when it was
// reaped before; the last two both count as not running.
bool online_server::running() { return proc_.pid() > 0 && ::waitpid(proc_.pid(), nullptr, WNOHANG) == 0; }

std::string online_server::errors() const { return file_text(err_); }

namespace {

// Connects from the address given (any port), to 127.0.0.1.
void connect_from(tcp::socket& socket, const std::string& from, int port, beast::error_code& ec) {
    if (!from.empty()) {
        socket.open(tcp::v4(), ec);
        if (!ec) socket.bind(tcp::endpoint(asio::ip::make_address(from), 0), ec);
        if (ec) return;
    }
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
}

}  // namespace

// A failure to connect, write or read gives a reply with status 0, which no real answer has.
http_reply http_call(int port, const std::string& method, const std::string& target, const std::string& body,
                     const std::string& authorization, const std::string& real_ip, const std::string& from) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    http_reply reply;
    beast::error_code ec;
    connect_from(stream.socket(), from, port, ec);
    if (ec) return reply;
    http::request<http::string_body> req(http::string_to_verb(method), target, 11);
    req.set(http::field::host, "127.0.0.1");
    if (!authorization.empty()) req.set(http::field::authorization, authorization);
    if (!real_ip.empty()) req.set("X-Real-IP", real_ip);
    req.body() = body;
    // Sets Content-Length from the body, so it has to follow the line that fills it.
    req.prepare_payload();
    http::write(stream, req, ec);
    if (ec) return reply;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Allows bodies up to 67108864 bytes, more than Beast takes by default; a longer one ends as a
    // failed read.
    parser.body_limit(1 << 26);
    parser.skip(method == "HEAD");  // the length of a body that does not come
    http::read(stream, buffer, parser, ec);
    if (ec) return reply;
    auto res = parser.release();
    reply.status = static_cast<int>(res.result_int());
    reply.body = res.body();
    reply.disposition = std::string(res[http::field::content_disposition]);
    reply.length = std::string(res[http::field::content_length]);
    // Parsing does not throw: a body that is not JSON, an empty one too, leaves data as a
    // discarded value.
    reply.data = json::parse(reply.body, nullptr, false);
    return reply;
}

// The stream uses io, so io is declared first and destroyed last.
struct ws_page::impl {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    std::deque<json> inbox;
    bool closed = false;
    int code = 0;
    std::string reason;

    // Each finished read starts the next, so exactly one is pending until an error ends the chain.
    // That error is also the only thing that sets closed.
    void read_next() {
        ws.async_read(buffer, [this](beast::error_code ec, size_t) {
            if (ec) {
                closed = true;
                // The code stays 0 when the connection broke without a close frame.
                code = ws.reason().code;
                reason = std::string(ws.reason().reason.data(), ws.reason().reason.size());
                return;
            }
            inbox.push_back(json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
            // Without this the next message would be appended to the one just parsed.
            buffer.consume(buffer.size());
            read_next();
        });
    }
};

ws_page::ws_page() : d_(std::make_unique<impl>()) {}
// Defined here because unique_ptr needs the whole of impl to delete it.
ws_page::~ws_page() = default;

bool ws_page::connect(int port, const std::string& target, const std::string& from) {
    beast::error_code ec;
    connect_from(beast::get_lowest_layer(d_->ws).socket(), from, port, ec);
    if (ec) return false;
    d_->ws.handshake("127.0.0.1", target, ec);
    if (ec) return false;
    // Only starts the first read; its handler runs once next() or send_text() runs the io_context.
    d_->read_next();
    return true;
}

void ws_page::send_text(const std::string& text, bool binary) {
    if (d_->closed) return;
    bool done = false;
    d_->ws.binary(binary);
    d_->ws.async_write(asio::buffer(text), [&](beast::error_code, size_t) { done = true; });
    // An io_context that ran out of work returns at once from every run call until it is
    // restarted.
    d_->io.restart();
    // The handler that runs may be the read's, which queues a message for next(), so the loop asks
    // for done and not for one handler.
    while (!done && d_->io.run_one_for(std::chrono::seconds(5)) > 0) {}
}

std::optional<json> ws_page::next(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    d_->io.restart();
    // Messages queued before a close are still handed out after it. An empty result means closed
    // or too late; closed() tells which.
    while (d_->inbox.empty() && !d_->closed && std::chrono::steady_clock::now() < deadline)
        d_->io.run_one_until(deadline);
    if (d_->inbox.empty()) return std::nullopt;
    json j = std::move(d_->inbox.front());
    d_->inbox.pop_front();
    seen.push_back(j);
    return j;
}

// One deadline covers all the messages passed over: if others take 4 of 10 seconds, 6 are left.
// Those passed over have left the inbox, so a later call does not find them.
std::optional<json> ws_page::next_of(const std::string& kind, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond rounds down to 0, and a limit of 0 returns without a look at the
        // inbox.
        if (left.count() <= 0) return std::nullopt;
        std::optional<json> j = next(left);
        if (!j) return std::nullopt;
        if ((*j)["t"] == kind) return j;
    }
}

bool ws_page::wait_closed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!d_->closed && std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Called to run the read that notices the close; messages that come meanwhile end up in
        // seen.
        next(left);
    }
    return d_->closed;
}

bool ws_page::closed() const { return d_->closed; }
int ws_page::close_code() const { return d_->code; }
std::string ws_page::close_reason() const { return d_->reason; }

json hello(const std::string& game, const std::optional<std::string>& token, uint64_t have) {
    return {{"t", "hello"},
            {"build", kavotia_build_id()},
            {"game", game},
            {"token", token ? json(*token) : json(nullptr)},
            {"have", have}};
}

// Takes everything after "seat=" to the end, so the token has to come last: "#g=ID&seat=ab12"
// gives "ab12", and a watch link gives "".
std::string token_of(const std::string& link) {
    const auto at = link.find("seat=");
    return at == std::string::npos ? "" : link.substr(at + 5);
}
