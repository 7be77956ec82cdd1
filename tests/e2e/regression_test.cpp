// Inputs that once broke the game (found by the fuzz targets and the soak),
// each kept as a fixture under fixtures/regressions and played again by the
// game binary: the run has to end by itself with the status it should give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/report_check.h"

namespace {

const std::string REGRESSIONS = std::string(FIXTURE_DIR) + "/regressions/";

struct regression {
    const char* name;
    std::vector<std::string> args;  // fixtures named by their file under regressions/
    int status;
    const char* last_screen_has;  // text on the last screen, or ""
};

// clang-format off
const regression CASES[] = {
    // A roster file without an end (a device that never runs dry) kept the
    // roster reader going for ever, whether named with -l or typed on the
    // start screen; it now reads as a file that holds no record.
    {"EndlessRosterFromTheCommandLine", {"--seed=1", "--keys=<Enter><Enter>", "-l/dev/zero"}, 0, ""},
    {"EndlessRosterTypedOnTheStartScreen", {"--seed=2", "--keys-file=endless_roster_typed.keys"}, 0, ""},
};
// clang-format on

class Regression : public ::testing::TestWithParam<regression> {};

TEST_P(Regression, EndsByItselfAsItShould) {
    const regression& c = GetParam();
    std::vector<std::string> args;
    for (std::string a : c.args) {
        const size_t eq = a.find("-file=");
        if (eq != std::string::npos) a = a.substr(0, eq + 6) + REGRESSIONS + a.substr(eq + 6);
        args.push_back(a);
    }
    const game_result r = run_game_binary(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& rule : report_check::broken_rules(r.report, r.status)) ADD_FAILURE() << rule;
    EXPECT_NE(last_screen(r.screen_log).find(c.last_screen_has), std::string::npos) << last_screen(r.screen_log);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Regression, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<regression>& info) { return std::string(info.param.name); });

}  // namespace
