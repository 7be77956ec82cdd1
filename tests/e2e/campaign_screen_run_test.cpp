// A whole campaign of two persons and six computer candidates, played by a
// key script from the start screen to the winner's greeting, seen on the
// screen log, in the report and in the screenshot of the last screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/play_game.h"

namespace {

using namespace keys;

// Alice (0) and Bruno (4) are played by persons; the computer's candidates
// have no income and a clean conscience, so they hardly gain support.
const std::string ROSTER =
    "Alice,200,200,999,30,5\n"
    "Cato,1,1,0,10,10\n"
    "Dido,1,1,0,10,10\n"
    "Egon,1,1,0,10,10\n"
    "Bruno,20,20,20,20,5\n"
    "Fay,1,1,0,10,10\n"
    "Gus,1,1,0,10,10\n"
    "Hal,1,1,0,10,10\n";

// Six days: Alice prints posters up to the limit, employs, rents cars and
// rests; Bruno rests every day. A key for the survey after day 3 and one
// for the winner's name; the greeting then waits for the last key.
const std::string TO_GREETING = begin({0, 4}) +                //
                                POSTER + number(50) + REST +   // day 1
                                POSTER + number(499) + REST +  // day 2
                                POSTER + number(450) + REST +  // day 3
                                "<Space>" +                    // the survey
                                EMPLOY + number(199) + REST +  // day 4
                                CAR + number(49) + REST +      // day 5
                                REST + REST +                  // day 6
                                "<Space>";                     // "... has been elected !"

// The greeting ends in two blanks, which the screen log drops.
const std::string GREETING = "CONGRATUATIONS on you Election !";

// The screenshot as rows of lit (true) and dark pixels.
std::vector<std::vector<bool>> read_png(const std::string& path) {
    const grey_image png = read_png_grey(path);
    std::vector<std::vector<bool>> pixels(png.height, std::vector<bool>(png.width));
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) pixels[y][x] = png.lit(x, y);
    return pixels;
}

// Every pixel of the one-pixel outline of (x1, y1)-(x2, y2) is lit.
bool outline_lit(const std::vector<std::vector<bool>>& px, int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
        if (!px[y1][x] || !px[y2][x]) return false;
    for (int y = y1; y <= y2; ++y)
        if (!px[y][x1] || !px[y][x2]) return false;
    return true;
}

bool outline_dark(const std::vector<std::vector<bool>>& px, int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x)
        if (px[y1][x] || px[y2][x]) return false;
    for (int y = y1; y <= y2; ++y)
        if (px[y][x1] || px[y][x2]) return false;
    return true;
}

class WholeCampaign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The first seed whose campaign a person wins (the computer's
        // support counts half as much again).
        seed = find_seed(ROSTER, TO_GREETING + "<Space>", {"-d6"}, [](const play_result& p) {
            return p.game.status == 0 && p.report.has_winner &&
                   p.report.candidates.at(p.report.top.at("winner")).at("is_human") == 1;
        });
    }
    static int seed;
};

int WholeCampaign::seed = -1;

