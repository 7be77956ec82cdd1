// The game's own options: -s, -l, -w and -d, in all their forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "support/game_run.h"

namespace {

// Hands argument lists straight to the option reader and compares the four campaign settings it
// leaves behind. Each list goes through with(), which resets the global campaign, reads the
// options and returns a copy of the settings, so rows of the table do not affect one another. The
// first row, with no arguments, shows the defaults that the other rows depart from.
struct Settings {
    int show_actions, wait, days_total;
    std::string roster_path;
};

// The list holds options only, with no program name in front. The argument pointers borrow from
// args, which lives until the return, and the path is copied into a std::string, so a later reset
// cannot change a result already returned.
Settings with(std::vector<std::string> args) {
    campaign_reset();
    std::vector<const char*> pointers;
    for (const std::string& a : args) pointers.push_back(a.c_str());
    EXPECT_EQ(read_options(static_cast<int>(pointers.size()), pointers.data()), 0);
    return {campaign.show_actions, campaign.wait, campaign.days_total, campaign.roster_path};
}

}  // namespace

TEST(CampaignOptions, EachOptionInEachForm) {
    // Days outside 1..60 or without a leading digit give 30, and a wait that is not 0..3 gives 2.
    // In "ab3-w" the third character is the 3, so the wait is 3; in "-l12-d" the same text serves
    // as the path "12-d" and as 12 days.
    struct Case {
        std::vector<std::string> args;
        Settings expected;
    } cases[] = {
        {{}, {0, 1, 30, "kavotia.dat"}},
        {{"-s"}, {1, 1, 30, "kavotia.dat"}},
        {{"/S"}, {1, 1, 30, "kavotia.dat"}},
        // Show-actions only as a whole argument.
        {{"-sx"}, {0, 1, 30, "kavotia.dat"}},
        {{"x-s"}, {0, 1, 30, "kavotia.dat"}},
        {{"-w0"}, {0, 0, 30, "kavotia.dat"}},
        {{"/W3"}, {0, 3, 30, "kavotia.dat"}},
        {{"-w4"}, {0, 2, 30, "kavotia.dat"}},
        {{"-wx"}, {0, 2, 30, "kavotia.dat"}},
        {{"-w"}, {0, 2, 30, "kavotia.dat"}},
        {{"-d60"}, {0, 1, 60, "kavotia.dat"}},
        {{"-D1"}, {0, 1, 1, "kavotia.dat"}},
        {{"-d61"}, {0, 1, 30, "kavotia.dat"}},
        {{"-d0"}, {0, 1, 30, "kavotia.dat"}},
        {{"-dx"}, {0, 1, 30, "kavotia.dat"}},
        {{"-d"}, {0, 1, 30, "kavotia.dat"}},
        {{"/d12x"}, {0, 1, 12, "kavotia.dat"}},
        {{"-d 5"}, {0, 1, 30, "kavotia.dat"}},
        {{"-d99999999999999999999"}, {0, 1, 30, "kavotia.dat"}},
        {{"-lmy.dat"}, {0, 1, 30, "my.dat"}},
        {{"/Lother/r.dat"}, {0, 1, 30, "other/r.dat"}},
        {{"-l"}, {0, 1, 30, ""}},
        // The option characters anywhere; the value from the third on.
        {{"xx-w3"}, {0, 2, 30, "kavotia.dat"}},
        {{"ab3-w"}, {0, 3, 30, "kavotia.dat"}},
        {{"ab/d7"}, {0, 1, 30, "kavotia.dat"}},
        // One argument may set several: a path holding "-d" sets the days too.
        {{"-lpath-d/x.dat"}, {0, 1, 30, "path-d/x.dat"}},
        {{"-l12-d"}, {0, 1, 12, "12-d"}},
        {{"-l2-w"}, {0, 2, 30, "2-w"}},
        // A later argument overrides an earlier one; others are ignored.
        {{"-d5", "-d7", "-w3", "-w1", "hello"}, {0, 1, 7, "kavotia.dat"}},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        Settings got = with(c.args);
        EXPECT_EQ(got.show_actions, c.expected.show_actions);
        EXPECT_EQ(got.wait, c.expected.wait);
        EXPECT_EQ(got.days_total, c.expected.days_total);
        EXPECT_EQ(got.roster_path, c.expected.roster_path);
    }
}

TEST(CampaignOptions, ARosterPathUpTo255CharactersIsKeptWhole) {
    // The 255 counts the path alone, without the "-l" before it.
    std::string path(255, 'p');
    EXPECT_EQ(with({"-l" + path}).roster_path, path);
}
