// The web build's game, run headless by node, against the native game:
// the same screen log, report, standard error, exit status, screenshot
// pixels and frame log on every run of the golden table and on runs whose vote shares
// fall where the PC's extended arithmetic and IEEE quad part ways; and
// pipes, fifos and devices named as files, which both read and write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

std::vector<golden_case> read_cases() {
    std::vector<golden_case> cases = golden_cases();
    // Two people print 42 and 8 posters: the vote is 21 to 4, whose bars
    // are 125 and 24 pixels in extended precision but 126 and 24 in quad.
    const std::string posters = "<Enter><Space><Down><Space><Enter><Right><Enter>42<Enter><Right><Enter>8<Enter>";
    cases.push_back({"shares_21_of_25",
                     {"--seed=1", "-d2", "-lshares.dat",
                      "--keys=" + posters + "<Enter><Right><Down><Enter><Right><Down><Enter><Enter><Enter><Enter>"}});
    cases.push_back({"shares_survey", {"--seed=2", "-d4", "-s", "-lshares.dat", "--keys=" + posters + "<Enter>"}});
    return cases;
}

struct run_output {
    game_result result;
    grey_image shot;
    std::string frames;            // the frame log
    std::vector<fs::perms> modes;  // of the screen log, the report and the screenshot
};

[[maybe_unused]] run_output run_in(const std::vector<std::string>& program, const std::vector<std::string>& args) {
    const std::string dir = rosters_dir();
    std::vector<std::string> argv = program;
    argv.insert(argv.end(),
                {"--display=none", "--screen-log=" + dir + "/.screen.log", "--report=" + dir + "/.report.json",
                 "--screenshot=" + dir + "/.shot.png", "--frame-log=" + dir + "/.frames"});
    argv.insert(argv.end(), args.begin(), args.end());
    run_output out{run_program(argv, dir), {}, {}, {}};
    out.result.screen_log = read_file(dir + "/.screen.log");
    out.result.report = read_file(dir + "/.report.json");
    out.shot = read_png_grey(dir + "/.shot.png");
    out.frames = read_file(dir + "/.frames");
    for (const char* file : {"/.screen.log", "/.report.json", "/.shot.png", "/.frames"})
        out.modes.push_back(fs::status(dir + file).permissions());
    fs::remove_all(dir);
    return out;
}

class WebNodeRuns : public testing::TestWithParam<golden_case> {};

TEST_P(WebNodeRuns, SameAsTheNativeGame) {
#ifndef KAVOTIA_NODE_JS
    GTEST_SKIP() << "configured without the web build (-DKAVOTIA_WEB_BUILD=DIR)";
#else
    ASSERT_TRUE(fs::exists(KAVOTIA_NODE_JS)) << KAVOTIA_NODE_JS << " is not built: make web";
    const golden_case& c = GetParam();
    const run_output native = run_in({KAVOTIA_BIN}, c.args);
    const run_output web = run_in({"/usr/bin/env", "node", KAVOTIA_NODE_JS}, c.args);
    EXPECT_EQ(web.result.status, native.result.status);
    EXPECT_TRUE(web.result.screen_log == native.result.screen_log)
        << c.name << ": the screen logs differ: " << text_difference(native.result.screen_log, web.result.screen_log);
    EXPECT_TRUE(web.result.report == native.result.report) << web.result.report << native.result.report;
    EXPECT_EQ(web.result.err, native.result.err);
    EXPECT_EQ(web.result.out, native.result.out);
    ASSERT_EQ(web.shot.width, 640) << c.name << ": no screenshot from node";
    EXPECT_TRUE(web.shot.grey == native.shot.grey) << c.name << ": the screenshots differ";
    ASSERT_FALSE(native.frames.empty()) << c.name << ": no frame log from the native game";
    EXPECT_TRUE(web.frames == native.frames)
        << c.name << ": the frame logs differ: " << text_difference(native.frames, web.frames);
    // Written with the same permissions: readable, as the native game's are.
    EXPECT_TRUE(web.modes == native.modes) << c.name << ": the files' permissions differ";
    if (c.name == "shares_21_of_25") {
        // The vote's chart, as both builds count it: 125 000 votes, not 126 000.
        EXPECT_NE(native.result.screen_log.find("125000"), std::string::npos);
        EXPECT_EQ(native.result.screen_log.find("126000"), std::string::npos);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Table, WebNodeRuns, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<golden_case>& info) { return info.param.name; });

