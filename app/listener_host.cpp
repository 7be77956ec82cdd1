// The listener's keys, taken before the game sees them.
#include "app/listener_host.h"

#include <cstring>

#include "app/help_pages.h"

namespace app {

void listener_host::present(const uint8_t* image, const host::cursor_state& cursor) {
    std::memcpy(image_.data(), image, IMAGE_BYTES);
    cursor_ = cursor;
    have_image_ = true;
    real_->present(image, cursor);
}

void listener_host::take_real_keys() {
    std::deque<uint16_t> fresh;
    real_->take_keys(fresh);
    handle(fresh);
}

void listener_host::handle(std::deque<uint16_t>& keys) {
    while (!keys.empty()) {
        const uint16_t key = keys.front();
        keys.pop_front();
        if (key == KEY_HELP)
            show_help(keys);
        else if (key == KEY_SAY_AGAIN)
            answer(listener_ask::last_message);
        else if (key == KEY_SAY_SCREEN)
            answer(listener_ask::whole_screen);
        else if (key == KEY_SAY_STATUS)
            answer(listener_ask::status);
        else
            kept_.push_back(key);
    }
}

void listener_host::take_keys(std::deque<uint16_t>& queue) {
    take_real_keys();
    if (!kept_.empty() && note_shown_) {
        // The game's next key: the answer shown has been read.
        real_->show_note("");
        note_shown_ = false;
    }
    queue.insert(queue.end(), kept_.begin(), kept_.end());
    kept_.clear();
}

void listener_host::sleep(uint32_t until, bool wake_on_key) {
    if (wake_on_key && !kept_.empty()) return;
    // Woken by every key, to answer the listener's at once, even in a
    // pause that no key ends; the game's wait for ticks goes on after it.
    real_->sleep(until == host::FOREVER ? host::FOREVER : until + stopped_, true);
    take_real_keys();
}

void listener_host::answer(listener_ask ask) {
    if (calls_.answer == nullptr) return;
    const std::vector<std::string> lines = calls_.answer(ask);
    if (calls_.say != nullptr && calls_.say(lines)) return;
    // Nobody hears the game: the host shows the answer where it says that
    // a key goes on.
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ", ") + line;
    real_->show_note(text.c_str());
    note_shown_ = true;
}

uint16_t listener_host::next_key(std::deque<uint16_t>& keys) {
    while (keys.empty()) {
        real_->sleep(host::FOREVER, true);
        real_->take_keys(keys);
    }
    const uint16_t key = keys.front();
    keys.pop_front();
    return key;
}

void listener_host::show_help(std::deque<uint16_t>& keys) {
    if (calls_.help == help_shown::none || calls_.help_text == nullptr) return;
    std::string error;
    const std::string text = calls_.help_text(error);
    const uint32_t began = real_->now();
    if (calls_.help == help_shown::said) {
        std::vector<std::string> lines =
            text.empty() ? std::vector<std::string>{"How to play cannot be shown: " + error} : help_lines(text);
        lines.emplace_back("Esc goes back to the game.");
        if (calls_.say != nullptr) calls_.say(lines);
        while (key_char(next_key(keys)) != CH_ESC) {}
        stopped_ += real_->now() - began;
        // Where the game was: its whole screen again.
        if (calls_.answer != nullptr && calls_.say != nullptr) calls_.say(calls_.answer(listener_ask::whole_screen));
        return;
    }
    const std::vector<std::string> lines =
        text.empty() ? std::vector<std::string>{"How to play cannot be shown:", error} : help_lines(text);
    std::array<uint8_t, IMAGE_BYTES> page{};
    int first = 0;
    for (uint16_t key = 0; key_char(key) != CH_ESC; key = next_key(keys)) {
        first = help_scrolled(first, key, static_cast<int>(lines.size()));
        draw_help_page(lines, first, page.data());
        real_->present(page.data(), host::cursor_state{});
    }
    stopped_ += real_->now() - began;
    if (have_image_) real_->present(image_.data(), cursor_);
}

}  // namespace app
