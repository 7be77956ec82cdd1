// The host of a person who listens: a few keys that never reach the game
// and are never recorded, answered by the run (app/run.cpp) from what the
// game has said and from its state. F2 says the last message again, F4 the
// whole screen, F8 the person's status; F1 shows how to play over the game,
// with the clock stopped, until Esc gives the game back as it was. The
// game, which sees none of these keys and no time pass under the help, is
// played the same, key for key and tick for tick.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/image.h"
#include "pc/keys.h"

namespace app {

// The listener's keys: function keys the game acts on nowhere, that the
// terminal, the window and the browsers all hand to the game.
constexpr uint16_t KEY_HELP = key_value(SCAN_F1, 0);            // F1
constexpr uint16_t KEY_SAY_AGAIN = key_value(SCAN_F1 + 1, 0);   // F2
constexpr uint16_t KEY_SAY_SCREEN = key_value(SCAN_F1 + 3, 0);  // F4
constexpr uint16_t KEY_SAY_STATUS = key_value(SCAN_F1 + 7, 0);  // F8

// What a listener's key asks for.
enum class listener_ask { last_message, whole_screen, status };

// How the help is shown: drawn over the picture (the window, the terminal),
// said as lines (the text display), or not at all (the page has its own).
enum class help_shown { drawn, said, none };

struct listener_calls {
    // The lines that answer a key.
    std::vector<std::string> (*answer)(listener_ask ask) = nullptr;
    // Says lines to whoever hears the game (the text display, speech, the
    // page); false when nobody does, and the host shows them instead.
    bool (*say)(const std::vector<std::string>& lines) = nullptr;
    // The help's text (docs/how-to-play.md), read when F1 asks for it;
    // empty with the reason in error when it cannot be had.
    std::string (*help_text)(std::string& error) = nullptr;
    help_shown help = help_shown::none;
};

class listener_host final : public host::Host {
public:
    listener_host(std::unique_ptr<host::Host> real, const listener_calls& calls)
        : real_(std::move(real)), calls_(calls) {}

    void present(const uint8_t* image, const host::cursor_state& cursor) override;
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override { return real_->now() - stopped_; }
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override { real_->beep(); }
    void message_pause() override { real_->message_pause(); }
    void show_hold_sign(bool shown) override { real_->show_hold_sign(shown); }
    void keep_last_screen(const uint8_t* image) override { real_->keep_last_screen(image); }
    void farewell(const char* text) override { real_->farewell(text); }
    void show_note(const char* text) override { real_->show_note(text); }
    // A game joined online: the network wakes the display, and says its
    // lines on it.
    void wake() override { real_->wake(); }
    void show_notice(const char* text) override { real_->show_notice(text); }

private:
    // The real host's keys: the listener's answered, the game's kept.
    void take_real_keys();
    void handle(std::deque<uint16_t>& keys);
    void answer(listener_ask ask);
    // The help until Esc; the keys that came after it go on to the game.
    void show_help(std::deque<uint16_t>& keys);
    // The next of these keys, or of the real host's, waiting for one.
    uint16_t next_key(std::deque<uint16_t>& keys);

    std::unique_ptr<host::Host> real_;
    listener_calls calls_;
    std::deque<uint16_t> kept_;                 // the game's keys, taken while looking for the listener's
    uint32_t stopped_ = 0;                      // the ticks the help was shown, which the game never sees
    bool note_shown_ = false;                   // an answer shown by the host, until the game's next key
    std::array<uint8_t, IMAGE_BYTES> image_{};  // the game's picture, given back after the help
    host::cursor_state cursor_{};
    bool have_image_ = false;
};

}  // namespace app
