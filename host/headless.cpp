// The headless host: nothing to show, no keyboard, a clock that jumps.
#include "host/headless.h"

#include <cstdio>

namespace host {

namespace {

class headless_host final : public Host {
public:
    void present(const uint8_t*, const cursor_state&) override {}
    void take_keys(std::deque<uint16_t>&) override {}
    uint32_t now() override { return ticks_; }
    void sleep(uint32_t until, bool) override {
        if (until == FOREVER) {
            // Only the type-ahead can bring keys here, and it is used up.
            std::fputs("kavotia: no more keys\n", stderr);
            throw run_end{NO_MORE_KEYS};
        }
        if (static_cast<int32_t>(until - ticks_) > 0) ticks_ = until;
    }

private:
    uint32_t ticks_ = 0;
};

}  // namespace

std::unique_ptr<Host> open_headless_host() { return std::make_unique<headless_host>(); }

}  // namespace host
