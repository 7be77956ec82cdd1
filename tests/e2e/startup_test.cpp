// What the program loads as it starts: a headless run takes none of the
// window's or the terminal's libraries; those come with their modules,
// loaded when chosen, and a missing module is said as such.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

TEST(Startup, AHeadlessRunLoadsNeitherSdlNorNcurses) {
    const std::string dir = data_dir();
    const game_result r = run_program({"/bin/sh", "-c",
                                       std::string("LD_DEBUG=files exec ") + KAVOTIA_BIN +
                                           " --display=none --seed=5 -d3 '--keys=<Enter><Enter>abc'"},
                                      dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("libc.so"), std::string::npos) << "the loader's trace is missing";
    for (const char* library : {"libSDL2", "libncurses", "libtinfo", "libX11", "kavotia-window", "kavotia-terminal"})
        EXPECT_EQ(r.err.find(library), std::string::npos) << library << " was loaded";
}

TEST(Startup, AMissingModuleIsSaidAndTheRunEnds) {
    // The program alone in a folder: neither module beside it nor in
    // ../lib/kavotia.
    std::vector<std::string> displays;
#ifdef KAVOTIA_HAVE_WINDOW
    displays.push_back("window");
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
    displays.push_back("terminal");
#endif
    if (displays.empty()) GTEST_SKIP() << "built without the window and the terminal";
    const std::string dir = data_dir();
    fs::copy_file(KAVOTIA_BIN, dir + "/kavotia");
    for (const std::string& display : displays) {
        const game_result r = run_program({dir + "/kavotia", std::string("--display=") + display, "--seed=1"}, dir);
        EXPECT_EQ(r.status, 1) << display << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("kavotia-") + display + ".so"), std::string::npos) << r.err;
    }
}

}  // namespace
