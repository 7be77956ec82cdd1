// The page's way into the game: one run with the arguments the page gives,
// one a line, as the native program gets them on its command line, on the
// browser host; and the palettes the page offers.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/run.h"
#include "app/screen_log.h"
#include "host/browser.h"
#include "host/phosphor.h"
#include "toolkit/display.h"

namespace {

// The text grid of the screen, one line a row, for the page's live region
// and its messages panel.
EM_JS(void, page_screen_text, (const char* text), { kavotia_transcript.screen_text(UTF8ToString(text)); });

// The browser host, telling the page what the screen says at each wait
// that shows something new: the text the screen log would read there.
class page_host final : public host::Host {
public:
    explicit page_host(std::unique_ptr<host::Host> real) : real_(std::move(real)) {}

    void present(const uint8_t* image, const host::cursor_state& cursor) override { real_->present(image, cursor); }
    void take_keys(std::deque<uint16_t>& queue) override { real_->take_keys(queue); }
    uint32_t now() override { return real_->now(); }
    void sleep(uint32_t until, bool wake_on_key) override {
        tell_text();
        real_->sleep(until, wake_on_key);
    }
    void beep() override { real_->beep(); }
    void keep_last_screen(const uint8_t* image) override { real_->keep_last_screen(image); }

private:
    void tell_text() {
        if (told_ && std::memcmp(told_image_, display.image, IMAGE_BYTES) == 0) return;
        std::memcpy(told_image_, display.image, IMAGE_BYTES);
        told_ = true;
        const std::string_view text = app::next_screen_text("", display, memo_);
        page_screen_text(std::string(text).c_str());
    }

    std::unique_ptr<host::Host> real_;
    bool told_ = false;
    uint8_t told_image_[IMAGE_BYTES];
    app::screen_memo memo_;
};

std::unique_ptr<host::Host> open_browser(const app::options&, std::string&) {
    return std::make_unique<page_host>(host::open_browser_host());
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int kavotia_page_run(const char* lines) {
    std::vector<std::string> args{"kavotia"};
    const std::string text = lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) args.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    app::host_openers hosts;
    hosts.browser = open_browser;
    return kavotia_main(static_cast<int>(argv.size()), argv.data(), hosts);
}

// The colours of palette n (0 first, the default), lit then dark, as six
// bytes at out; its name as the result, or nullptr past the last one.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kavotia_page_palette(int n, uint8_t* out) {
    constexpr int count = sizeof host::PALETTE_NAMES / sizeof host::PALETTE_NAMES[0];
    if (n < 0 || n >= count) return nullptr;
    const host::phosphor p = host::phosphor_named(host::PALETTE_NAMES[n]);
    const uint8_t bytes[6] = {p.lit.r, p.lit.g, p.lit.b, p.dark.r, p.dark.g, p.dark.b};
    for (int i = 0; i < 6; ++i) out[i] = bytes[i];
    return host::PALETTE_NAMES[n];
}
