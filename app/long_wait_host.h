// The host of a run that keeps logs (--screen-log, --frame-log): before it
// waits with no end set (for a key, or for a key after a message held by
// --hold), where a person may leave the game for hours, the run writes its
// logs out of their buffers, so that a kill or a crash then loses nothing
// the game had shown. Everything else goes to the real host as it is.
#pragma once

#include <memory>

#include "host/host.h"

namespace app {

class long_wait_host final : public host::Host {
public:
    long_wait_host(std::unique_ptr<host::Host> real, void (*before_long_wait)())
        : real_(std::move(real)), before_long_wait_(before_long_wait) {}

    void present(const uint8_t* image, const host::cursor_state& cursor) override { real_->present(image, cursor); }
    void take_keys(std::deque<uint16_t>& queue) override { real_->take_keys(queue); }
    uint32_t now() override { return real_->now(); }
    void sleep(uint32_t until, bool wake_on_key) override {
        if (until == host::FOREVER) before_long_wait_();
        real_->sleep(until, wake_on_key);
    }
    void beep() override { real_->beep(); }
    void message_pause() override { real_->message_pause(); }
    void show_hold_sign(bool shown) override { real_->show_hold_sign(shown); }
    void keep_last_screen(const uint8_t* image) override { real_->keep_last_screen(image); }
    void farewell(const char* text) override { real_->farewell(text); }
    void show_note(const char* text) override { real_->show_note(text); }
    void wake() override { real_->wake(); }
    void show_notice(const char* text) override { real_->show_notice(text); }

private:
    std::unique_ptr<host::Host> real_;
    void (*before_long_wait_)();
};

}  // namespace app
