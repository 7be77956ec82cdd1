// kavotia-odds against the game itself: each seed's outcome is what
// `kavotia --display=none --seed=N` gives, whatever the number of workers;
// the table, the JSON and the chart; an unusable roster; the files it
// reads and writes, and an output that is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/process.h"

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
        // The actions' columns after those the CSV had before.
        const auto column = [&header](const std::string& name) {
            return std::find(header.begin(), header.end(), name) - header.begin();
        };
        EXPECT_LT(column("confinements_0"), column("speeches_0"));
        for (const char* deed : {"speeches_0", "performances_0", "employs_0", "cars_0", "posters_0", "rests_0"})
            EXPECT_LT(column(deed), static_cast<long>(header.size())) << deed;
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
    // What each candidate did: a column of the table and a key of the JSON
    // for each action, per campaign.
    for (const char* column : {"speeches", "perform.", "employs", "cars", "posters", "rests", "bribes", "scandals"})
        EXPECT_NE(r.out.find(column), std::string::npos) << column;
    for (const char* deed :
         {"speeches", "performances", "employs", "cars", "posters", "rests", "bribes", "scandals", "confinements"})
        EXPECT_NE(json.find(std::string("\"") + deed + "_per_campaign\": "), std::string::npos) << deed;
    // The chart as it is shared: 4:3, dark ink on light paper, the bars
    // standing on the base line with the names below.
    const grey_image chart = read_png_grey(dir + "/chart.png");
    ASSERT_EQ(chart.width, 1280);
    ASSERT_EQ(chart.height, 960);
    EXPECT_TRUE(chart.lit(0, 0) && chart.lit(1279, 959)) << "the paper is light";
    int dark_on_base = 0;
    for (int x = 0; x < 1280; ++x) dark_on_base += !chart.lit(x, 847);
    EXPECT_EQ(dark_on_base, 1280) << "the base line";
    int bars = 0;
    for (int x = 1; x < 1280; ++x) bars += !chart.lit(x, 830) && chart.lit(x - 1, 830);
    EXPECT_EQ(bars, 8) << "a bar a candidate";

    // Seeds other than the 256: an interval with each share.
    const game_result sampled = run_odds({"-d5", "--seeds=300-399"}, dir);
    ASSERT_EQ(sampled.status, 0) << sampled.err;
    EXPECT_NE(sampled.out.find("95 % intervals"), std::string::npos) << sampled.out;
}

// Every number after "key": in a JSON text, in order.
std::vector<double> json_numbers(const std::string& json, const std::string& key) {
    std::vector<double> out;
    const std::string marker = "\"" + key + "\": ";
    for (size_t at = json.find(marker); at != std::string::npos; at = json.find(marker, at + 1))
        out.push_back(std::strtod(json.c_str() + at + marker.size(), nullptr));
    return out;
}

