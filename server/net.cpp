// Boost.Beast over Boost.Asio: everything on one io_context, in one thread.
#include "net.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <variant>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "address_limits.h"
#include "api.h"
#include "gathered_stream.h"
#include "owned_fd.h"
#include "replies.h"

namespace server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

struct context {
    asio::io_context& io;
    hall& games;
    api& http;
    const settings& s;
    std::map<std::string, int>& per_address;  // outlives the io_context and its sessions
};

// Behind a proxy, every connection comes from the proxy's address: until
// its request is read and tells whose it is, it counts here (a name no
// address has), under a limit of its own.
const std::string UNFINISHED = "unfinished requests";

// An accept that failed is tried again after this long, not at once.
constexpr auto ACCEPT_RETRY = 50ms;

// One connection counted against its address while it lasts. The sessions
// still open when the server stops go with the io_context, after the
// context: a slot keeps only what outlives them (the count and the limit).
class address_slot {
public:
    address_slot(std::map<std::string, int>& counts, std::string address, int limit)
        : counts_(counts), limit_(limit), address_(std::move(address)) {
        ++counts_[address_];
    }
    ~address_slot() {
        if (--counts_[address_] <= 0) counts_.erase(address_);
    }
    address_slot(const address_slot&) = delete;
    address_slot& operator=(const address_slot&) = delete;
    int count() const { return counts_.at(address_); }
    int limit() const { return limit_; }
    bool over_limit() const { return count() > limit_; }
    const std::string& address() const { return address_; }

private:
    std::map<std::string, int>& counts_;
    int limit_;
    std::string address_;
};

const char* content_type(const std::string& path) {
    const auto dot = path.rfind('.');
    // The text from the last dot on, compared with case. A dot in a folder name, as in
    // "/v1.2/file", gives ".2/file" and so the general type at the end.
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ico") return "image/x-icon";
    return "application/octet-stream";
}

// A file of the site, opened beneath its folder (the folder as it is now,
// should it have been put there anew): no path and no link that leads out
// of it (nor /proc's links) is followed. None when there is no such file.
owned_fd site_file(const settings& s, std::string path) {
    if (s.site.empty() || path.empty() || path[0] != '/') return {};
    if (path == "/") path = "/index.html";
    if (path.find("..") != std::string::npos || path.find("//") != std::string::npos ||
        path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return {};
    const owned_fd site(::open(s.site.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!site) return {};
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    owned_fd file(static_cast<int>(::syscall(SYS_openat2, site.get(), path.c_str() + 1, &how, sizeof how)));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return file;
}

// The whole of a file from its descriptor (opened not to block: a
// regular file reads at once).
bool read_all(int fd, std::string& out) {
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        out.append(block, static_cast<size_t>(n));
    }
}

// A site file to send: sent from its descriptor as it is read.
struct site_answer {
    owned_fd file;
    const char* type;
};

std::variant<http_answer, site_answer> route(context& c, const http::request<http::string_body>& req,
                                             const std::string& address) {
    http_request r;
    r.method = std::string(req.method_string());
    r.path = std::string(req.target());
    if (const auto q = r.path.find('?'); q != std::string::npos) {
        r.query = r.path.substr(q + 1);
        r.path.resize(q);
    }
    r.content_type = std::string(req[http::field::content_type]);
    r.authorization = std::string(req[http::field::authorization]);
    r.body = req.body();
    r.address = address;
    if (auto a = c.http.answer(r)) return std::move(*a);
    if (req.method() != http::verb::get && req.method() != http::verb::head)
        return error_answer(405, "method", "Only GET here.");
    owned_fd file = site_file(c.s, r.path);
    if (!file) return error_answer(404, "not-found", "Nothing is here.");
    // The page itself goes marked as this server's.
    if (r.path == "/" || r.path == "/index.html") {
        http_answer page{200, content_type("/index.html"), "", ""};
        if (!read_all(file.get(), page.body)) return error_answer(503, "storage", "The server could not do that.");
        page.body = marked_page(std::move(page.body));
        return page;
    }
    return site_answer{std::move(file), content_type(r.path)};
}

class ws_session final : public peer, public std::enable_shared_from_this<ws_session> {
public:
    ws_session(tcp::socket socket, context& c, std::shared_ptr<address_slot> slot)
        : ws_(std::move(socket)), c_(c), slot_(std::move(slot)), hello_timer_(c.io) {}

    void run(http::request<http::string_body> req) {
        websocket::stream_base::timeout t{};
        t.handshake_timeout = 10s;
        t.idle_timeout = 60s;
        // A quiet page is pinged before the idle time is up, so it stays connected while it
        // answers. One that is gone makes the pending read fail, which leads to finish.
        t.keep_alive_pings = true;
        ws_.set_option(t);
        ws_.read_message_max(c_.s.max_message);
        // The HTTP session has already read the upgrade request off the socket, so it is handed
        // over here instead of being read again.
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->on_accept(ec); });
    }

    void send(std::shared_ptr<const std::string> text) override {
        if (closing_ || closed_) return;
        queued_ += text->size();
        queue_.push_back(std::move(text));
        if (queued_ > c_.s.send_queue) {
            // A page that does not read is not waited for: no bye could reach it.
            closing_ = true;
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
            return;
        }
        if (writing_) return;
        // What else the page is sent in this same turn (a key's keys and
        // turn) goes with it, in one write.
        writing_ = true;
        asio::post(ws_.get_executor(), [self = shared_from_this()] { self->start_writes(); });
    }

    void close_with(const std::string& why, const std::string& text) override {
        if (closing_ || closed_) return;
        // The bye goes first because send drops everything once closing_ is set. It normally
        // leaves a write under way, and on_write then starts the close when the queue is empty.
        send_bye(why, text);
        closing_ = true;
        close_code_ = why == "stopping" ? websocket::close_code::going_away : websocket::close_code::policy_error;
        // A WebSocket close reason holds at most 123 bytes, so why must be a short word; the
        // longer text travels in the bye.
        close_word_ = why;
        if (!writing_) close_now();
    }

    const std::string& address() const override { return slot_->address(); }

