// Catching up with a recording at full speed, then the person's host.
#include "app/catch_up_host.h"

namespace app {

catch_up_host::catch_up_host(std::unique_ptr<host::Host> real) : real_(std::move(real)), ticks_(real_->now()) {}

void catch_up_host::present(const uint8_t* image, const host::cursor_state& cursor) {
    if (!catching_up_) real_->present(image, cursor);
}

void catch_up_host::take_keys(std::deque<uint16_t>& queue) {
    if (!catching_up_) real_->take_keys(queue);
}

void catch_up_host::catch_up_again() {
    if (catching_up_) return;
    catching_up_ = true;
    ticks_ = real_->now();
}

uint32_t catch_up_host::now() { return catching_up_ ? ticks_ : real_->now(); }

void catch_up_host::sleep(uint32_t until, bool wake_on_key) {
    // Waiting for a key while catching up: the recording held fewer keys
    // than were counted, and the person carries on from here.
    if (catching_up_ && until == host::FOREVER) caught_up();
    if (!catching_up_) {
        real_->sleep(until, wake_on_key);
        return;
    }
    if (static_cast<int32_t>(until - ticks_) > 0) ticks_ = until;
}

void catch_up_host::beep() {
    if (!catching_up_) real_->beep();
}

void catch_up_host::message_pause() {
    if (!catching_up_) real_->message_pause();
}

void catch_up_host::keep_last_screen(const uint8_t* image) { real_->keep_last_screen(image); }

}  // namespace app
