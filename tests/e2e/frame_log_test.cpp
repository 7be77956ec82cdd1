// The frame log as a run writes it: the pictures of its frames, nothing of
// a resumed game's catch-up, a file that cannot be written said and
// counted, and the usage errors of its options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

// A short campaign of three, one of whose names rings the bell.
const std::vector<std::string> BELL_RUN = {"--seed=17", "-lbell.dat", "-d1", "--keys=<Enter><Enter>ab"};

TEST(FrameLog, EachFramesPictureIsAPngNamedByItsLine) {
    const std::string dir = rosters_dir(), images = dir + "/frames";
    fs::create_directory(images);
    std::vector<std::string> args = BELL_RUN;
    args.insert(args.end(), {"--frame-log=" + dir + "/run.frames", "--frame-images=" + images});
    const game_result r = run_game_binary(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::istringstream log(read_file(dir + "/run.frames"));
    std::string line;
    std::getline(log, line);
    size_t number = 1, pictures = 0, bells = 0;
    std::string last;
    while (std::getline(log, line)) {
        last = line;
        ++number;
        char name[16];
        std::snprintf(name, sizeof name, "/%06zu.png", number);
        const std::string png = images + name;
        if (line.find(" bell") != std::string::npos) {
            ++bells;
            EXPECT_FALSE(fs::exists(png)) << "a bell has no picture: " << png;
            continue;
        }
        ++pictures;
        std::istringstream fields(line);
        std::string t, what, crc;
        fields >> t >> what;
        if (what == "wait" || what == "pace") fields >> crc;
        fields >> crc;
        EXPECT_EQ(png_picture_crc(png), crc) << "line " << number << ": " << line;
    }
    EXPECT_GT(bells, 0u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(images)) ++files;
    EXPECT_EQ(files, pictures);
    // The log's last picture is the screenshot's.
    EXPECT_EQ(png_picture_crc(images + "/" +
                              [&] {
                                  char name[16];
                                  std::snprintf(name, sizeof name, "%06zu.png", number);
                                  return std::string(name);
                              }()),
              last.substr(last.find("end ") + 4, 8));
}

// The bells rung at each of the vote's 81 steps: those between one step's
// pace and the next (for the first step, those after the last picture
// before it).
std::vector<int> bells_at_each_step(const std::string& frame_log) {
    std::vector<std::string> whats;
    std::istringstream log(frame_log);
    std::string line;
    std::getline(log, line);
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        std::string t, what;
        fields >> t >> what;
        whats.push_back(what);
    }
    std::vector<int> steps;
    int bells = 0;
    for (const std::string& what : whats) {
        if (what == "bell") {
            ++bells;
            continue;
        }
        if (what == "pace") steps.push_back(bells);
        bells = 0;
    }
    return steps;
}

