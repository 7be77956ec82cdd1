// The host of a resumed game: until the game has read the last recorded
// key, a machine that shows nothing, never waits and never beeps, its clock
// jumping over every pause; from then on the host the person plays in.
#pragma once

#include <memory>

#include "host/host.h"

namespace app {

class catch_up_host final : public host::Host {
public:
    explicit catch_up_host(std::unique_ptr<host::Host> real);

    // The recorded keys are used up: everything goes to the real host now.
    void caught_up() { catching_up_ = false; }
    bool catching_up() const { return catching_up_; }

    void present(const uint8_t* image, const host::cursor_state& cursor) override;
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override;
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override;
    void keep_last_screen(const uint8_t* image) override;

private:
    std::unique_ptr<host::Host> real_;
    bool catching_up_ = true;
    uint32_t ticks_;  // the clock while catching up
};

}  // namespace app
