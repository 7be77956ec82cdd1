// kavotia-odds against the game itself: each seed's outcome is what
// `kavotia --display=none --seed=N` gives, whatever the number of workers;
// the table, the JSON and the chart; an unusable roster.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

const std::string ROSTERS = std::string(FIXTURE_DIR) + "/rosters/";

// The CSV's rows by seed, each as its fields.
std::map<uint32_t, std::vector<std::string>> csv_rows(const std::string& csv, std::vector<std::string>& header) {
    std::map<uint32_t, std::vector<std::string>> rows;
    std::istringstream in(csv);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream f(line);
        std::string field;
        while (std::getline(f, field, ',')) fields.push_back(field);
        if (!line.empty() && line.back() == ',') fields.emplace_back();
        if (first) {
            header = fields;
            first = false;
        } else {
            rows[static_cast<uint32_t>(std::stoul(fields.at(0)))] = fields;
        }
    }
    return rows;
}

game_result run_odds(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> argv{KAVOTIA_ODDS_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir);
}

TEST(Odds, EverySeedIsTheGamesOwnOutcomeWhateverTheWorkers) {
    // The default roster over 10 days, the three-candidate one over 20, and
    // seeds past the 256 of the tick: a sample of seeds played by the game
    // binary must show the same winner and the same vote as the CSV row.
    struct Case {
        std::vector<std::string> game;
        std::string seeds;
        std::vector<uint32_t> sample;
    } cases[] = {
        {{"-d10"}, "0-255", {0, 1, 2, 37, 128, 200, 254, 255}},
        {{"-lthree.dat", "-d20"}, "1000-1099", {1000, 1013, 1050, 1099}},
        {{"-d3", "-w0"}, "4294967290-4294967295", {4294967290u, 4294967295u}},
    };
    for (const Case& c : cases) {
        const std::string dir = data_dir();
        write_file(dir + "/three.dat", read_file(ROSTERS + "three.dat"));
        std::vector<std::string> one = c.game, many = c.game;
        for (auto* args : {&one, &many}) args->push_back("--seeds=" + c.seeds);
        one.insert(one.end(), {"--jobs=1", "--csv=" + dir + "/one.csv", "--json=" + dir + "/one.json"});
        many.insert(many.end(), {"--jobs=5", "--csv=" + dir + "/many.csv", "--json=" + dir + "/many.json"});
        const game_result a = run_odds(one, dir), b = run_odds(many, dir);
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out) << "the table depends on --jobs";
        EXPECT_EQ(read_file(dir + "/one.csv"), read_file(dir + "/many.csv"));
        EXPECT_EQ(read_file(dir + "/one.json"), read_file(dir + "/many.json"));

        std::vector<std::string> header;
        const auto rows = csv_rows(read_file(dir + "/one.csv"), header);
        ASSERT_GE(header.size(), 2u);
        EXPECT_EQ(header[0], "seed");
        EXPECT_EQ(header[1], "winner");
        for (uint32_t seed : c.sample) {
            std::vector<std::string> args = c.game;
            args.insert(args.end(), {"--seed=" + std::to_string(seed), "--keys=<Enter><Enter>abc"});
            const game_result g = run_game_binary(args, dir);
            ASSERT_EQ(g.status, 0) << g.err;
            const std::vector<int> winner = report_numbers(g.report, "winner");
            ASSERT_EQ(winner.size(), 1u) << g.report;
            ASSERT_TRUE(rows.count(seed)) << "seed " << seed;
            const std::vector<std::string>& row = rows.at(seed);
            EXPECT_EQ(row[1], std::to_string(winner[0])) << "seed " << seed;
            // The vote as the report has it, and as the CSV's vote_ columns.
            const size_t at = g.report.find("\"vote\": [");
            ASSERT_NE(at, std::string::npos);
            std::string vote = g.report.substr(at + 9, g.report.find(']', at) - at - 9);
            std::string csv_vote;
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i].rfind("vote_", 0) == 0) csv_vote += (csv_vote.empty() ? "" : ", ") + row[i];
            EXPECT_EQ(csv_vote, vote) << "seed " << seed;
        }
    }
}

TEST(Odds, TheTableTheJsonAndTheChart) {
    const std::string dir = data_dir();
    const game_result r = run_odds({"-d10", "--chart=" + dir + "/chart.png", "--json=" + dir + "/odds.json"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("256 campaigns"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("exact"), std::string::npos);
    EXPECT_NE(r.out.find("Ambrose"), std::string::npos);
    EXPECT_EQ(r.err, "") << "no progress bar off a terminal";
    const std::string json = read_file(dir + "/odds.json");
    const std::vector<int> wins = report_numbers(json, "wins");
    ASSERT_EQ(wins.size(), 8u) << json;
    int total = 0;
    for (int w : wins) total += w;
    EXPECT_EQ(total, 256) << "every campaign has one winner";
    EXPECT_NE(json.find("\"exact\": true"), std::string::npos);
    const grey_image chart = read_png_grey(dir + "/chart.png");
    EXPECT_EQ(chart.width, 640);
    EXPECT_EQ(chart.height, 200);

    // Seeds other than the 256: an interval with each share.
    const game_result sampled = run_odds({"-d5", "--seeds=300-399"}, dir);
    ASSERT_EQ(sampled.status, 0) << sampled.err;
    EXPECT_NE(sampled.out.find("95 % intervals"), std::string::npos) << sampled.out;
}

TEST(Odds, ARosterThatCannotBeUsedGivesTheGamesMessage) {
    const std::string dir = data_dir();
    write_file(dir + "/broken.dat", read_file(ROSTERS + "broken.dat"));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"-lnosuch.dat"}, 1, "Error: nosuch.dat can't be found."},
        {{"-lbroken.dat"}, 1, "File Read Error"},
        {{"--seeds=9-3"}, 2, "--seeds=9-3"},
        {{"--screen-log=x"}, 2, "not an option of kavotia-odds"},
        {{"--jobs=0"}, 2, "--jobs=0"},
    };
    for (const Case& c : cases) {
        const game_result r = run_odds(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

}  // namespace
