// Whole headless runs against what they gave when they were last checked by
// hand: the screen log, the report, standard error and the frame log, byte
// for byte, and the screenshot pixel for pixel (its compressed bytes are
// the PNG writer's own; the frame log taken alongside the others, so that
// it is seen to change none of them). A change to the drawing, the hosts or the run that alters any of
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

uint32_t big_endian_word(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[i]);
    return v;
}

// A PNG as what it shows: the size, bit depth and colour type its header
// gives, and the CRC of the pixels libpng reads from it.
std::string picture_of(const std::string& path) {
    const std::string file = read_file(path);
    if (file.size() < 33 || file.compare(1, 3, "PNG") != 0) return "not a PNG";
    return std::to_string(big_endian_word(file, 16)) + "x" + std::to_string(big_endian_word(file, 20)) +
           ", bit depth " + std::to_string(static_cast<uint8_t>(file[24])) + ", colour type " +
           std::to_string(static_cast<uint8_t>(file[25])) + ", pixels " + png_picture_crc(path) + "\n";
}
class GoldenRuns : public testing::TestWithParam<golden_case> {};

TEST_P(GoldenRuns, SameScreenLogReportScreenshotAndFrameLog) {
    const golden_case& c = GetParam();
    std::string dir = rosters_dir();
    std::vector<std::string> args = c.args;
    args.push_back("--screenshot=" + dir + "/.shot.png");
    args.push_back("--frame-log=" + dir + "/.frames");
    game_result r = run_game_binary(args, dir);
    const std::string shot = read_file(dir + "/.shot.png");
    const std::string shot_picture = picture_of(dir + "/.shot.png");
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
        const std::string difference = suffix == ".png" ? text_difference(picture_of(path), shot_picture)
                                                        : text_difference(read_file(path), *text);
        EXPECT_TRUE(difference.empty()) << c.name << suffix << " differs from " << path << ": " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenRuns, testing::ValuesIn(golden_cases()),
                         [](const testing::TestParamInfo<golden_case>& info) { return info.param.name; });

}  // namespace
