// The network module (host/network.h): a WebSocket and HTTP requests on
// Boost.Beast's client side, plain or over TLS through OpenSSL, the peer's
// certificate verified against the system's and its name against the host
// asked for. Each WebSocket is one io_context worked by one thread, which
// its close stops and joins (the resolver's own thread goes with the
// io_context); an HTTP request runs its io_context in the caller's thread.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/network.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Carries WebSocket connections and single HTTP requests for a caller that sees only C functions
// and plain data. socket_open starts a thread that runs network_socket::run: resolve, connect,
// perhaps TLS, then talk, which reads and writes side by side. Events go through tell into a queue
// that socket_next empties, and texts go the other way from socket_send to write_all; one mutex
// guards both queues. http_call uses the same address reading and TLS steps but blocks until its
// answer is there. Exceptions stay inside: they become a closing event, or a return value with an
// error text.
constexpr auto CONNECT_TIME = std::chrono::seconds(20);
// 8 << 20 is 8388608 bytes; an HTTP answer with a longer body fails instead of filling the memory.
constexpr size_t MOST_BODY = 8 << 20;

// One byte is kept for the terminator, so "closed" in a buffer of 4 becomes "clo". A null or empty
// buffer is left alone.
void copy_error(const std::string& error, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    const size_t n = std::min(error.size(), size - 1);
    std::memcpy(out, error.data(), n);
    out[n] = '\0';
}

// An address as the program gives it: its scheme, host, port and target.
struct address {
    bool tls = false;
    std::string host;  // without the brackets of an IPv6 address
    std::string port;
    std::string target;  // from the first '/', "/" when there is none
    // The value of the Host header. The port is left out only when it is the scheme's own: host h
    // with port 443 gives "h" over TLS but "h:443" without. A colon in the host marks an IPv6
    // address, which gets its brackets back so that its colons are not taken for a port.
    std::string host_field() const {
        const bool v6 = host.find(':') != std::string::npos;
        const std::string h = v6 ? "[" + host + "]" : host;
        return (tls ? port == "443" : port == "80") ? h : h + ":" + port;
    }
};

// Reads scheme://host[:port][/target]; false with the reason.
bool read_address(std::string_view url, const char* plain, const char* secure, address& a, std::string& error) {
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        error = "not an address: " + std::string(url);
        return false;
    }
    const std::string_view scheme = url.substr(0, colon);
    if (scheme == plain)
        a.tls = false;
    else if (scheme == secure)
        a.tls = true;
    else {
        error = "not an address of " + std::string(plain) + " or " + secure + ": " + std::string(url);
        return false;
    }
    std::string_view rest = url.substr(colon + 3);
    const size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    a.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // The scheme's port stands unless the authority names one below.
    a.port = a.tls ? "443" : "80";
    // An IPv6 address is full of colons, so its end is found by the bracket: "[::1]:8080" gives
    // host "::1" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "not an address: " + std::string(url);
            return false;
        }
        a.host = std::string(authority.substr(1, close - 1));
        authority = authority.substr(close + 1);
        if (!authority.empty() && authority.front() == ':') a.port = std::string(authority.substr(1));
    } else {
        // Without a colon, rfind gives npos, and substr(0, npos) takes the whole authority as the
        // host.
        const size_t port = authority.rfind(':');
        a.host = std::string(authority.substr(0, port));
        if (port != std::string_view::npos) a.port = std::string(authority.substr(port + 1));
    }
    // A colon with nothing behind it, as in "h:", has replaced the default port with an empty one
    // and is refused here.
    if (a.host.empty() || a.port.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) {
        error = "not an address: " + std::string(url);
        return false;
    }
    return true;
}

// The TLS context of a client: the system's certificates, the peer verified.
std::unique_ptr<ssl::context> client_context() {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    context->set_default_verify_paths();
    // Without this an OpenSSL client goes on with the handshake even when the certificate does not
    // verify.
    context->set_verify_mode(ssl::verify_peer);
    return context;
}

