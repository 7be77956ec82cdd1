// The host of a resumed game: until the game has read the last recorded
// key, a host that shows nothing, never waits and never beeps, its clock
// jumping over every pause; from then on the host the person plays in.
// The page online catches up again whenever it has keys to play that it
// lacked (joining late, reconnecting, hidden in a background tab).
#pragma once

#include <memory>

#include "host/host.h"

namespace app {

class catch_up_host final : public host::Host {
public:
    explicit catch_up_host(std::unique_ptr<host::Host> real);

    // The recorded keys are used up: everything goes to the real host now.
    void caught_up() { catching_up_ = false; }
    // Keys to play again have come (a page online that fell behind): from
    // now nothing shows and nothing waits, the clock going on from the
    // real host's, until caught_up() again.
    void catch_up_again();
    bool catching_up() const { return catching_up_; }
    host::Host& real() { return *real_; }

    void present(const uint8_t* image, const host::cursor_state& cursor) override;
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override;
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override;
    void keep_last_screen(const uint8_t* image) override;
    void message_pause() override;
    void farewell(const char* text) override { real_->farewell(text); }
    void show_note(const char* text) override { real_->show_note(text); }
    void wake() override { real_->wake(); }
    void show_notice(const char* text) override { real_->show_notice(text); }

private:
    std::unique_ptr<host::Host> real_;
    bool catching_up_ = true;
    uint32_t ticks_;  // the clock while catching up
};

}  // namespace app
