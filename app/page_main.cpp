// The page's way into the game: one run with the arguments the page gives,
// one a line, as the native program gets them on its command line, on the
// browser host; and the palettes the page offers.
#include <emscripten.h>

#include <string>
#include <vector>

#include "app/run.h"
#include "host/browser.h"
#include "host/phosphor.h"

namespace {

std::unique_ptr<host::Host> open_browser(const app::options&, std::string&) {
    return host::open_browser_host();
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
