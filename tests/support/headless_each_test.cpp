// Every in-process test starts with a headless host under the toolkit, as
// a freshly started run has one: the game's code can wait and read keys
// (from kbd_push) without a run around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/headless.h"
#include "support/game_run.h"
#include "toolkit/seam.h"

namespace {

class headless_each_test : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        host_ = host::open_headless_host();
        toolkit_reset();
        toolkit_install(host_.get(), ToolkitHooks{nullptr, nullptr, nullptr});
    }
    void OnTestEnd(const testing::TestInfo&) override {
        toolkit_install(nullptr, ToolkitHooks{nullptr, nullptr, nullptr});
        host_.reset();
    }

    std::unique_ptr<host::Host> host_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The games these tests start in a window or a terminal save themselves
    // in a folder of this test program, never in the user's own.
    setenv("XDG_STATE_HOME", temp_dir().c_str(), 1);
    testing::UnitTest::GetInstance()->listeners().Append(new headless_each_test);
    return RUN_ALL_TESTS();
}
