// A TCP stream under a WebSocket that can gather what is written to it: while
// gathering, each write is kept (and said done at once), and all of them go
// to the socket in one write when the gathering ends. The messages a page
// is sent for one key (its keys, then whose turn it is) reach it in one
// write, one TCP segment, not one after the other. Out of a gathering,
// a write goes to the socket as it comes, after what was gathered before.
// Included by net.cpp alone (Beast compiles slowly).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

namespace server {

class gathered_stream {
public:
    using next_layer_type = boost::beast::tcp_stream;
    using executor_type = next_layer_type::executor_type;

    explicit gathered_stream(boost::asio::ip::tcp::socket socket)
        : next_(std::move(socket)), kept_(std::make_shared<kept>()) {}
    // A write on its way when the stream goes finds its bytes still there,
    // and touches nothing else.
    ~gathered_stream() { kept_->alive = false; }
    gathered_stream(gathered_stream&&) = delete;

    next_layer_type& next_layer() { return next_; }
    const next_layer_type& next_layer() const { return next_; }
    executor_type get_executor() { return next_.get_executor(); }

    // Every write from here until flush is kept, and said done at once.
    void gather() { kept_->gathering = true; }
    // What was kept goes to the socket, in one write.
    void flush() {
        kept_->gathering = false;
        if (!kept_->writing && !kept_->held.empty()) write_held();
    }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return next_.async_read_some(buffers, std::forward<Token>(token));
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
            [this](auto handler, const Buffers& b) {
                kept& k = *kept_;
                if (!k.gathering && !k.writing && k.held.empty()) {
                    next_.async_write_some(b, std::move(handler));
                    return;
                }
                const size_t n = boost::asio::buffer_size(b);
                if (k.failed) {
                    boost::asio::post(get_executor(),
                                      boost::beast::bind_front_handler(std::move(handler), k.failed, 0));
                    return;
                }
                // Kept, after what was kept before it.
                const size_t at = k.held.size();
                k.held.resize(at + n);
                boost::asio::buffer_copy(boost::asio::buffer(k.held.data() + at, n), b);
                if (k.gathering) {
                    boost::asio::post(get_executor(), boost::beast::bind_front_handler(std::move(handler),
                                                                                       boost::beast::error_code{}, n));
                    return;
                }
                // Behind a gathering's write: done when the write that
                // carries it is, so that a page that does not read holds
                // up its writer as before.
                k.held_done.push_back(std::make_unique<done_of<decltype(handler)>>(std::move(handler), n));
                if (!k.writing) write_held();
            },
            token, buffers);
    }

    // Once what was kept is written (the closing handshake's last frame
    // among it), the next thing to do: the connection's teardown.
    template <class Handler>
    void when_written(Handler&& then) {
        kept& k = *kept_;
        if (!k.writing && k.held.empty()) return std::forward<Handler>(then)();
        k.held_done.push_back(std::make_unique<then_of<std::decay_t<Handler>>>(std::forward<Handler>(then)));
        if (!k.gathering && !k.writing) write_held();
    }

private:
    // What to do once a write is on the socket, whatever its type.
    struct done {
        virtual ~done() = default;
        virtual void go(boost::beast::error_code ec) = 0;
    };
    template <class H>
    struct done_of final : done {
        done_of(H h, size_t n) : h_(std::move(h)), n_(n) {}
        void go(boost::beast::error_code ec) override { std::move(h_)(ec, ec ? 0 : n_); }
        H h_;
        size_t n_;
    };
    template <class F>
    struct then_of final : done {
        explicit then_of(F f) : f_(std::move(f)) {}
        void go(boost::beast::error_code) override { std::move(f_)(); }
        F f_;
    };
    struct kept {
        bool alive = true;
        bool gathering = false;
        bool writing = false;
        std::string held;    // kept, not yet on its way
        std::string on_way;  // on its way to the socket
        std::vector<std::unique_ptr<done>> held_done, on_way_done;
        boost::beast::error_code failed;
    };

    void write_held() {
        kept& k = *kept_;
        k.writing = true;
        k.on_way.swap(k.held);
        k.held.clear();
        k.on_way_done.swap(k.held_done);
        k.held_done.clear();
        boost::asio::async_write(next_, boost::asio::buffer(k.on_way),
                                 [this, hold = kept_](boost::beast::error_code ec, size_t) {
                                     kept& k = *hold;
                                     k.writing = false;
                                     k.on_way.clear();
                                     std::vector<std::unique_ptr<done>> then;
                                     then.swap(k.on_way_done);
                                     if (ec) {
                                         k.failed = ec;
                                         k.held.clear();
                                         for (std::unique_ptr<done>& d : k.held_done) then.push_back(std::move(d));
                                         k.held_done.clear();
                                     }
                                     if (k.alive && !k.held.empty() && !k.gathering) write_held();
                                     for (const std::unique_ptr<done>& d : then) d->go(ec);
                                 });
    }

    next_layer_type next_;
    std::shared_ptr<kept> kept_;
};

// The WebSocket's teardown: the TCP stream's, once what was kept is written.
template <class Handler>
void async_teardown(boost::beast::role_type role, gathered_stream& stream, Handler&& handler) {
    stream.when_written([role, &stream, h = std::forward<Handler>(handler)]() mutable {
        boost::beast::websocket::async_teardown(role, stream.next_layer().socket(), std::move(h));
    });
}

inline void teardown(boost::beast::role_type role, gathered_stream& stream, boost::beast::error_code& ec) {
    boost::beast::websocket::teardown(role, stream.next_layer().socket(), ec);
}

}  // namespace server
