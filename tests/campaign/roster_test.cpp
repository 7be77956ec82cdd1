// The roster file: the field reader's comment and end rules, and the loader's
// records, clamps, cuts and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "campaign/campaign.h"
#include "campaign/roster_file.h"
#include "support/campaign_fixture.h"
#include "support/game_run.h"
#include "toolkit/gfx.h"
#include "toolkit/display.h"
#include "toolkit/screen.h"

using namespace campaign_test;

namespace {

// Tests the roster code at two levels. fields_of runs read_field over text held in memory until
// the end of file, keeping each field with its end code: 1 for a comma, 0 for a newline, -1 for
// the end. load puts the text in a real file and runs load_roster, whose results are then read
// from the global campaign and from the rows it printed. Both of those are shared between tests,
// so they are cleared before every load.
struct Field {
    std::string text;
    int end;
};

// Every field read_field finds in text, up to and including the end of file.
std::vector<Field> fields_of(const std::string& text) {
    // The stream reads directly from this buffer, so the copy is declared before the file and
    // outlives it.
    std::string copy = text;
    RosterFile file(fmemopen(copy.data(), copy.size(), "rb"));
    std::vector<Field> out;
    // The limit of 100 fields makes a reader that never reports the end fail the test instead of
    // hanging it.
    for (int guard = 0; guard < 100; ++guard) {
        char buffer[FIELD_CHARS + 1];
        // With the buffer full of X, a field that read_field did not terminate itself shows up as
        // wrong text, the empty field included.
        std::memset(buffer, 'X', sizeof buffer);
        int end = read_field(file, buffer);
        // Stored before the end is tested, because the last field may hold text: "Al,5" ends with
        // "5" and -1.
        out.push_back({buffer, end});
        if (end == -1) break;
    }
    return out;
}

// Loads a roster written to a fresh folder, on a blank screen.
int load(const std::string& text) {
    std::string path = temp_dir() + "/roster.dat";
    write_file(path, text);
    // The path is set after the reset, so the reset cannot overwrite it.
    campaign_reset();
    std::snprintf(campaign.roster_path, sizeof campaign.roster_path, "%s", path.c_str());
    gfx_clear();  // the image and what the toolkit knows of its cells
    // The loader prints from the cursor, and the tests count its lines from row 0.
    scr_goto(0, 0);
    return load_roster();
}

// The fields are name, intellect, attraction, income, youth and conscience, in that order.
const char* const GOOD = "Ambrose,82,35,40,20,9\nCorvina,38,88,35,30,6\n";

}  // namespace