TEST_F(WholeCampaign, PlayedToTheEndByPersonsAndComputer) {
    ASSERT_GE(seed, 1);
    const play_result p = play_game(ROSTER, seed, TO_GREETING + "<Space>", {"-d6"});
    EXPECT_EQ(p.game.status, 0) << p.game.err;
    const report_view& r = p.report;
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.top.at("day"), 7);
    EXPECT_EQ(r.survey.size(), 8u);
    EXPECT_EQ(r.vote.size(), 8u);

    // What the persons chose, in the records.
    const auto& alice = r.candidates.at(0);
    EXPECT_EQ(alice.at("is_human"), 1);
    EXPECT_EQ(alice.at("posters"), 999);
    EXPECT_EQ(alice.at("poster_support"), 999);
    EXPECT_GE(alice.at("campaigners"), 1);
    EXPECT_EQ(alice.at("cars"), 49);
    const auto& bruno = r.candidates.at(4);
    EXPECT_EQ(bruno.at("is_human"), 1);
    EXPECT_EQ(bruno.at("posters") + bruno.at("cars") + bruno.at("campaigners"), 0);
    for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(r.candidates.at(i).at("is_human"), 0) << i;

    // Every day shows both persons' turns with their menus, and the
    // computer's turns between them.
    for (int day = 1; day <= 6; ++day) {
        const std::string header = "== " + std::to_string(day) + ". day ==";
        const int first = find_screen(p.blocks, header);
        ASSERT_GE(first, 0) << header;
        const int alice_menu = find_screen(p.blocks, "Alice's Turn", first);
        const int bruno_menu = find_screen(p.blocks, "Bruno's Turn", alice_menu);
        ASSERT_GE(alice_menu, 0);
        ASSERT_GE(bruno_menu, 0);
        EXPECT_NE(p.blocks[bruno_menu].find(header), std::string::npos) << day;
        EXPECT_NE(p.blocks[bruno_menu].find("Information"), std::string::npos) << day;
    }
    EXPECT_GE(find_screen(p.blocks, "  Points "), 0);
    EXPECT_GE(find_screen(p.blocks, "--Votes--"), 0);

    // The winner named, then greeted; the screen blank at the very end.
    const std::string winner = r.names.at(r.top.at("winner"));
    const int elected = find_screen(p.blocks, "  " + winner + " has been elected !  ");
    ASSERT_GE(elected, 0);
    const int greeted = find_screen(p.blocks, GREETING, elected);
    ASSERT_GE(greeted, 0);
    // Left of the texts, the frames and the picture (graphics, "#" in the log).
    EXPECT_EQ(screen_row(p.blocks[greeted], 8).substr(42), "   " + winner + " ...");
    EXPECT_EQ(screen_row(p.blocks[greeted], 10).substr(42), "   " + GREETING);
    EXPECT_NE(screen_row(p.blocks[greeted], 8).find('#'), std::string::npos);
    const std::string end = last_screen(p.game.screen_log);
    EXPECT_EQ(end.find_first_not_of('\n'), std::string::npos) << end;
}

// The greeting screen itself: the script ends there, so the screenshot is
// taken of it.
TEST_F(WholeCampaign, GreetingWithThePictureInItsDoubleFrame) {
    ASSERT_GE(seed, 1);
    const std::string dir = data_dir();
    write_file(dir + "/r.dat", ROSTER);
    const game_result g = run_game_binary({"--seed=" + std::to_string(seed), "--keys=" + TO_GREETING, "-lr.dat", "-d6",
                                           "--screenshot=" + dir + "/greeting.png"},
                                          dir);
    EXPECT_EQ(g.status, 3);  // waiting for the last key
    const std::string screen = last_screen(g.screen_log);
    EXPECT_NE(screen.find(GREETING), std::string::npos) << screen;

    const auto px = read_png(dir + "/greeting.png");
    ASSERT_EQ(px.size(), 200u);
    ASSERT_EQ(px[0].size(), 640u);
    EXPECT_TRUE(outline_lit(px, 0, 40, 330, 160));
    EXPECT_TRUE(outline_lit(px, 2, 42, 328, 158));
    EXPECT_TRUE(outline_dark(px, 1, 41, 329, 159));  // the frames are two, one pixel apart
    // The picture, drawn at (10, 50) inside the inner frame.
    int lit = 0;
    for (int y = 43; y <= 157; ++y)
        for (int x = 3; x <= 327; ++x) lit += px[y][x];
    EXPECT_GT(lit, 200);
    // Nothing but the frames and the picture left of the text.
    int stray = 0;
    for (int y = 0; y < 200; ++y) {
        if (y >= 40 && y <= 160) continue;
        for (int x = 0; x < 331; ++x) stray += px[y][x];
    }
    EXPECT_EQ(stray, 0);
}

}  // namespace