private:
    void send_bye(const std::string& why, const std::string& text) {
        send(std::make_shared<const std::string>(reply::bye(why, text)));
    }

    void on_accept(beast::error_code ec) {
        if (ec) return finish();
        // Checked only after the handshake, because a bye can be sent only on an open WebSocket.
        if (slot_->over_limit()) {
            close_with("connections", "Too many connections from one address.");
        } else {
            hello_timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(c_.s.hello_timeout)));
            hello_timer_.async_wait([self = shared_from_this()](beast::error_code e) {
                // The timer is not cancelled by a hello, so it may still run out on a greeted page
                // and then does nothing. finish cancels it, which arrives here as an error.
                if (!e && !self->greeted) self->close_with("no-hello", "No hello in time.");
            });
        }
        // A refused connection is read as well: the reader is what sees the close through and
        // reaches finish.
        read_next();
    }

    void read_next() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t n) { self->on_read(ec, n); });
    }

    // Runs once per message, and once more with the error that ends the connection, an orderly
    // close included. Messages that arrive after closing_ is set are read and thrown away.
    void on_read(beast::error_code ec, size_t n) {
        if (ec) return finish();
        const std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(n);
        if (!closing_) {
            if (!ws_.got_text())
                close_with("malformed", "A binary message.");
            else {
                try {
                    // The hall may call send or close_with on this session before it returns. text
                    // is a copy, so it does not depend on the read buffer.
                    c_.games.on_message(*this, text);
                } catch (const std::exception& e) {
                    // The lobby's disk, most likely: this page is let go, the others go on.
                    std::fprintf(stderr, "kavotia-server: %s\n", e.what());
                    close_with("error", "The server could not do that; connect again later.");
                }
            }
        }
        read_next();
    }

    void start_writes() {
        if (queue_.empty()) {
            writing_ = false;
            if (closing_ && !close_sent_) close_now();
            return;
        }
        if (queue_.size() > 1) {
            ws_.next_layer().gather();
            gathering_ = true;
        }
        write_next();
    }

    void write_next() {
        writing_ = true;
        ws_.text(true);
        // Beast allows one write at a time, which writing_ guards. The buffer only points at the
        // string, so the message stays at the front of the queue until on_write removes it.
        ws_.async_write(asio::buffer(*queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, size_t) { self->on_write(ec); });
    }

    void on_write(beast::error_code ec) {
        writing_ = false;
        if (ec) {
            closing_ = true;
            beast::error_code ignored;
            beast::get_lowest_layer(ws_).socket().close(ignored);
            return;
        }
        queued_ -= queue_.front()->size();
        queue_.pop_front();
        if (!queue_.empty()) return write_next();
        if (gathering_) {
            gathering_ = false;
            ws_.next_layer().flush();
        }
        if (closing_ && !close_sent_) close_now();
    }

    // Called only when no write is under way, so clearing the queue cannot pull a string from
    // under one. The handler does nothing because the reader gets the end of the connection.
    void close_now() {
        if (close_sent_ || closed_) return;
        close_sent_ = true;
        queue_.clear();
        queued_ = 0;
        ws_.async_close(websocket::close_reason(close_code_, close_word_),
                        [self = shared_from_this()](beast::error_code) {});
    }

    void finish() {
        if (closed_) return;
        closed_ = true;
        // The page leaves its game's room as the session goes.
        hello_timer_.cancel();
    }

    websocket::stream<gathered_stream> ws_;
    context& c_;
    std::shared_ptr<address_slot> slot_;
    asio::steady_timer hello_timer_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    size_t queued_ = 0;
    bool writing_ = false, gathering_ = false, closing_ = false, close_sent_ = false, closed_ = false;
    websocket::close_code close_code_ = websocket::close_code::policy_error;
    std::string close_word_;
};