// Each case a bash script run in a folder with the game's data, $P the
// program: its standard output and status must be the native game's, and
// the game must have played to its end.
TEST(WebNodePipes, ReadAndWrittenAsByTheNativeGame) {
#ifndef KAVOTIA_NODE_JS
    GTEST_SKIP() << "configured without the web build (-DKAVOTIA_WEB_BUILD=DIR)";
#else
    ASSERT_TRUE(fs::exists(KAVOTIA_NODE_JS)) << KAVOTIA_NODE_JS << " is not built: make web";
    const std::string game = "$P --display=none --seed=3 -d2 ";
    const struct {
        const char* what;
        std::string script;
        const char* shows;  // a part of standard output
    } cases[] = {
        {"the keys from standard input", "printf '<Enter><Enter>abc' | " + game + "--keys-file=/dev/stdin --report=-",
         "\"exit_status\": 0"},
        {"the report down a pipe", game + "'--keys=<Enter><Enter>abc' --report=/dev/stdout | cat", "\"winner\": "},
        {"the screen log down a pipe", game + "'--keys=<Enter><Enter>abc' --screen-log=/dev/stdout | cat",
         "--- screen 1 ---"},
        {"the recording into a fifo",
         "mkfifo game.rec && { cat game.rec >copy.rec & " + game +
             "'--keys=<Enter><Enter>abc' --record=game.rec && wait $! && cat copy.rec; }",
         "seed 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game_result result[2];
        // The paths hold no blank: $P is split into its words.
        const std::vector<std::string> programs = {KAVOTIA_BIN, std::string("node ") + KAVOTIA_NODE_JS};
        // Both in one folder, which a recording names.
        const std::string dir = data_dir();
        for (size_t i = 0; i < programs.size(); ++i)
            result[i] = run_program(
                {"/bin/bash", "-c", "rm -f game.rec copy.rec; set -o pipefail; P=\"" + programs[i] + "\"; " + c.script},
                dir);
        fs::remove_all(dir);
        const game_result &native = result[0], &web = result[1];
        EXPECT_EQ(native.status, 0) << native.err;
        EXPECT_NE(native.out.find(c.shows), std::string::npos) << native.out;
        EXPECT_EQ(web.status, native.status) << web.err;
        EXPECT_TRUE(web.out == native.out) << "node's standard output differs:\n" << web.out.substr(0, 400);
        EXPECT_EQ(web.err, native.err);
    }
#endif
}

// A fifo where the game looks for a file is no file, in both builds: a
// data file of that name is passed over for the next folder, or can't be
// found; a settings file is not a regular file. Each case a bash script as
// above, in a folder of its own with the game's data, its standard output,
// standard error, status and screen log the native game's.
TEST(WebNodePipes, AFifoWhereAFileIsLookedForIsPassedOverAsByTheNativeGame) {
#ifndef KAVOTIA_NODE_JS
    GTEST_SKIP() << "configured without the web build (-DKAVOTIA_WEB_BUILD=DIR)";
#else
    ASSERT_TRUE(fs::exists(KAVOTIA_NODE_JS)) << KAVOTIA_NODE_JS << " is not built: make web";
    // A hang is ended soon, and counts as a difference.
    const std::string game = "timeout -s KILL 30 $P --display=none --seed=3 -d2 --screen-log=log ";
    const std::string played = "'--keys=<Enter><Enter>abc'";
    const struct {
        const char* what;
        std::string script;
        const char* says;  // a part of the native game's standard error or screen log
    } cases[] = {
        {"kavotia.dat", "rm kavotia.dat && mkfifo kavotia.dat && " + game + "'--keys=<Enter>'",
         "the roster can't be found"},
        {"kavotia.dat, the roster in the data folder beyond",
         "mkdir -p share/kavotia && mv kavotia.dat share/kavotia/ && mkfifo kavotia.dat && XDG_DATA_HOME=$PWD/share " +
             game + played,
         "--- screen "},
        {"the roster of -l", "mkfifo other.dat && " + game + "-lother.dat '--keys=<Enter>'",
         "the roster can't be found"},
        {"kavotia.cg2, the game recorded", "rm kavotia.cg2 && mkfifo kavotia.cg2 && " + game + played + " --record=rec",
         "the picture file can't be found"},
        {"the settings file", "mkfifo my.conf && " + game + "--config=my.conf " + played, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game_result result[2];
        std::string logs[2];
        const std::vector<std::string> programs = {KAVOTIA_BIN, std::string("node ") + KAVOTIA_NODE_JS};
        for (size_t i = 0; i < programs.size(); ++i) {
            const std::string dir = data_dir();
            result[i] = run_program({"/bin/bash", "-c", "P=\"" + programs[i] + "\"; " + c.script}, dir);
            logs[i] = read_file(dir + "/log");
            fs::remove_all(dir);
        }
        const game_result &native = result[0], &web = result[1];
        EXPECT_NE((native.err + logs[0]).find(c.says), std::string::npos) << native.err;
        EXPECT_EQ(web.status, native.status) << web.err;
        EXPECT_EQ(web.err, native.err);
        EXPECT_TRUE(web.out == native.out) << "node's standard output differs:\n" << web.out.substr(0, 400);
        EXPECT_TRUE(logs[1] == logs[0]) << "the screen logs differ: " << text_difference(logs[0], logs[1]);
    }
#endif
}

}  // namespace