// Connects a TLS stream's socket and shakes hands as a client of host:
// the server's name sent, its certificate checked against it.
asio::awaitable<void> connect_tls(ssl::stream<beast::tcp_stream>& stream, const tcp::resolver::results_type& found,
                                  const std::string& host) {
    // The name travels in the first message of the handshake, so it has to be set before
    // async_handshake.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
        throw beast::system_error(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
    // Verifying the chain only shows that a known authority signed the certificate; this callback
    // also ties it to the host that was asked for.
    stream.set_verify_callback(ssl::host_name_verification(host));
    // One deadline covers both the connect and the handshake, as it is not renewed between them.
    beast::get_lowest_layer(stream).expires_after(CONNECT_TIME);
    co_await beast::get_lowest_layer(stream).async_connect(found, asio::use_awaitable);
    co_await stream.async_handshake(ssl::stream_base::client, asio::use_awaitable);
}

// Whether the failure is the server's certificate, which the system does
// not trust or which names another host.
bool untrusted(const std::exception& e) {
    // The pointer form of dynamic_cast gives null for any other exception, which then counts as an
    // ordinary failure. The category is checked before the reason because the same number means
    // something else in another category.
    auto* s = dynamic_cast<const boost::system::system_error*>(&e);
    return s != nullptr && s->code().category() == asio::error::get_ssl_category() &&
           ERR_GET_REASON(static_cast<unsigned long>(s->code().value())) == SSL_R_CERTIFICATE_VERIFY_FAILED;
}

// The words of a failure, as a person reads them.
std::string failure_text(const std::exception& e) {
    if (auto* s = dynamic_cast<const boost::system::system_error*>(&e)) return s->code().message();
    return e.what();
}

}  // namespace

// One WebSocket, shared by the caller's threads and its own. lock guards events, outgoing and
// ended; the stream and the timer are worked only from the io_context's thread once it runs. The
// address and the wake callback are set before that thread starts and not changed after, so they
// are read without the lock.
struct network_socket {
    address to;
    network_wake wake = nullptr;
    void* wake_data = nullptr;

    std::mutex lock;
    std::deque<std::pair<network_event, std::string>> events;
    std::string given;  // the text of the event given last
    std::deque<std::string> outgoing;
    // Set together with the closing event; from then on tell adds nothing and socket_send refuses.
    bool ended = false;

    // Members are destroyed in reverse order, so the timer goes while the io_context it belongs to
    // still exists.
    asio::io_context io;
    std::unique_ptr<ssl::context> tls;
    std::optional<asio::steady_timer> kick;  // the writer waits on it for messages to send
    std::thread thread;

    // Queues an event and wakes the caller. After a closing event all others are dropped, so code
    // on the way out may report an end again without harm.
    void tell(network_event event, std::string text) {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (ended) return;
            if (event == NETWORK_CLOSED || event == NETWORK_UNTRUSTED) ended = true;
            events.emplace_back(event, std::move(text));
        }
        // Called after the lock is released: a callback that went straight to socket_next would
        // otherwise wait for a mutex its own thread holds. The event is already queued, so whoever
        // wakes finds it.
        if (wake != nullptr) wake(wake_data);
    }

    // Has no normal end: it leaves only when async_read throws, be it for a close, a failure or a
    // cancellation by talk's group.
    template <class Stream>
    asio::awaitable<void> read_all(websocket::stream<Stream>& ws) {
        for (;;) {
            beast::flat_buffer buffer;
            co_await ws.async_read(buffer, asio::use_awaitable);
            // A binary message is read to its end and dropped.
            if (!ws.got_text()) continue;
            tell(NETWORK_MESSAGE, beast::buffers_to_string(buffer.data()));
        }
    }

    // The only place that writes messages, because a Beast stream allows one write at a time. It
    // takes the whole queue in one swap, so the lock is not held across a co_await and the texts
    // stay alive in now while they are being sent.
    template <class Stream>
    asio::awaitable<void> write_all(websocket::stream<Stream>& ws) {
        for (;;) {
            std::deque<std::string> now;
            {
                std::lock_guard<std::mutex> hold(lock);
                now.swap(outgoing);
            }
            for (const std::string& text : now) co_await ws.async_write(asio::buffer(text), asio::use_awaitable);
            // Texts queued during the writes found no wait to cancel, so the queue is looked at
            // again before sleeping. When now is empty the coroutine runs on to the wait without
            // suspending, and a cancel posted in between runs only after the wait has begun. No
            // text is left lying.
            if (!now.empty()) continue;
            // The timer never runs out by itself; it serves as a signal that socket_send gives by
            // cancelling it.
            kick->expires_at(asio::steady_timer::time_point::max());
            boost::system::error_code ignored;
            // The cancel arrives as an error, which would end the writer if it were thrown.
            co_await kick->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
        }
    }

    template <class Stream>
    asio::awaitable<void> talk(websocket::stream<Stream>& ws) {
        // The connect deadline is still set on the TCP stream and would cut a working connection
        // when it passed; the WebSocket's own timeouts take its place.
        beast::get_lowest_layer(ws).expires_never();
        ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        // 1 << 20 is 1048576 bytes; a longer message makes the read fail, which ends the
        // connection.
        ws.read_message_max(1 << 20);
        co_await ws.async_handshake(to.host_field(), to.target, asio::use_awaitable);
        // Told only after the handshake. Texts sent earlier have been accepted and wait in
        // outgoing until write_all starts.
        tell(NETWORK_OPEN, "");
        // The reader ends with the connection, and the writer with it: each
        // is cancelled when the other ends, and both are over before the
        // stream goes.
        auto executor = co_await asio::this_coro::executor;
        auto [order, read_failure, write_failure] =
            co_await asio::experimental::make_parallel_group(asio::co_spawn(executor, read_all(ws), asio::deferred),
                                                             asio::co_spawn(executor, write_all(ws), asio::deferred))
                .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
        (void)order;
        const std::exception_ptr failure = read_failure ? read_failure : write_failure;
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const boost::system::system_error& e) {
            // Only an end by a close frame gives error::closed, and the frame may carry the
            // server's reason. Other failures go on to run, which tells a bad certificate from the
            // rest.
            if (e.code() == websocket::error::closed) {
                const std::string why(ws.reason().reason.c_str());
                tell(NETWORK_CLOSED, why.empty() ? "the server closed the connection" : why);
                co_return;
            }
            throw;
        }
    }

    // The whole life of the connection, on the socket's thread. Whatever stops it, an exception
    // from any step included, is turned into one closing event here, since the detached spawn
    // would pass it to nobody.
    asio::awaitable<void> run() {
        try {
            auto executor = co_await asio::this_coro::executor;
            tcp::resolver resolver(executor);
            const auto found = co_await resolver.async_resolve(to.host, to.port, asio::use_awaitable);
            // The two stream types differ, so each branch makes its own and hands it to the talk
            // template.
            if (to.tls) {
                websocket::stream<ssl::stream<beast::tcp_stream>> ws(executor, *tls);
                co_await connect_tls(ws.next_layer(), found, to.host);
                co_await talk(ws);
            } else {
                websocket::stream<beast::tcp_stream> ws(executor);
                beast::get_lowest_layer(ws).expires_after(CONNECT_TIME);
                co_await beast::get_lowest_layer(ws).async_connect(found, asio::use_awaitable);
                co_await talk(ws);
            }
            // Dropped by tell when talk has already reported the server's close.
            tell(NETWORK_CLOSED, "the connection ended");
        } catch (const std::exception& e) {
            if (untrusted(e))
                tell(NETWORK_UNTRUSTED, "the server's certificate is not trusted: " + failure_text(e));
            else
                tell(NETWORK_CLOSED, failure_text(e));
        }
    }
};

