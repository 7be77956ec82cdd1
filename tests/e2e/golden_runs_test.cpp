// Whole headless runs against what they gave when they were last checked by
// hand: the screen log, the report, standard error, the screenshot and the
// frame log, byte for byte (the frame log taken alongside the others, so
// that it is seen to change none of them). A change to the drawing, the hosts or the run that alters any of
// them shows here. After a change that is meant to alter them, run the tests
// with KAVOTIA_UPDATE_GOLDEN=1 to write the new files, and read the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

const std::string GOLDEN = std::string(FIXTURE_DIR) + "/golden/";
class GoldenRuns : public testing::TestWithParam<golden_case> {};

TEST_P(GoldenRuns, SameScreenLogReportScreenshotAndFrameLog) {
    const golden_case& c = GetParam();
    std::string dir = rosters_dir();
    std::vector<std::string> args = c.args;
    args.push_back("--screenshot=" + dir + "/.shot.png");
    args.push_back("--frame-log=" + dir + "/.frames");
    game_result r = run_game_binary(args, dir);
    const std::string shot = read_file(dir + "/.shot.png");
    const std::string frames = read_file(dir + "/.frames");
    fs::remove_all(dir);

    const std::vector<std::pair<std::string, const std::string*>> outputs = {
        {".log", &r.screen_log}, {".json", &r.report}, {".err", &r.err}, {".png", &shot}, {".frames", &frames}};
    if (std::getenv("KAVOTIA_UPDATE_GOLDEN") != nullptr) {
        for (const auto& [suffix, text] : outputs) write_file(GOLDEN + c.name + suffix, *text);
        return;
    }
    for (const auto& [suffix, text] : outputs) {
        const std::string path = GOLDEN + c.name + suffix;
        ASSERT_TRUE(fs::exists(path)) << path;
        const std::string difference = text_difference(read_file(path), *text);
        EXPECT_TRUE(difference.empty()) << c.name << suffix << " differs from " << path << ": " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenRuns, testing::ValuesIn(golden_cases()),
                         [](const testing::TestParamInfo<golden_case>& info) { return info.param.name; });

}  // namespace