// A comment swallows its own newline as well, so the text before it runs on into the next line:
// "Al;x" and "bert,5" give the one field "Albert". A newline at the end of the text is followed by
// one more field, empty and with end -1.
TEST(CampaignRoster, FieldsEndWithCommaNewlineOrTheEnd) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Field> fields;
    } cases[] = {
        {"a record", "Al,5,6\n", {{"Al", 1}, {"5", 1}, {"6", 0}, {"", -1}}},
        {"no newline at the end", "Al,5", {{"Al", 1}, {"5", -1}}},
        {"carriage returns are dropped anywhere", "A\rl,5\r\n", {{"Al", 1}, {"5", 0}, {"", -1}}},
        {"Ctrl-Z ends the file", "Al,5\x1a,6\n", {{"Al", 1}, {"5", -1}}},
        {"a comment line vanishes", ";top\nAl,5\n", {{"Al", 1}, {"5", 0}, {"", -1}}},
        {"comment lines one after another", ";a\n;b\n;\nAl\n", {{"Al", 0}, {"", -1}}},
        {"a comment joins the next line", "Al;x\nbert,5\n", {{"Albert", 1}, {"5", 0}, {"", -1}}},
        {"a comment after a number joins the next record", "5;x\nBo,6\n", {{"5Bo", 1}, {"6", 0}, {"", -1}}},
        {"a comment cut off by the end", "Al,5;no newline", {{"Al", 1}, {"5", -1}}},
        {"a comment holding commas", "Al;,,,\n,5\n", {{"Al", 1}, {"5", 0}, {"", -1}}},
        {"blanks and high bytes belong to the field", " A\xe9 ,", {{" A\xe9 ", 1}, {"", -1}}},
        {"an empty file", "", {{"", -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Field> got = fields_of(c.text);
        // Stops the row here on a mismatch, as the loop below indexes both lists by the same i.
        ASSERT_EQ(got.size(), c.fields.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.fields[i].text) << "field " << i;
            EXPECT_EQ(got[i].end, c.fields[i].end) << "field " << i;
        }
    }
}

TEST(CampaignRoster, ALongFieldKeepsItsFirst49Characters) {
    // The b is the 49th character and the c the 50th, so a limit wrong by one in either direction
    // changes the last character kept. The rest of the field is skipped up to its comma, and
    // "next" is read whole.
    std::string long_field(60, 'a');
    long_field[48] = 'b';
    long_field[49] = 'c';
    std::vector<Field> got = fields_of(long_field + ",next\n");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, std::string(48, 'a') + "b");
    EXPECT_EQ(got[0].end, 1);
    EXPECT_EQ(got[1].text, "next");
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is not a
// digit, so "0x10" gives 0 and "- 7" gives 0. Values past the range stop at the nearest bound:
// 32768 becomes 32767 and does not wrap to -32768.
TEST(CampaignRoster, NumbersAreReadTheOrdinaryWayAndHeldTo16Bits) {
    // clang-format off
    struct Case {
        const char* field;
        int16_t value;
    } cases[] = {
        {"50", 50},       {"  50  ", 50},      {"+50", 50},         {"50 votes", 50},  {"", 0},
        {"abc", 0},       {"-7", -7},          {"\t-7", -7},        {"- 7", 0},        {"32767", 32767},
        {"32768", 32767}, {"99999999999", 32767}, {"-32768", -32768}, {"-40000", -32768}, {"0x10", 0},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(roster_number(c.field), c.value) << '"' << c.field << '"';
}

TEST(CampaignRoster, LoadsRecordsWithTheirStartingState) {
    ASSERT_EQ(load(GOOD), 2);
    const Candidate& a = campaign.candidates[0];
    EXPECT_STREQ(a.name, "Ambrose");
    EXPECT_EQ(a.intellect, 82);
    EXPECT_EQ(a.attraction, 35);
    EXPECT_EQ(a.income, 40);
    EXPECT_EQ(a.youth, 20);
    EXPECT_EQ(a.conscience, 9);
    // Money and stamina are not in the file; the loader starts them at 100.
    EXPECT_EQ(a.money, 100);
    EXPECT_EQ(a.stamina, 100);
    EXPECT_EQ(a.cars + a.campaigners + a.posters + a.is_human + a.confined_days, 0);
    EXPECT_STREQ(campaign.candidates[1].name, "Corvina");
    EXPECT_EQ(row_text(0), "Ambrose...OK");
    EXPECT_EQ(row_text(1), "Corvina...OK");
    // It leaves candidate_count to its caller.
    EXPECT_EQ(campaign.candidate_count, 0);
}

TEST(CampaignRoster, NamesAndTraitsAsWritten) {
    // The second record begins with its comma, so its name is empty and still accepted. Only the
    // conscience is held to a narrow range; the other traits keep negative values and zero.
    ASSERT_EQ(load(" Big  Al ,0,-5,+12 dollars,  7,0\n,1,1,1,1,-3\nTwentyFiveCharactersLong!,1,1,1,1,11\n"
                   "Clamp,99999,-99999,1,1,10"),
              4);
    EXPECT_STREQ(campaign.candidates[0].name, " Big  Al ");
    EXPECT_EQ(campaign.candidates[0].intellect, 0);
    EXPECT_EQ(campaign.candidates[0].attraction, -5);
    EXPECT_EQ(campaign.candidates[0].income, 12);
    EXPECT_EQ(campaign.candidates[0].youth, 7);
    // Conscience is held to 1..10.
    EXPECT_EQ(campaign.candidates[0].conscience, 1);
    EXPECT_STREQ(campaign.candidates[1].name, "");
    EXPECT_EQ(campaign.candidates[1].conscience, 1);
    // A name keeps its first 19 characters.
    EXPECT_STREQ(campaign.candidates[2].name, "TwentyFiveCharacter");
    EXPECT_EQ(campaign.candidates[2].conscience, 10);
    // Numbers out of range are read as the nearest bound; the last record
    // needs no newline.
    EXPECT_EQ(campaign.candidates[3].intellect, 32767);
    EXPECT_EQ(campaign.candidates[3].attraction, -32768);
    EXPECT_EQ(campaign.candidates[3].conscience, 10);
}

// The count and the announced lines differ when a good record comes before a bad one: the first is
// already printed when the load fails and returns 0. An empty line is a name ended by a newline
// where a comma is required, hence an error, while stray text that meets the end of file just ends
// the roster. A comment after a conscience joins it to the next name, "5 Bo", which ends with a
// comma and so fails like a seventh field.
TEST(CampaignRoster, CommentsLinesAndEnds) {
    // clang-format off
    struct Case {
        const char* what;
        std::string text;
        int count;              // what load_roster returns
        int announced;          // how many "...OK" lines it printed
        const char* last_line;  // the row under them
    } cases[] = {
        {"comment lines at the top and between records",
         ";name,intellect\n;\nAl,1,2,3,4,5\n; next\nBo,1,2,3,4,5\n", 2, 2, ""},
        {"a name broken by a comment", "Al;ber\nbert,1,2,3,4,5\n", 1, 1, ""},
        {"a comment after the last conscience is harmless", "Al,1,2,3,4,5 ; the end\n", 1, 1, ""},
        {"CR LF lines", "Al,1,2,3,4,5\r\nBo,1,2,3,4,5\r\n", 2, 2, ""},
        {"text after the last newline without a comma is ignored", "Al,1,2,3,4,5\nstray text", 1, 1, ""},
        {"Ctrl-Z ends the roster", "Al,1,2,3,4,5\n\x1a" "Bo,1,2,3,4,5\n", 1, 1, ""},
        {"an empty file", "", 0, 0, ""},
        {"only comments", ";one\n;two\n", 0, 0, ""},
        {"one empty line at the end", "Al,1,2,3,4,5\n\n", 0, 1, "File Read Error"},
        {"an empty line between records", "Al,1,2,3,4,5\n\nBo,1,2,3,4,5\n", 0, 1, "File Read Error"},
        {"a comment after a conscience that is not the last", "Al,1,2,3,4,5 ;x\nBo,1,2,3,4,5\n", 0, 0,
         "File Read Error"},
        {"case 1: a line without a comma", "Al\n", 0, 0, "File Read Error"},
        {"case 2: the intellect ends the line", "Al,1\n", 0, 0, "File Read Error"},
        {"case 3: the attraction ends the line", "Al,1,2\n", 0, 0, "File Read Error"},
        {"case 4: the income ends the file", "Al,1,2,3", 0, 0, "File Read Error"},
        {"case 5: the youth ends the line", "Al,1,2,3,4\n", 0, 0, "File Read Error"},
        {"case 6: a seventh field", "Al,1,2,3,4,5,6\n", 0, 0, "File Read Error"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.text), c.count);
        int announced = 0;
        while (row_text(announced).ends_with("...OK")) ++announced;
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(row_text(announced), c.last_line);
        // Nothing may follow the error line, or the last "...OK" if there was no error.
        EXPECT_EQ(row_text(announced + 1), "");
    }
    // The table checks only counts and rows, so this record is loaded again to see the joined name
    // itself.
    load("Al;ber\nbert,1,2,3,4,5\n");
    EXPECT_STREQ(campaign.candidates[0].name, "Albert");
}

TEST(CampaignRoster, AFailureDropsTheRecordsAlreadyAnnounced) {
    // The third record's attraction ends with a newline where a comma is due, so the whole load
    // gives 0.
    EXPECT_EQ(load("Al,1,2,3,4,5\nBo,1,2,3,4,5\nCy,1,2\n"), 0);
    EXPECT_EQ(row_text(0), "Al...OK");
    EXPECT_EQ(row_text(1), "Bo...OK");
    EXPECT_EQ(row_text(2), "File Read Error");
}

TEST(CampaignRoster, TheNinthRecordIsNeverRead) {
    std::string text;
    for (int i = 1; i <= 8; ++i) text += "C" + std::to_string(i) + ",1,2,3,4,5\n";
    // Read as a ninth record, "broken" would be a line without a comma and turn the result into 0
    // with an error on row 8.
    EXPECT_EQ(load(text + "broken\n\n\n"), 8);
    EXPECT_STREQ(campaign.candidates[7].name, "C8");
    EXPECT_EQ(row_text(8), "");
}

TEST(CampaignRoster, AMissingFileNamesItsPath) {
    campaign_reset();
    std::strcpy(campaign.roster_path, "no/such/roster.dat");
    gfx_clear();  // the image and what the toolkit knows of its cells
    scr_goto(0, 0);
    // A missing file returns 0, just as an empty or faulty roster does; only the printed text
    // tells them apart.
    EXPECT_EQ(load_roster(), 0);
    EXPECT_EQ(row_text(0), "");
    EXPECT_EQ(row_text(1), "Error: no/such/roster.dat can't be found.");
}
