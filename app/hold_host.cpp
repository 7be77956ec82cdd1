// Message pauses held until a key.
#include "app/hold_host.h"

namespace app {

void hold_host::take_keys(std::deque<uint16_t>& queue) {
    queue.insert(queue.end(), kept_.begin(), kept_.end());
    kept_.clear();
    real_->take_keys(queue);
}

void hold_host::sleep(uint32_t until, bool wake_on_key) {
    if (wake_on_key && !kept_.empty()) return;
    real_->sleep(until, wake_on_key);
}

void hold_host::message_pause() {
    if (holds_ && !holds_()) {
        real_->message_pause();
        return;
    }
    // What was typed before the pause began is the game's.
    real_->take_keys(kept_);
    real_->show_hold_sign(true);
    std::deque<uint16_t> fresh;
    while (fresh.empty()) {
        real_->sleep(host::FOREVER, true);
        real_->take_keys(fresh);
    }
    // The first key after it goes on; any that came with it are the game's.
    fresh.pop_front();
    kept_.insert(kept_.end(), fresh.begin(), fresh.end());
    real_->show_hold_sign(false);
}

}  // namespace app
