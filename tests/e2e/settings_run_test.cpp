// The settings file in whole runs: it sets the game's defaults and the
// window's colours, a bad line is named by its number and the rest still
// applies, the command line beats it, a headless run reads none unless
// --config names it, and --save-settings writes the host's choices. And
// --help and the manual page name the same options.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "support/game_run.h"
#include "support/report_check.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> VOTE{"--seed=3", "--keys=<Enter><Enter>abc"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

int days_of(const game_result& r) { return report_numbers(r.report, "days_total").at(0); }

TEST(SettingsRun, AFileSetsTheDaysAndABadLineIsNamedByItsNumber) {
    const std::string dir = data_dir();
    write_file(dir + "/my.conf", "# mine\npalette = amber\ndays = 4\nwait = 7\ncolour = red\nwait = 0\n");
    game_result r = run_game_binary(with(VOTE, {"--config=" + dir + "/my.conf"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(days_of(r), 4);
    EXPECT_NE(r.err.find("kavotia: " + dir + "/my.conf:4: wait = 7: expected a number from 0 to 3\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kavotia: " + dir + "/my.conf:5: unknown key \"colour\"\n"), std::string::npos) << r.err;
    // The command line beats the file.
    r = run_game_binary(with(VOTE, {"--config=" + dir + "/my.conf", "-d6"}), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(days_of(r), 6);
    // --no-config reads none.
    r = run_game_binary(with(VOTE, {"--config=" + dir + "/my.conf", "--no-config"}), dir);
    EXPECT_EQ(days_of(r), 30);
    EXPECT_EQ(r.err, "");
    fs::remove_all(dir);
}

TEST(SettingsRun, AHeadlessRunReadsTheUsersFileOnlyWhenNamed) {
    const std::string dir = data_dir();
    const std::string config = dir + "/config";
    fs::create_directories(config + "/kavotia");
    write_file(config + "/kavotia/kavotia.conf", "days = 5\n");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    game_result r = run_game_binary(VOTE, dir);  // the harness says --display=none
    EXPECT_EQ(days_of(r), 30);
    r = run_game_binary(with(VOTE, {"--config=" + config + "/kavotia/kavotia.conf"}), dir);
    EXPECT_EQ(days_of(r), 5);
    setenv("XDG_CONFIG_HOME", "/nonexistent/kavotia-tests", 1);
    fs::remove_all(dir);
}

TEST(SettingsRun, AMissingConfigIsAUsageError) {
    const std::string dir = data_dir();
    game_result r = run_game_binary(with(VOTE, {"--config=" + dir + "/none.conf"}), dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kavotia: --config=" + dir + "/none.conf: No such file or directory\n");
    fs::remove_all(dir);
}

TEST(SettingsRun, SaveSettingsWritesTheHostsChoicesAndKeepsTheRest) {
    const std::string dir = data_dir();
    const std::string conf = dir + "/saved/kavotia.conf";
    fs::create_directories(dir + "/saved");
    write_file(conf, "# mine\ndays = 9\npalette = green\n");
    game_result r = run_game_binary(
        with(VOTE, {"--config=" + conf, "--save-settings", "--palette=paper", "--size=1280x960", "--scaling=whole"}),
        dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(days_of(r), 9);
    EXPECT_EQ(read_file(conf),
              "# mine\ndays = 9\npalette = paper\ndisplay = none\nfullscreen = no\nsize = 1280x960\nscaling = whole\n"
              "hold = no\nspeak = no\nkeep-speaking = no\n");
    fs::remove_all(dir);
}

// Every "--name" and "-x" option that --help and the manual page give.
std::set<std::string> option_names(const std::string& text, const std::regex& pattern) {
    std::set<std::string> names;
    for (std::sregex_iterator i(text.begin(), text.end(), pattern), end; i != end; ++i) names.insert((*i)[1]);
    return names;
}

TEST(Manual, HelpAndTheManualPageNameTheSameOptions) {
    const game_result help = run_program({KAVOTIA_BIN, "--help"});
    ASSERT_EQ(help.status, 0);
    fs::remove_all(help.dir);
    // In --help an option starts a line, or follows ", " on it.
    const std::set<std::string> in_help = option_names(help.out, std::regex(R"((?:^|\n|, ) {0,2}(--?[a-z][a-z-]*))"));
    // In the page, an option is the tag of a .TP paragraph (with \- for -).
    std::string page = read_file(SOURCE_DIR "/docs/kavotia.6");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    const std::set<std::string> in_page = option_names(page, std::regex(R"(\.TP\n\.B[IR]? (--?[a-z][a-z-]*))"));
    EXPECT_EQ(in_help, in_page);
    EXPECT_TRUE(in_help.count("--save-settings") && in_help.count("-s")) << "the comparison reads nothing";
}

}  // namespace
