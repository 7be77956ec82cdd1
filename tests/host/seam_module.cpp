// A host module for the seam's tests, built three ways: whole, as an older
// module whose table ends before the optional calls (SEAM_OLD), and as one
// of another version (SEAM_OTHER_VERSION). Its host counts what it is
// asked, and tells it through its clock: now() is 1000 a bell and 1 a kept
// last screen.
#include "host/module_entry.h"

namespace {

class counting_host final : public host::Host {
public:
    void present(const uint8_t*, const host::cursor_state&) override {}
    void take_keys(std::deque<uint16_t>& queue) override {
        // A hundred keys at once, the first time: more than one call's room.
        for (uint16_t key = 0; given_ == 0 && key < 100; ++key) queue.push_back(key);
        given_ = 1;
    }
    uint32_t now() override { return bells_ * 1000 + kept_; }
    void sleep(uint32_t until, bool) override {
        if (until == host::FOREVER) throw host::run_end{7};
    }
    void beep() override { ++bells_; }
    void keep_last_screen(const uint8_t*) override { ++kept_; }

private:
    int given_ = 0;
    uint32_t bells_ = 0, kept_ = 0;
};

std::unique_ptr<host::Host> open_counting(const host_module_options& options, std::string& error) {
    if (host::given(options, &host_module_options::width) && options.width == 13) {
        error = "a width of 13 is refused";
        return nullptr;
    }
    return std::make_unique<counting_host>();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int kavotia_host_module(host_module* table) {
#ifdef SEAM_OLD
    // As an older module fills it: the table ends before the optional calls.
    table->size = offsetof(host_module, beep);
    return host::fill_module_table<open_counting>(table);
#else
    const int filled = host::fill_module_table<open_counting>(table);
#ifdef SEAM_OTHER_VERSION
    table->version = KAVOTIA_HOST_MODULE_VERSION + 1;
#endif
    return filled;
#endif
}