// Each step of the count writes the whole chart again: a name with a bell
// rings at every one of the 81 steps, as often as the part of it written
// under its bar holds one (a name is cut before the bottom row's last
// column).
TEST(FrameLog, ABellInANameRingsAtEveryStepOfTheCount) {
    struct Case {
        const char* what;
        const char* roster;
        int each_step;  // bells at every step of the count
        int in_all;     // bell lines in the whole log, or -1
    } cases[] = {
        {"one candidate, one bell", "A\aB,50,50,10,10,5\n", 1, 86},
        {"two bells in a name, a second name without", "\a\aX,50,50,10,10,5\nY,40,40,40,40,4\n", 2, -1},
        {"eight names: the seventh's bell cut off, one of the eighth's two written",
         "N1,50,50,10,10,5\nN2,50,50,10,10,5\nN3,50,50,10,10,5\nN4,50,50,10,10,5\n"
         "N5,50,50,10,10,5\nN6,50,50,10,10,5\nGggggggggggg\aX,50,50,10,10,5\nA\abcdefghijk\a,50,50,10,10,5\n",
         1, -1},
        {"no bell at all", "Ann,50,50,10,10,5\nBob,40,40,40,40,4\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = rosters_dir();
        write_file(dir + "/rings.dat", c.roster);
        const game_result r = run_game_binary(
            {"--seed=3", "-lrings.dat", "-d1", "--keys=<Enter><Enter>ab", "--frame-log=" + dir + "/run.frames"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string frames = read_file(dir + "/run.frames");
        const std::vector<int> steps = bells_at_each_step(frames);
        ASSERT_EQ(steps.size(), 81u);
        for (size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k], c.each_step) << "step " << k;
        if (c.in_all >= 0) {
            size_t bells = 0;
            for (size_t at = frames.find(" bell\n"); at != std::string::npos; at = frames.find(" bell\n", at + 1))
                ++bells;
            EXPECT_EQ(bells, static_cast<size_t>(c.in_all));
        }
    }
}

TEST(FrameLog, ChangesNothingElseTheRunWrites) {
    const std::string with = rosters_dir(), without = rosters_dir();
    std::vector<std::string> args = BELL_RUN;
    args.push_back("--screenshot=shot.png");
    const game_result plain = run_game_binary(args, without);
    args.push_back("--frame-log=" + with + "/run.frames");
    const game_result logged = run_game_binary(args, with);
    EXPECT_EQ(logged.status, plain.status);
    EXPECT_TRUE(logged.screen_log == plain.screen_log);
    EXPECT_EQ(logged.report, plain.report);
    EXPECT_EQ(logged.err, plain.err);
    EXPECT_TRUE(read_file(with + "/shot.png") == read_file(without + "/shot.png"));
}

// The lines of a resumed game start at its first wait after the last
// recorded key was read: the same lines as the game played through has
// from there on.
TEST(FrameLog, NothingIsLoggedWhileAResumedGameCatchesUp) {
    const std::string first = "<Enter><Space><Enter><Right><Down><Enter>", then = "x<Right><Down><Enter>yz";
    const game_result through =
        run_game_binary({"--seed=3", "-w0", "-d2", "--keys=" + first + then, "--frame-log=through.frames"});
    ASSERT_EQ(through.status, 0) << through.err;
    const std::string dir = data_dir();
    const game_result stopped = run_game_binary(
        {"--seed=3", "-w0", "-d2", "--keys=" + first, "--record=" + dir + "/game.rec", "--frame-log=stopped.frames"},
        dir);
    ASSERT_EQ(stopped.status, 3) << stopped.err;
    const game_result resumed =
        run_game_binary({"--resume=" + dir + "/game.rec", "--keys=" + then, "--frame-log=resumed.frames"}, dir);
    ASSERT_EQ(resumed.status, 0) << resumed.err;

    const std::string resumed_log = read_file(dir + "/resumed.frames");
    ASSERT_EQ(resumed_log.rfind("kavotia frame log 1\n", 0), 0u) << resumed_log;
    const std::vector<std::string> all = frame_lines_without_ticks(read_file(through.dir + "/through.frames"));
    const std::vector<std::string> tail = frame_lines_without_ticks(resumed_log);
    // The game stopped at the wait for a key after the last it read: the
    // line before its end. The one before that read the last key.
    const std::vector<std::string> before = frame_lines_without_ticks(read_file(dir + "/stopped.frames"));
    ASSERT_GE(before.size(), 3u);
    size_t last_read = before.size() - 3;
    while (last_read > 0 && before[last_read].rfind("key ", 0) != 0 && before[last_read].rfind("char ", 0) != 0)
        --last_read;
    ASSERT_GT(last_read, 0u);
    ASSERT_EQ(all.size(), last_read + 1 + tail.size()) << resumed_log;
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + static_cast<long>(last_read) + 1))
        << "the resumed game's lines are those of the game played through after its key " << last_read + 1 << ":\n"
        << resumed_log;
}

TEST(FrameLog, AFileThatCannotBeWrittenIsSaidAndCounted) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"a run that ends well ends with 4", {"--seed=0", "-d1", "--keys=<Enter><Enter>abc"}, 4},
        {"a run out of keys keeps its 3", {"--seed=0", "-d1", "--keys=<Enter>"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("--frame-log=/dev/full");
        const game_result r = run_game_binary(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("kavotia: --frame-log=/dev/full: No space left on device\n"), std::string::npos) << r.err;
        // The other outputs are written all the same.
        EXPECT_NE(r.report.find("\"exit_status\""), std::string::npos);
        EXPECT_FALSE(r.screen_log.empty());
    }
}

TEST(FrameLog, ItsOptionsNeedAFileAndAFolderOfTheirOwn) {
    const std::string dir = data_dir();
    write_file(dir + "/plain", "x");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--frame-log="}, "kavotia: --frame-log=: needs a file name"},
        {{"--frame-log"}, "kavotia: --frame-log: needs a value after \"=\""},
        {{"--frame-images="}, "kavotia: --frame-images=: needs a folder"},
        {{"--frame-images=" + dir + "/plain"}, "kavotia: --frame-images=" + dir + "/plain: Not a directory"},
        {{"--frame-images=" + dir + "/none"}, "kavotia: --frame-images=" + dir + "/none: No such file or directory"},
        {{"--frame-log=" + dir + "/kavotia.dat"}, "kavotia: --frame-log=" + dir + "/kavotia.dat: is the roster"},
        {{"--frame-log=" + dir + "/.screen.log"}, "kavotia: --screen-log=" + dir + "/.screen.log: is also --frame-log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.push_back("--keys=<Enter>");
        const game_result r = run_game_binary(args, dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    }
}

}  // namespace
