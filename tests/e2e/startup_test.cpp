// What the program loads as it starts: a headless run takes none of the
// window's or the terminal's libraries; those come with their modules,
// loaded when chosen, and a missing module is said as such. The game makes
// its PNGs itself: neither libpng nor zlib is loaded, even for a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

TEST(Startup, AHeadlessRunLoadsOnlyWhatItUses) {
    struct loading_case {
        const char* options;
        bool makes_png;
    };
    for (const loading_case& c : {loading_case{"", false}, loading_case{" --screenshot=shot.png", true}}) {
        const std::string dir = data_dir();
        const game_result r = run_program({"/bin/sh", "-c",
                                           std::string("LD_DEBUG=files exec ") + KAVOTIA_BIN +
                                               " --display=none --seed=5 -d3 '--keys=<Enter><Enter>abc'" + c.options},
                                          dir);
        SCOPED_TRACE(std::string("options:") + c.options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("libc.so"), std::string::npos) << "the loader's trace is missing";
        for (const char* library :
             {"libSDL2", "libncurses", "libtinfo", "libX11", "kavotia-window", "kavotia-terminal"})
            EXPECT_EQ(r.err.find(library), std::string::npos) << library << " was loaded";
        for (const char* library : {"libpng", "libz."}) EXPECT_EQ(r.err.find(library), std::string::npos) << library;
        if (c.makes_png) {
            EXPECT_EQ(read_file(dir + "/shot.png").substr(1, 3), "PNG");
        }
    }
}

TEST(Startup, ALibpngThatCannotBeLoadedTakesNothingFromTheScreenshot) {
    // An empty file found first in place of libpng: the screenshot is made
    // all the same.
    const std::string dir = data_dir();
    fs::create_directory(dir + "/lib");
    write_file(dir + "/lib/libpng16.so.16", "");
    const game_result r = run_program({"/bin/sh", "-c",
                                       std::string("LD_LIBRARY_PATH=lib exec ") + KAVOTIA_BIN +
                                           " --display=none --seed=5 -d3 '--keys=<Enter><Enter>abc'"
                                           " --screenshot=shot.png --report=report.json"},
                                      dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_png_grey(dir + "/shot.png").width, 640) << r.err;
    EXPECT_NE(read_file(dir + "/report.json").find("\"winner\""), std::string::npos);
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
