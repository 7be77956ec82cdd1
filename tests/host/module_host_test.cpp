// The seam between the program and a host module, over modules built for
// the test beside it: the calls and their statuses, a table that ends
// before the optional calls, a module of another version, and one that is
// not there.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "host/module_host.h"

namespace {

host_module_options options_of(int width) {
    host_module_options options{};
    options.size = sizeof options;
    options.width = width;
    return options;
}

}  // namespace

TEST(ModuleHost, CallsCrossTheSeamAndAnEndComesBackAsRunEnd) {
    std::string error;
    std::unique_ptr<host::Host> h = host::open_module_host("kavotia-seam-test.so", options_of(0), error);
    ASSERT_NE(h, nullptr) << error;
    // All the keys, in order, though more than one call's room.
    std::deque<uint16_t> keys;
    h->take_keys(keys);
    ASSERT_EQ(keys.size(), 100u);
    for (uint16_t i = 0; i < 100; ++i) EXPECT_EQ(keys[i], i);
    h->take_keys(keys);
    EXPECT_EQ(keys.size(), 100u);
    h->beep();
    h->beep();
    h->keep_last_screen(nullptr);
    EXPECT_EQ(h->now(), 2001u);
    h->sleep(5, false);
    try {
        h->sleep(host::FOREVER, true);
        ADD_FAILURE() << "the run did not end";
    } catch (const host::run_end& end) {
        EXPECT_EQ(end.status, 7);
    }
}

TEST(ModuleHost, WhyAModuleCannotOpenItsHostIsSaid) {
    std::string error;
    EXPECT_EQ(host::open_module_host("kavotia-seam-test.so", options_of(13), error), nullptr);
    EXPECT_EQ(error, "a width of 13 is refused");
}

TEST(ModuleHost, ATableWithoutTheOptionalCallsIsDoneWithout) {
    std::string error;
    std::unique_ptr<host::Host> h = host::open_module_host("kavotia-seam-test-old.so", options_of(0), error);
    ASSERT_NE(h, nullptr) << error;
    h->beep();
    h->keep_last_screen(nullptr);
    h->message_pause();
    EXPECT_EQ(h->now(), 0u);
}

TEST(ModuleHost, AModuleOfAnotherVersionOrNoneIsRefused) {
    std::string error;
    EXPECT_EQ(host::open_module_host("kavotia-seam-test-other.so", options_of(0), error), nullptr);
    EXPECT_NE(error.find("cannot load kavotia-seam-test-other.so: not a module of this kavotia"), std::string::npos)
        << error;
    error.clear();
    EXPECT_EQ(host::open_module_host("kavotia-seam-test-none.so", options_of(0), error), nullptr);
    EXPECT_EQ(error, "cannot find kavotia-seam-test-none.so beside the program or in ../lib/kavotia");
}