namespace {

network_socket* socket_open(const char* url, network_wake wake, void* wake_data, char* error, size_t error_size) {
    address to;
    std::string why;
    if (!read_address(url, "ws", "wss", to, why)) {
        copy_error(why, error, error_size);
        return nullptr;
    }
    try {
        auto s = std::make_unique<network_socket>();
        s->to = to;
        s->wake = wake;
        s->wake_data = wake_data;
        // Has to be there before the coroutine runs, as run dereferences it for a TLS address.
        if (to.tls) s->tls = client_context();
        s->kick.emplace(s->io);
        // Spawned before the thread starts: io_context::run returns at once when it has no work,
        // and the thread would end with nothing done.
        asio::co_spawn(s->io, s->run(), asio::detached);
        s->thread = std::thread([io = &s->io] { io->run(); });
        // Up to here the unique_ptr frees everything if a step throws; from here the caller owns
        // the socket until socket_close.
        return s.release();
    } catch (const std::exception& e) {
        copy_error(failure_text(e), error, error_size);
        return nullptr;
    }
}

// A return of 0 means queued, not sent. The text is copied, so the caller's buffer may go at once.
int socket_send(network_socket* s, const char* text, size_t size) {
    {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->ended) return -1;
        s->outgoing.emplace_back(text, size);
    }
    // An asio timer must not be used from two threads at once, so the cancel is posted to the
    // thread that waits on it.
    asio::post(s->io, [s] { s->kick->cancel(); });
    return 0;
}

network_event socket_next(network_socket* s, const char** text, size_t* size) {
    std::lock_guard<std::mutex> hold(s->lock);
    // text and size are left untouched when nothing waits.
    if (s->events.empty()) return NETWORK_NOTHING;
    const network_event event = s->events.front().first;
    // Moved out of the queue before the pop, so the pointers handed back outlive the queue entry;
    // the next event given overwrites them.
    s->given = std::move(s->events.front().second);
    s->events.pop_front();
    *text = s->given.data();
    *size = s->given.size();
    return event;
}

// Events not yet fetched and texts not yet sent are lost. Not to be called from the wake callback,
// which runs on the very thread that is joined here.
void socket_close(network_socket* s) {
    if (s == nullptr) return;
    s->io.stop();
    // The thread works inside the io_context until run returns, so deleting before the join would
    // pull it away underneath.
    if (s->thread.joinable()) s->thread.join();
    delete s;
}

