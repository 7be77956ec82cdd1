// The terminal as plain text (--display=text): nothing is drawn and the
// cursor is never placed; the run writes what the game says as lines (the
// transcript), one after another, for a screen reader, a braille display
// or a dumb connection. The keys are read as the terminal host reads them,
// from a terminal or from any other standard input.
#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <ctime>

#include "host/stop_signals.h"
#include "host/terminal_keys.h"
#include "host/terminal_signals.h"
#include "host/terminal_wait.h"
#include "pc/clock.h"

namespace host {

namespace {

class text_terminal_host final : public Host {
public:
    explicit text_terminal_host(int wake_read) : wake_read_(wake_read) {}
    ~text_terminal_host() override {
        restore_terminal_now();
        uninstall_signal_handlers();
        if (wake_read_ >= 0) close(wake_read_);
    }

    void start() {
        // Every key at once and unechoed, as in the terminal host; Ctrl+C
        // and Ctrl+Z stay signals. Output is left as it is: the lines end
        // as the terminal ends them.
        termios modes;
        if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0) {
            game_input_modes(modes);
            tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            game_modes_ = modes;
            have_modes_ = true;
        }
        set_restore_sequence("");
        g_active = 1;
    }

    void present(const uint8_t*, const cursor_state&) override { attend(); }
    void take_keys(std::deque<uint16_t>& queue) override {
        attend();
        pump();
        queue.insert(queue.end(), keys_.begin(), keys_.end());
        keys_.clear();
    }
    uint32_t now() override { return tick_clock_now(clock_); }
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override { say("\a"); }
    void show_hold_sign(bool shown) override {
        if (shown) say("-- a key goes on --\n");
    }
    void wake() override {
        woken_ = true;
        wake_the_wait();
    }
    void show_notice(const char* text) override {
        if (*text == '\0') return;
        std::string line;
        for (const char* c = text; *c != '\0'; ++c) line += static_cast<unsigned char>(*c) < 0x20 ? ' ' : *c;
        std::fflush(stdout);
        say((line + "\n").c_str());
    }

private:
    std::atomic<bool> woken_{false};
    static void say(const char* text) {
        for (size_t done = 0, n = std::strlen(text); done < n;) {
            const ssize_t k = write(STDOUT_FILENO, text + done, n - done);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) return;
            done += static_cast<size_t>(k);
        }
    }
    // Ctrl+Z, a signal that ends the run.
    void attend();
    void pump();

    int wake_read_;
    TickClock clock_ = tick_clock_start();
    termios game_modes_{};
    bool have_modes_ = false;
    key_decoder decoder_;
    int64_t escape_since_ns_ = 0;
    std::deque<uint16_t> keys_;
    input_end input_ = input_at_start();
};

void text_terminal_host::attend() {
    char drain[64];
    while (read(wake_read_, drain, sizeof drain) > 0) {}
    g_resized = 0;
    g_continued = 0;
    if (g_suspend) {
        g_suspend = 0;
        restore_terminal_now();
        stop_until_continued();
        if (have_modes_) tcsetattr(STDIN_FILENO, TCSANOW, &game_modes_);
    }
    if (g_stop_signal != 0) throw run_end{128 + g_stop_signal};
}

void text_terminal_host::pump() { read_input(decoder_, keys_, tick_clock_ns(clock_), escape_since_ns_, input_); }

void text_terminal_host::sleep(uint32_t until, bool wake_on_key) {
    for (;;) {
        pump();
        if (wake_on_key && !keys_.empty()) return;
        if (woken_.exchange(false)) return;
        attend();
        // The keys read before the input ended are the game's already:
        // only a wait for a key with none left ends the run.
        if (until == FOREVER && keys_.empty() && input_.gone()) {
            std::string line;
            const int status = end_of_keys(input_, line);
            std::fputs(line.c_str(), stderr);
            throw run_end{status};
        }
        if (!wait_once(until, tick_clock_ns(clock_), decoder_.escape_pending(), escape_since_ns_,
                       input_.gone() ? -1 : STDIN_FILENO, wake_read_))
            return;
    }
}

}  // namespace

std::unique_ptr<Host> open_text_host(std::string& error) {
    if (g_wake_fd >= 0) {
        error = "the terminal is in use already";
        return nullptr;
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("no pipe for the waits: ") + std::strerror(errno);
        return nullptr;
    }
    install_signal_handlers(wake[1]);
    auto text = std::make_unique<text_terminal_host>(wake[0]);
    text->start();
    return text;
}

}  // namespace host