// The survey's leader is the first candidate in roster order of those with
// the highest survey value; the default roster over ten days ties at the
// top in seeds 79, 205 and 252 (in 205 the last of the two tied wins).
TEST(Odds, TheSurveysLeaderIsTheFirstOfTheHighest) {
    const std::string dir = data_dir();
    const game_result r = run_odds({"-d10", "--csv=" + dir + "/odds.csv", "--json=" + dir + "/odds.json"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> header;
    const auto rows = csv_rows(read_file(dir + "/odds.csv"), header);
    ASSERT_EQ(rows.size(), 256u);
    ASSERT_EQ(header.at(3), "survey_leader");
    std::vector<size_t> survey;
    for (int i = 0; i < 8; ++i)
        survey.push_back(std::find(header.begin(), header.end(), "survey_" + std::to_string(i)) - header.begin());
    std::vector<uint32_t> tied;
    std::vector<int> leads(8, 0), lead_wins(8, 0);
    int leader_won = 0;
    for (const auto& [seed, row] : rows) {
        std::vector<int> values;
        for (int i = 0; i < 8; ++i) values.push_back(std::stoi(row.at(survey[i])));
        const auto highest = std::max_element(values.begin(), values.end());
        const int first = static_cast<int>(highest - values.begin());
        if (std::count(values.begin(), values.end(), *highest) > 1) tied.push_back(seed);
        EXPECT_EQ(row[3], std::to_string(first)) << "seed " << seed;
        ++leads[first];
        if (row[1] == std::to_string(first)) {
            ++lead_wins[first];
            ++leader_won;
        }
    }
    EXPECT_EQ(tied, (std::vector<uint32_t>{79, 205, 252})) << "the seeds whose survey ties at the top";
    EXPECT_EQ(rows.at(205)[3], "3");
    EXPECT_EQ(rows.at(205)[1], "6");
    // The table's survey columns count the same leaders.
    const std::string json = read_file(dir + "/odds.json");
    EXPECT_EQ(report_numbers(json, "survey_leads"), leads);
    EXPECT_EQ(report_numbers(json, "survey_lead_wins"), lead_wins);
    EXPECT_EQ(report_numbers(json, "survey_leader_won"), std::vector<int>{leader_won});
}

// The 95 % Wilson score interval of k wins in n campaigns, z the normal
// distribution's 97.5 % point.
std::pair<double, double> wilson_interval(double k, double n) {
    const double z = 1.959963984540054, p = k / n;
    const double middle = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return {(middle - spread) / (1 + z * z / n), (middle + spread) / (1 + z * z / n)};
}

TEST(Odds, EachWinShareOfOtherSeedsHasTheWilsonIntervalOfItsWins) {
    // The interval as it is published for 50 of 100 and for none of 10.
    EXPECT_NEAR(wilson_interval(50, 100).first, 0.4038, 5e-5);
    EXPECT_NEAR(wilson_interval(50, 100).second, 0.5962, 5e-5);
    EXPECT_NEAR(wilson_interval(0, 10).second, 0.2775, 5e-5);
    const std::string dir = data_dir();
    for (const char* seeds : {"300-399", "300-309", "1000-1024"}) {
        SCOPED_TRACE(seeds);
        const game_result r = run_odds({"-d5", std::string("--seeds=") + seeds, "--json=" + dir + "/odds.json"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string json = read_file(dir + "/odds.json");
        const std::vector<int> campaigns = report_numbers(json, "campaigns"), wins = report_numbers(json, "wins");
        const std::vector<double> low = json_numbers(json, "win_share_low"),
                                  high = json_numbers(json, "win_share_high");
        ASSERT_EQ(campaigns.size(), 1u);
        ASSERT_EQ(wins.size(), 8u);
        ASSERT_EQ(low.size(), 8u);
        ASSERT_EQ(high.size(), 8u);
        for (size_t i = 0; i < wins.size(); ++i) {
            const auto [want_low, want_high] = wilson_interval(wins[i], campaigns[0]);
            EXPECT_NEAR(low[i], want_low, 1e-6) << "candidate " << i << ", " << wins[i] << " wins";
            EXPECT_NEAR(high[i], want_high, 1e-6) << "candidate " << i << ", " << wins[i] << " wins";
        }
    }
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

bool has_raw_control_byte(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    return false;
}

TEST(Odds, ItsFilesAreKeptAndALostOutputIsSaid) {
    // Each case is a bash script in a folder with the game's data, a copy of
    // three.dat and my.dat, and an old odds.csv; $O is kavotia-odds.
    struct Case {
        const char* what;
        std::string script;
        int status;
        std::string err;  // a part of standard error, which is one line
        // What else must hold, in the folder.
        std::function<void(const std::string& dir)> check;
    };
    const std::string roster = read_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.dat");
    auto kept = [&](const std::string& dir) {
        EXPECT_EQ(read_file(dir + "/kavotia.dat"), roster);
        EXPECT_EQ(read_file(dir + "/my.dat"), roster);
        EXPECT_EQ(read_file(dir + "/odds.csv"), "old rows\n");
        // The fresh files beside an output (".odds.csv.XXXXXX").
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name[0] != '.' || name == ".stdout" || name == ".stderr") << "left behind: " << name;
        }
    };
    auto nothing_named = [&](const char* name) {
        return [&kept, name](const std::string& dir) {
            kept(dir);
            EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
        };
    };
    // clang-format off
    const Case cases[] = {
        // An output in the place of an input or of another output, refused
        // before the first seed.
        {"the default roster as the CSV", "$O -d5 --csv=kavotia.dat", 2, "--csv=kavotia.dat: is the roster", kept},
        {"the roster of -l as the chart", "$O -d5 -lmy.dat --chart=./my.dat", 2, "is the roster (my.dat)", kept},
        {"the pictures as the JSON", "$O -d5 --json=kavotia.cg2", 2, "is the pictures", kept},
        {"the roster through a link", "ln -s kavotia.dat link && $O -d5 --csv=link", 2, "is the roster", kept},
        {"the settings file as the CSV",
         "mkdir -p home/.config/kavotia && : >home/.config/kavotia/kavotia.conf && "
         "HOME=$PWD/home XDG_CONFIG_HOME= $O -d5 --csv=home/.config/kavotia/kavotia.conf",
         2, "is the settings file", [&](const std::string& dir) {
             kept(dir);
             EXPECT_EQ(read_file(dir + "/home/.config/kavotia/kavotia.conf"), "");
         }},
        {"one file as two outputs", "$O -d5 --json=x --csv=x", 2, "--json=x: is also --csv (x)", nothing_named("x")},
        {"a name with control bytes", "$O -d5 --json=$'a\\e[2J' --chart=$'a\\e[2J'", 2, "a\\x1b[2J",
         nothing_named("a\x1b[2J")},
        {"an unknown option with control bytes", "$O $'--x\\e[31m'", 2, "--x\\x1b[31m: not an option", kept},
        // The table lost: status 4 and one line.
        {"the table into a full disk", "$O -d5 >/dev/full", 4, "the table (standard output): No space left", kept},
        {"the table to a closed standard output", "$O -d5 >&-", 4, "the table (standard output): Bad file", kept},
        {"the table down a broken pipe", "$O -d5 | true; exit ${PIPESTATUS[0]}", 4,
         "the table (standard output): Broken pipe", kept},
        {"the CSV into a full disk", "$O -d5 --csv=/dev/full >/dev/null", 4, "--csv=/dev/full: No space left", kept},
        // Written beside and renamed: a CSV over the file size limit leaves
        // the older file whole and nothing beside it.
        {"the CSV past the file size limit", "ulimit -f 16; $O -d5 --csv=odds.csv --json=odds.json >/dev/null", 4,
         "--csv=odds.csv: File too large",
         [&](const std::string& dir) {
             kept(dir);
             EXPECT_NE(read_file(dir + "/odds.json").find("\"campaigns\": 256"), std::string::npos);
         }},
        // An output that cannot be made is said before ten million seeds
        // are played, not after.
        {"an output in no folder", "timeout 60 $O --seeds=0-9999999 --csv=nofolder/odds.csv", 2,
         "--csv=nofolder/odds.csv: No such file or directory", kept},
        // The roster replaced in the middle of a run: every campaign still
        // plays the roster the run began with, the one its table names.
        {"the roster replaced during the run",
         "$O -d5 --seeds=0-3999 --jobs=2 --csv=before.csv >/dev/null && "
         "{ $O -d5 --seeds=0-3999 --jobs=2 --csv=during.csv >during.txt & sleep 0.3; mv three.dat kavotia.dat; "
         "wait $!; } && cmp before.csv during.csv >&2",
         0, "", [&](const std::string& dir) {
             EXPECT_NE(read_file(dir + "/during.txt").find("Ambrose"), std::string::npos);
             EXPECT_EQ(read_file(dir + "/kavotia.dat"), read_file(ROSTERS + "three.dat"));
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        write_file(dir + "/three.dat", read_file(ROSTERS + "three.dat"));
        write_file(dir + "/my.dat", roster);
        write_file(dir + "/odds.csv", "old rows\n");
        const game_result r =
            run_program({"/bin/bash", "-c", "O=" + shell_quoted(KAVOTIA_ODDS_BIN) + "; " + c.script}, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_FALSE(has_raw_control_byte(r.err)) << r.err;
        c.check(dir);
    }
}

}  // namespace
