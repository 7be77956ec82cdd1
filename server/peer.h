// One page's connection, as a game's room sees it: something that can be
// sent a message and closed. The network's sessions are peers, and so are
// the tests' fake pages.
#pragma once

#include <memory>
#include <string>

namespace server {

class room;

class peer {
public:
    peer() = default;
    // A page that goes leaves its room.
    virtual ~peer();
    peer(const peer&) = delete;
    peer& operator=(const peer&) = delete;

    // Queues a text message to the page.
    virtual void send(std::shared_ptr<const std::string> text) = 0;
    // Sends {"t":"bye"} with the reason, then closes.
    virtual void close_with(const std::string& why, const std::string& text) = 0;
    virtual const std::string& address() const = 0;

    // What its room keeps of it.
    bool greeted = false;
    room* playing = nullptr;
    enum class role_kind { none, admin, seat, watch } role = role_kind::none;
    int seat = -1;
};

}  // namespace server