class http_session final : public std::enable_shared_from_this<http_session> {
public:
    http_session(tcp::socket socket, context& c, std::shared_ptr<address_slot> slot)
        : stream_(std::move(socket)), c_(c), slot_(std::move(slot)) {}

    void run() { read_next(); }

private:
    void read_next() {
        parser_.emplace();
        parser_->header_limit(16 * 1024);
        parser_->body_limit(c_.s.max_roster * 2 + 4096);
        // A connection that sends no whole request in time is let go.
        stream_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(c_.s.hello_timeout)));
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ec == http::error::body_limit) return answer(error_answer(413, "too-large", "Too large."), false);
        if (ec) return;
        http::request<http::string_body> req = parser_->release();
        if (slot_->address() == UNFINISHED) {
            // The proxy's connection is counted from now on as the address it gives.
            std::string address = std::string(req["X-Real-IP"]);
            if (address.empty()) {
                beast::error_code e;
                const auto remote = stream_.socket().remote_endpoint(e);
                address = e ? "?" : remote.address().to_string();
            }
            slot_ = std::make_shared<address_slot>(c_.per_address, address_key(address), c_.s.connections_per_address);
        }
        if (websocket::is_upgrade(req)) {
            std::string target(req.target());
            if (target == "/ws" || target.rfind("/ws?", 0) == 0) {
                stream_.expires_never();
                std::make_shared<ws_session>(stream_.release_socket(), c_, slot_)->run(std::move(req));
                return;
            }
        }
        if (slot_->over_limit())
            return answer(error_answer(429, "connections", "Too many connections from one address."), false);
        const bool keep = req.keep_alive();
        const bool head = req.method() == http::verb::head;
        std::variant<http_answer, site_answer> a;
        try {
            a = route(c_, req, slot_->address());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavotia-server: %s\n", e.what());
            a = error_answer(503, "storage", "The server could not do that.");
        }
        if (auto* site = std::get_if<site_answer>(&a)) return send_file(std::move(*site), head, keep);
        answer(std::move(std::get<http_answer>(a)), keep, head);
    }

    // An answer made whole (a HEAD: its length alone).
    void answer(http_answer a, bool keep_alive, bool head = false) {
        if (head) {
            auto res = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(a.status), 11);
            res->content_length(a.body.size());
            return send(std::move(res), a.type, keep_alive, false);
        }
        auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(a.status), 11);
        if (!a.filename.empty())
            res->set(http::field::content_disposition, "attachment; filename=\"" + a.filename + "\"");
        res->body() = std::move(a.body);
        send(std::move(res), a.type, keep_alive);
    }

    // A site file, by Beast's file body over its descriptor (a HEAD: its
    // length alone).
    void send_file(site_answer file, bool head, bool keep_alive) {
        beast::file_posix f;
        f.native_handle(file.file.release());
        if (head) {
            beast::error_code ec;
            const uint64_t size = f.size(ec);
            auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
            res->content_length(ec ? 0 : size);
            return send(std::move(res), file.type, keep_alive, false);
        }
        auto res = std::make_shared<http::response<http::file_body>>(http::status::ok, 11);
        beast::error_code ec;
        res->body().reset(std::move(f), ec);
        if (ec) return answer(error_answer(404, "not-found", "Nothing is here."), keep_alive);
        send(std::move(res), file.type, keep_alive);
    }

    template <class Body>
    void send(std::shared_ptr<http::response<Body>> res, const std::string& type, bool keep_alive,
              bool payload = true) {
        res->set(http::field::server, "kavotia-server");
        res->set(http::field::content_type, type);
        res->set(http::field::cache_control, "no-cache");
        res->set("X-Content-Type-Options", "nosniff");
        res->set("Referrer-Policy", "no-referrer");
        res->keep_alive(keep_alive);
        if (payload) res->prepare_payload();
        stream_.expires_after(30s);
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) return;
            if (!res->keep_alive()) {
                beast::error_code ignored;
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->read_next();
        });
    }

    beast::tcp_stream stream_;
    context& c_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<address_slot> slot_;
};