template <class Stream>
asio::awaitable<void> exchange(Stream& stream, http::request<http::string_body>& request,
                               http::response<http::string_body>& response) {
    co_await http::async_write(stream, request, asio::use_awaitable);
    beast::flat_buffer buffer;
    // Read through a parser, as the body limit is set there and not on a response.
    http::response_parser<http::string_body> parser;
    parser.body_limit(MOST_BODY);
    co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
    response = parser.release();
}

asio::awaitable<void> request_at(const address& to, http::request<http::string_body>& request,
                                 http::response<http::string_body>& response) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    const auto found = co_await resolver.async_resolve(to.host, to.port, asio::use_awaitable);
    if (to.tls) {
        // Declared before the stream, so that it is destroyed after it.
        auto context = client_context();
        ssl::stream<beast::tcp_stream> stream(executor, *context);
        co_await connect_tls(stream, found, to.host);
        // Gives the exchange a deadline of its own after connect and handshake. The plain branch
        // sets one only once, for connect and exchange together.
        beast::get_lowest_layer(stream).expires_after(CONNECT_TIME);
        co_await exchange(stream, request, response);
        boost::system::error_code ignored;
        // The answer is already complete, and servers often drop the connection without a TLS
        // goodbye, so an error here must not spoil it.
        co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ignored));
    } else {
        beast::tcp_stream stream(executor);
        stream.expires_after(CONNECT_TIME);
        co_await stream.async_connect(found, asio::use_awaitable);
        co_await exchange(stream, request, response);
    }
}

// Any answer from the server counts as success: a 404 returns 0 with 404 in the reply's status. -1
// means that the address, the connection or the reading failed.
int http_call(const char* method, const char* url, const char* content_type, const char* body, size_t body_size,
              network_reply* reply, char* error, size_t error_size) {
    *reply = network_reply{0, nullptr, 0};
    address to;
    std::string why;
    if (!read_address(url, "http", "https", to, why)) {
        copy_error(why, error, error_size);
        return -1;
    }
    try {
        // 11 is Beast's way of writing HTTP/1.1.
        http::request<http::string_body> request{http::string_to_verb(method), to.target, 11};
        request.set(http::field::host, to.host_field());
        request.set(http::field::user_agent, "kavotia");
        // The content type decides whether a body is sent; with a null one, body and body_size are
        // ignored.
        if (content_type != nullptr) {
            request.set(http::field::content_type, content_type);
            request.body().assign(body, body_size);
        }
        // Works out the length header from the body, so it comes after the body is set.
        request.prepare_payload();
        http::response<http::string_body> response;
        asio::io_context io;
        std::exception_ptr failed;
        // The coroutine's exception ends up in this handler, not in io.run(). It is kept and
        // thrown again after the run so that the catch below sees it. The references passed in
        // stay good because run returns only once the work is done.
        asio::co_spawn(io, request_at(to, request, response), [&](std::exception_ptr e) { failed = e; });
        io.run();
        if (failed) std::rethrow_exception(failed);
        reply->status = static_cast<int>(response.result_int());
        reply->body_size = response.body().size();
        // The extra byte keeps an empty body from asking malloc for 0 bytes, which may give null
        // and would look like a lack of memory.
        reply->body = static_cast<char*>(std::malloc(reply->body_size + 1));
        if (reply->body == nullptr) throw std::bad_alloc();
        std::memcpy(reply->body, response.body().data(), reply->body_size);
        return 0;
    } catch (const std::exception& e) {
        copy_error((untrusted(e) ? "the server's certificate is not trusted: " : "") + failure_text(e), error,
                   error_size);
        return -1;
    }
}

void reply_free(network_reply* reply) {
    // Matches the malloc in http_call. The reply is cleared afterwards, so freeing it again, or
    // freeing one that never got a body, passes null to free, which does nothing.
    std::free(reply->body);
    *reply = network_reply{0, nullptr, 0};
}

}  // namespace

// C linkage and default visibility let the program find the entry by its plain name with dlsym.
extern "C" __attribute__((visibility("default"))) int kavotia_network_module(network_module* table) {
    network_module mine{};
    mine.size = sizeof mine;
    mine.version = KAVOTIA_NETWORK_MODULE_VERSION;
    mine.socket_open = socket_open;
    mine.socket_send = socket_send;
    mine.socket_next = socket_next;
    mine.socket_close = socket_close;
    mine.http = http_call;
    mine.reply_free = reply_free;
    // All or nothing: a table with less room than this one is left unwritten, so on success every
    // call in it is set.
    if (table == nullptr || table->size < sizeof mine) return -1;
    std::memcpy(table, &mine, sizeof mine);
    return 0;
}
