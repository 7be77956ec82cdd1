// The host of --hold: a message pause of the game, each one that `holds`
// says is to be held, lasts until the player presses a key after it began. That key is the host's own and
// never reaches the game; the keys typed before it stay the game's. The
// game sees only time passing, so its recording is the same as without.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "host/host.h"

namespace app {

class hold_host final : public host::Host {
public:
    // Without holds, every pause is held.
    explicit hold_host(std::unique_ptr<host::Host> real, std::function<bool()> holds = nullptr)
        : real_(std::move(real)), holds_(std::move(holds)) {}

    void present(const uint8_t* image, const host::cursor_state& cursor) override { real_->present(image, cursor); }
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override { return real_->now(); }
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override { real_->beep(); }
    void keep_last_screen(const uint8_t* image) override { real_->keep_last_screen(image); }
    void message_pause() override;
    void farewell(const char* text) override { real_->farewell(text); }
    void show_note(const char* text) override { real_->show_note(text); }
    void wake() override { real_->wake(); }
    void show_notice(const char* text) override { real_->show_notice(text); }

private:
    std::unique_ptr<host::Host> real_;
    std::function<bool()> holds_;  // whether the pause beginning is held
    std::deque<uint16_t> kept_;  // the game's keys, taken from the real host during a pause
};

}  // namespace app