// Takes each connection as it comes, counts it against its address, and
// closes at once the ones past every limit. A descriptor is kept in
// reserve: with none left, it is given up to take one waiting connection
// and close it, so that the queue moves and the server never spins on
// the same failed accept.
class listener {
public:
    listener(tcp::acceptor& acceptor, context& c) : acceptor_(acceptor), c_(c), retry_(c.io) { keep_reserve(); }
    void start() {
        beast::error_code ignored;
        acceptor_.native_non_blocking(true, ignored);
        accept_next();
    }

private:
    void accept_next() {
        acceptor_.async_accept(c_.io, [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
            if (ec) {
                if (ec.value() == EMFILE || ec.value() == ENFILE) {
                    // Said once each time it comes to this.
                    if (!out_of_descriptors_)
                        std::fprintf(stderr, "kavotia-server: out of descriptors: new connections are closed\n");
                    out_of_descriptors_ = true;
                    close_one_waiting();
                }
                retry_.expires_after(ACCEPT_RETRY);
                retry_.async_wait([this](beast::error_code e) {
                    if (!e && acceptor_.is_open()) accept_next();
                });
                return;
            }
            out_of_descriptors_ = false;
            admit(std::move(socket));
            accept_next();
        });
    }

    void admit(tcp::socket socket) {
        beast::error_code e;
        // A turn after its keys goes out at once, not after the page's
        // acknowledgement of the keys.
        socket.set_option(tcp::no_delay(true), e);
        const auto remote = socket.remote_endpoint(e);
        if (e) return;
        auto slot = c_.s.trust_proxy
                        ? std::make_shared<address_slot>(c_.per_address, UNFINISHED, c_.s.unfinished_requests)
                        : std::make_shared<address_slot>(c_.per_address, address_key(remote.address().to_string()),
                                                         c_.s.connections_per_address);
        // Past its limit an address's connection is answered that it is
        // one too many; past twice the limit (or past the proxy's limit)
        // it is closed as it comes, holding nothing.
        if (slot->count() > slot->limit() * (slot->address() == UNFINISHED ? 1 : 2)) return;
        std::make_shared<http_session>(std::move(socket), c_, std::move(slot))->run();
    }

    void keep_reserve() {
        if (!reserve_) reserve_.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }

    void close_one_waiting() {
        reserve_.reset();
        const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) ::close(fd);
        keep_reserve();
    }

    tcp::acceptor& acceptor_;
    context& c_;
    asio::steady_timer retry_;
    owned_fd reserve_;
    bool out_of_descriptors_ = false;
};

// Repeats work until the timer is cancelled. The next wait starts after work returns, so runs do
// not overlap and slow work pushes later ones back. An exception is logged and does not end the
// repetition. The timer is held by reference and must outlive the loop.
void every(asio::steady_timer& timer, std::chrono::milliseconds period, std::function<void()> work) {
    timer.expires_after(period);
    timer.async_wait([&timer, period, work](beast::error_code ec) {
        if (ec) return;
        try {
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kavotia-server: %s\n", e.what());
        }
        every(timer, period, work);
    });
}

}  // namespace

int serve(hall& h, const settings& s) {
    std::map<std::string, int> per_address;
    asio::io_context io(1);
    api http(h, s);
    context c{io, h, http, s, per_address};
    tcp::acceptor acceptor(io);
    try {
        const tcp::endpoint where(asio::ip::make_address(s.address), s.port);
        acceptor.open(where.protocol());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind(where);
        acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavotia-server: cannot listen on %s port %u: %s\n", s.address.c_str(), s.port, e.what());
        return 1;
    }
    const tcp::endpoint bound = acceptor.local_endpoint();
    const std::string shown =
        bound.address().is_v6() ? "[" + bound.address().to_string() + "]" : bound.address().to_string();
    std::printf("kavotia-server: listening on http://%s:%u/\n", shown.c_str(), bound.port());
    std::fflush(stdout);
    listener incoming(acceptor, c);
    incoming.start();

    asio::steady_timer sync_timer(io), sweep_timer(io), stop_timer(io);
    every(sync_timer, std::chrono::milliseconds(std::max(1, s.sync_ms)), [&h] { h.sync(); });
    const auto sweep = [&h, &http] {
        h.sweep(now_seconds());
        http.forget_old(now_seconds());
    };
    every(sweep_timer, 30s, sweep);
    sweep();

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code ec, int sig) {
        if (ec) return;
        // Whatever stops the server says so.
        std::fprintf(stderr, "kavotia-server: stopping on %s\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
        beast::error_code ignored;
        acceptor.close(ignored);
        h.stop();
        sync_timer.cancel();
        sweep_timer.cancel();
        stop_timer.expires_after(300ms);
        stop_timer.async_wait([&io](beast::error_code) { io.stop(); });
    });
    io.run();
    h.sync();
    return 0;
}

}  // namespace server
