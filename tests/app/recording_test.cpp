// The recording's text read and written: its header with the game's
// arguments byte for byte, its keys, a cut-off end, the marks of how the
// game ended; the file written as the game goes and reopened to go on; and
// the saves folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/recording.h"
#include "app/saves.h"
#include "support/game_run.h"
#include "support/saved_games.h"

namespace {

namespace fs = std::filesystem;
using app::recording;
using app::recording_end;

// Parses a text that must be a good recording, putting the parser's reason and the text itself
// into a failure. The check is an EXPECT because ASSERT cannot be used in a function that returns
// a value, so after a failed parse the caller's own checks still run, on whatever was filled in.
recording parsed(const std::string& text) {
    recording rec;
    std::string error;
    EXPECT_TRUE(app::parse_recording(text, rec, error)) << error << "\n" << text;
    return rec;
}

TEST(Recording, TheGamesArgumentsComeBackByteForByte) {
    // Starts at 1, so the zero byte is missing from this string. The case below brings it in with
    // "nul\0inside", whose length of 10 is given outright because a plain literal would end at the
    // zero.
    std::string every_byte;
    for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-d10", "-lother.dat", "-w0", "-s"},
        {""},
        {"two words", "\"quoted\"", "back\\slash", "\\x41 is not A"},
        {every_byte, std::string("nul\0inside", 10)},
        {"-lr\xc3\xa9sum\xc3\xa9.dat", "\t\n\r"},
    };
    for (const auto& args : cases) {
        // A folder's name is kept as byte for byte as an argument.
        const std::string folder = args.empty() ? "/home/you/games" : "/" + args.front();
        // 4294967295 is the largest seed 32 bits can hold; the refused texts further down include
        // 4294967296, one more. The two keys after the header show that the parser finds the right
        // place to start on keys even when the arguments hold quotes, backslashes and line breaks.
        const std::string text = app::recording_header(4294967295u, args, folder) + "ab\n";
        const recording rec = parsed(text);
        EXPECT_EQ(rec.version, 4);
        EXPECT_EQ(rec.seed, 4294967295u);
        EXPECT_EQ(rec.args, args);
        EXPECT_EQ(rec.folder, folder);
        EXPECT_EQ(rec.keys, script_keys("ab"));
        // The header stays five lines of printable text, whatever the bytes.
        const std::string header = text.substr(0, rec.keys_start);
        // The five lines are the name with its version, seed, args, folder and keys, and
        // keys_start is the offset just past the last of them. A line break left raw in an
        // argument, as the "\t\n\r" case would have it, would push the count above five and split
        // the args line.
        EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 5) << header;
        for (char c : header) EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << header;
    }
}

TEST(Recording, MarksSayHowTheGameEnded) {
    // One header serves all the cases, so they differ only in what follows the keys line. The
    // checks on the arguments and on the seed's neighbours below it then show that a mark at the
    // end does not disturb the header.
    const std::string head = app::recording_header(7, {"-d2"}, "/here");
    const struct {
        const char* what;
        std::string keys;
        recording_end end;
        std::string want;
    } cases[] = {
        {"no mark: still open", "<Enter>x\n", recording_end::open, "<Enter>x"},
        {"quit", "<Enter><Esc>y\n<quit>\n", recording_end::quit, "<Enter><Esc>y"},
        {"played to its end", "<Enter>xyz\n<end>\n", recording_end::finished, "<Enter>xyz"},
        {"a mark without keys", "<end>\n", recording_end::finished, ""},
        {"a mark without its line break", "a\n<quit>", recording_end::quit, "a"},
        {"CR LF line breaks", "ab\r\ncd\r\n<end>\r\n", recording_end::finished, "abcd"},
        {"<lt> before the letters of a mark is a key", "<lt>end>\n", recording_end::open, "<lt>end>"},
        // Key names are read in any case: <end> is also the End key. The
        // game writes that key as <End> and the mark on a line of its own.
        {"the End key as the game writes it, last", "<Enter><End>\n", recording_end::open, "<Enter><End>"},
        {"the End key, then the mark", "<End>\n<end>\n", recording_end::finished, "<End>"},
        {"the very last <end> of a file written by hand is the mark", "<Enter><end>", recording_end::finished,
         "<Enter>"},
        {"the End key written in upper case, last, is a key", "<Enter><END>\n", recording_end::open, "<Enter><END>"},
    };
    for (const auto& c : cases) {
        const recording rec = parsed(head + c.keys);
        // Both the mark and the keys are compared, since one wrong reading would upset both: a
        // mark taken for a key adds a key at the end, and an End key taken for the mark loses one
        // and closes a game that is still open.
        EXPECT_EQ(rec.end, c.end) << c.what;
        EXPECT_EQ(rec.keys, script_keys(c.want)) << c.what;
        EXPECT_EQ(rec.args, std::vector<std::string>{"-d2"}) << c.what;
        // Callers use key_ends by the index of a key to find where to go on in the file, so the
        // two lists must stay the same length even when a mark was first met among the keys and is
        // not one of them.
        ASSERT_EQ(rec.key_ends.size(), rec.keys.size()) << c.what;
        // The written form of each end. An open game has no mark, so the empty string can be
        // appended without a special case, as put_save does below; the other two carry their own
        // line break.
        EXPECT_EQ(app::recording_mark(c.end), c.end == recording_end::open   ? ""
                                              : c.end == recording_end::quit ? "<quit>\n"
                                                                             : "<end>\n");
    }
}

TEST(Recording, ACutOffEndLosesOnlyTheKeyBeingWritten) {
    // This text mixes single letters, named keys, a key given by its code, an escaped "<", line
    // breaks and a data line, so the cuts below fall inside each of these forms in turn.
    const std::string full = app::recording_header(12, {"-w0"}, "/here") +
                             "<Enter><Space>ab\n<data 0123456789abcdef ->\n<Down><x4838><lt>\nz";
    const recording whole = parsed(full);
    // Enter, Space, a, b, Down, x4838, lt and z make eight; the data line between them adds none.
    // ASSERT, because the loop below takes its expected keys from this list.
    ASSERT_EQ(whole.keys.size(), 8u);
    for (size_t length = whole.keys_start; length <= full.size(); ++length) {
        SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
        const recording rec = parsed(full.substr(0, length));
        // Counts the keys whose text lies wholly within the cut. key_ends holds offsets from the
        // start of the file, just past each key: <Enter> is seven characters, so a cut six bytes
        // after keys_start expects no key and one at seven bytes expects the first.
        size_t whole_keys = 0;
        while (whole_keys < whole.key_ends.size() && whole.key_ends[whole_keys] <= length) ++whole_keys;
        EXPECT_EQ(rec.keys, std::vector<uint16_t>(whole.keys.begin(), whole.keys.begin() + whole_keys));
        EXPECT_EQ(rec.end, recording_end::open);
    }
    // Cut inside the header there is nothing to play.
    for (size_t length = 0; length < whole.keys_start; ++length) {
        recording rec;
        std::string error;
        EXPECT_FALSE(app::parse_recording(full.substr(0, length), rec, error)) << length;
    }
}

TEST(Recording, TheDataLineIsNoKeyAndSaysWhereItStood) {
    const std::string head = app::recording_header(3, {}, "/here");
    const struct {
        const char* what;
        std::string keys;
        bool has_data;
        size_t keys_before_data;
        std::string want;
    } cases[] = {
        {"after the first key", "<Enter>\n<data 0123456789abcdef fedcba9876543210>\n<Space>a\n", true, 1,
         "<Enter><Space>a"},
        {"a file it could not read", "ab\n<data - ->\nc\n<end>\n", true, 2, "abc"},
        {"cut off in the data line", "<Enter>\n<data 0123456789ab", false, 0, "<Enter>"},
        {"none yet", "<Enter>\n", false, 0, "<Enter>"},
    };
    // The cases cover a full data line, one with "-" for both hashes, one cut off in the middle
    // and none at all. The cut one counts as no data line and is no error either, so a game
    // stopped while writing it can still be read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const recording rec = parsed(head + c.keys);
        EXPECT_EQ(rec.has_data, c.has_data);
        // The count is compared only where a data line was found. It is the number of keys
        // standing before that line: "ab", the data line, then "c" gives 2, while the keys
        // themselves read on as "abc".
        if (c.has_data) {
            EXPECT_EQ(rec.keys_before_data, c.keys_before_data);
        }
        EXPECT_EQ(rec.keys, script_keys(c.want));
        ASSERT_EQ(rec.key_ends.size(), rec.keys.size());
        // Each key's end is where it is in the file.
        for (size_t i = 0; i < rec.keys.size(); ++i) EXPECT_GT(rec.key_ends[i], rec.keys_start);
    }
    // Here the line comes from data_line rather than from text typed into the test, so writer and
    // parser are held to the same form, with a hash in one place and "-" in the other.
    EXPECT_EQ(parsed(head + "a\n" + app::data_line({"0123456789abcdef", "-"})).data,
              (app::data_hashes{"0123456789abcdef", "-"}));
    // A recording of version 2 has no folder and no data line: such a line there is no key.
    recording rec;
    std::string error;
    // The same line that versions 3 and 4 take as data is refused here, so the parser must look at
    // the version before it decides what "<data" means.
    EXPECT_FALSE(app::parse_recording("kavotia recording 2\nseed 1\nargs\nkeys\n<data - ->\n", rec, error));
    EXPECT_EQ(parsed("kavotia recording 2\nseed 1\nargs\nkeys\nab\n").version, 2);
}

// The roster the game read goes in before the keys line once it is read,
// with the data line after the keys so far: every byte comes back, the
// keys keep their places, and a file reopened without one takes it there.
TEST(Recorder, TheRosterGoesInBeforeTheKeysWithItsDataLine) {
    // Starts at 0, unlike the argument test's string, so the roster holds the zero byte as well.
    // With the quotes and both kinds of line break before it, the roster line has to escape
    // whatever is not printable.
    std::string every_byte;
    for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
    const std::string roster = "Ambrose,82,35,40,20,9\r\n\"Cy\",1,2,3,4,15\n" + every_byte;
    const app::data_hashes data{app::bytes_hash(roster), "-"};
    const std::vector<uint16_t> before = script_keys("<Enter>ab"), after = script_keys("<Space>c<Esc>");
    const std::string path = temp_dir() + "/game.rec";
    std::string error;
    // Both ways of making the file, at one go and by reopening, must lead to this same recording.
    // The data line has to stand after the three keys of `before`, and the keys on both sides of
    // it must join up with none lost or doubled.
    auto check = [&](const recording& rec) {
        EXPECT_EQ(rec.version, 4);
        EXPECT_TRUE(rec.has_roster);
        EXPECT_EQ(rec.roster, roster);
        EXPECT_EQ(rec.args, std::vector<std::string>{"-lmy.dat"});
        EXPECT_EQ(rec.folder, "/here");
        EXPECT_TRUE(rec.has_data);
        EXPECT_EQ(rec.data, data);
        EXPECT_EQ(rec.keys_before_data, before.size());
        std::vector<uint16_t> all = before;
        all.insert(all.end(), after.begin(), after.end());
        EXPECT_EQ(rec.keys, all);
    };
    {
        app::recorder r;
        ASSERT_TRUE(r.create(path, false, error)) << error;
        r.write_header(5, {"-lmy.dat"}, "/here");
        for (uint16_t key : before) r.write_key(key);
        // The file is read while the recorder still has it open: the keys are already there, but
        // the roster line comes only with write_roster, which must then make room for it ahead of
        // keys already written.
        EXPECT_FALSE(parsed(read_file(path)).has_roster);
        r.write_roster(roster, data);
        for (uint16_t key : after) r.write_key(key);
        ASSERT_TRUE(r.close(error)) << error;
    }
    const std::string text = read_file(path);
    check(parsed(text));
    // The search begins at the line break so that only a line starting with the word matches; the
    // + 1 steps over that break, and 8 is the length of `roster "`.
    EXPECT_EQ(text.substr(text.find("\nroster ") + 1, 8), "roster \"") << text;
    // The header and the roster line are printable text, whatever the bytes.
    for (char c : text) EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126)) << text;

    // A save cut off before the roster was read goes on and takes it.
    const std::string cut = app::recording_header(5, {"-lmy.dat"}, "/here") + "<Enter>ab";
    write_file(path, cut);
    const recording rec = parsed(cut);
    EXPECT_FALSE(rec.has_roster);
    {
        app::recorder r;
        ASSERT_TRUE(r.reopen(path, error)) << error;
        // A reopened recorder did not write the header itself, so it is told where the keys line
        // stands, as the parser found it. This has to come before write_roster, which puts its
        // line in front of that place.
        r.set_keys_line(rec.keys_line);
        // The end of the last key is also the end of this file, so nothing is cut away and writing
        // goes on right behind the "b".
        ASSERT_TRUE(r.go_on_from(rec.key_ends.back(), error)) << error;
        r.write_roster(roster, data);
        for (uint16_t key : after) r.write_key(key);
        ASSERT_TRUE(r.close(error)) << error;
    }
    // Comparing bytes is stricter than parsing again: line breaks and the order of the lines must
    // also come out as if the game had never stopped.
    EXPECT_EQ(read_file(path), text) << "the same file as the game recorded at one go";
}

// The form before the roster line: each recording the game writes and its
// version 3 form, and one already of version 3 as it is.
TEST(Recording, TheFormBeforeTheRosterLineLeavesOutOnlyThatLine) {
    // These lines are the same in versions 3 and 4, so the expected old form differs from the new
    // one only in its first line and the missing roster line.
    const std::string head = "seed 5\nargs \"-lmy.dat\"\nfolder \"/here\"\n";
    const std::string keys = "keys\n<Enter>\n<data 0406433db4720277 ->\nab\n<end>\n";
    const std::string v3 = "kavotia recording 3\n" + head + keys;
    // An empty `old` means that no version 3 form is to be had, as for version 2. The first roster
    // holds an escaped "keys" between line breaks, so taking out the wrong stretch of text would
    // show; the second case is cut off before the roster and the data line.
    const struct {
        const char* name;
        std::string text;
        std::string old;
    } cases[] = {
        {"its roster inside", "kavotia recording 4\n" + head + "roster \"A,1,1,1,1,1\\x0Akeys\\x0A\"\n" + keys, v3},
        {"its roster not read yet", "kavotia recording 4\n" + head + "keys\n<Enter>a",
         v3.substr(0, v3.find("<Enter>")) + "<Enter>a"},
        {"of version 3", v3, v3},
        {"of version 2", "kavotia recording 2\nseed 5\nargs\nkeys\nab\n", ""},
    };
    for (const auto& c : cases) {
        const recording rec = parsed(c.text);
        const std::string old = app::in_version_3(c.text, rec);
        EXPECT_EQ(old, c.old) << c.name;
        // An empty text is no recording, so there is nothing to read back.
        if (old.empty()) continue;
        const recording back = parsed(old);
        EXPECT_EQ(back.version, 3) << c.name;
        EXPECT_EQ(back.args, rec.args) << c.name;
        EXPECT_EQ(back.folder, rec.folder) << c.name;
        EXPECT_EQ(back.keys, rec.keys) << c.name;
        EXPECT_EQ(back.end, rec.end) << c.name;
    }
}

TEST(Recording, TheFirstRecordingsStillRead) {
    // The oldest form has only a seed=N line, with the keys straight after it: no arguments, no
    // folder and no keys line. It is reported as version 1, its line break may be CR LF, and the
    // break between "ab" and "cd" is no key.
    const recording rec = parsed("seed=99\r\n<Enter>ab\ncd");
    EXPECT_EQ(rec.version, 1);
    EXPECT_EQ(rec.seed, 99u);
    EXPECT_TRUE(rec.args.empty());
    EXPECT_EQ(rec.keys, script_keys("<Enter>abcd"));
    // A seed line without a line break or keys is still a whole recording of this form, with no
    // keys in it.
    EXPECT_EQ(parsed("seed=0").keys.size(), 0u);
}

TEST(Recording, WhatIsNoRecordingIsRefusedWithAReason) {
    const struct {
        std::string text;
        const char* words;
    } cases[] = {
        {"", "is no recording"},
        {"no seed here\nabc\n", "is no recording"},
        {"seed=x\nab\n", "seed=N"},
        {"seed=4294967296\n", "seed=N"},
        {"kavotia recording 5\nseed 1\nargs\nfolder\nkeys\n", "another kavotia"},
        {"kavotia recording 4\nseed 1\nargs\nkeys\n", "where its folder line"},
        {"kavotia recording 4\nseed 1\nargs\nfolder\nroster \"a\" \"b\"\nkeys\n", "other than one roster"},
        {"kavotia recording 4\nseed 1\nargs\nfolder\nroster \"a\nkeys\n", "closing \" in its roster line"},
        {"kavotia recording 4\nseed 1\nargs\nfolder \"\\q\"\nkeys\n",
         "unknown escape at character 2 of its folder line"},
        {"kavotia recording 3\nseed 1\nargs\nfolder\nroster \"a\"\nkeys\n", "where its keys line"},
        {"kavotia recording 3\nseed 1\nargs\nkeys\n", "where its folder line"},
        {"kavotia recording 3\nseed 1\nargs\nfolder \"/a\" \"/b\"\nkeys\n", "more than one folder"},
        {"kavotia recording 3\nseed 1\nargs\nfolder\nkeys\n<data 12 34>\n", "unknown key <data 12 34>"},
        {"kavotia recording 2\nseed 1\nargs\n", "cut off before its keys"},
        {"kavotia recording 2\nargs\nseed 1\nkeys\n", "where its seed line"},
        {"kavotia recording 2\nseed -1\nargs\nkeys\n", "no seed"},
        {"kavotia recording 2\nseed 1\nargs \"-d2\nkeys\n", "closing \""},
        {"kavotia recording 2\nseed 1\nargs -d2\nkeys\n", "does not begin with \""},
        {"kavotia recording 2\nseed 1\nargs \"\\q\"\nkeys\n", "unknown escape"},
        {"kavotia recording 2\nseed 1\nargs\nkeys now\n", "keys line"},
        {"kavotia recording 2\nseed 1\nargs\nkeys\n<Nope>a\n", "unknown key <Nope>"},
        {"kavotia recording 2\nseed 1\nargs\nkeys\n<Ent\nab\n", "unclosed"},
        {"kavotia recording 2\nseed 1\nargs\nkeys\n\x01\n", "cannot be typed"},
    };
    for (const auto& c : cases) {
        recording rec;
        std::string error;
        EXPECT_FALSE(app::parse_recording(c.text, rec, error)) << c.text;
        // Only a telling piece of each message is looked for, so its wording may change around
        // that piece. Checking the reason as well as the refusal makes sure that a text is turned
        // down for the fault it was written to show and not for some other.
        EXPECT_NE(error.find(c.words), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(Recorder, KeysGoOnShortLinesAndAReopenedFileGoesOnAfterItsLastKey) {
    const std::string path = temp_dir() + "/game.rec";
    std::vector<uint16_t> keys;
    // Builds forty keys, one for each turn, whose texts are seven, one and seven characters long
    // in rotation. The uneven widths make the recorder break its lines at changing places, and
    // keys[i] stays the i-th key written.
    for (int i = 0; i < 40; ++i) {
        const std::vector<uint16_t> some = script_keys(i % 3 == 0 ? "<Enter>" : i % 3 == 1 ? "x" : "<x4838>");
        keys.insert(keys.end(), some.begin(), some.end());
    }
    std::string error;
    {
        app::recorder r;
        ASSERT_TRUE(r.create(path, false, error)) << error;
        r.write_header(5, {"-d3"}, "/here");
        // Only the first thirty go in now; the other ten are written after the file is reopened.
        for (size_t i = 0; i < 30; ++i) r.write_key(keys[i]);
        // Each key is in the file as soon as it is written.
        EXPECT_EQ(parsed(read_file(path)).keys, std::vector<uint16_t>(keys.begin(), keys.begin() + 30));
        r.write_end(recording_end::quit);
        ASSERT_TRUE(r.close(error)) << error;
    }
    const std::string text = read_file(path);
    size_t line_start = 0;
    // Measures each line without its line break, the header's lines included. line_start moves
    // past the break before the next search, or the same break would be found again.
    for (size_t eol = text.find('\n'); eol != std::string::npos; eol = text.find('\n', line_start)) {
        EXPECT_LE(eol - line_start, app::RECORDING_LINE) << text;
        line_start = eol + 1;
    }
    const recording first = parsed(text);
    EXPECT_EQ(first.end, recording_end::quit);

    // Go on after the 17th key: the mark and what followed it are gone.
    {
        app::recorder r;
        ASSERT_TRUE(r.reopen(path, error)) << error;
        EXPECT_EQ(read_file(path), text) << "nothing changes until it goes on";
        // Index 16 is the 17th key, so keys 0 to 16 stay and writing goes on with index 17.
        // Thirteen keys and the quit mark are dropped; were the mark left in, the file would hold
        // a mark in the middle of its keys.
        ASSERT_TRUE(r.go_on_from(first.key_ends[16], error)) << error;
        for (size_t i = 17; i < 40; ++i) r.write_key(keys[i]);
        r.write_end(recording_end::finished);
        ASSERT_TRUE(r.close(error)) << error;
    }
    // Spelled out as the part kept and the part written anew; together they are all forty keys in
    // their first order.
    std::vector<uint16_t> want(keys.begin(), keys.begin() + 17);
    want.insert(want.end(), keys.begin() + 17, keys.end());
    const recording again = parsed(read_file(path));
    EXPECT_EQ(again.keys, want);
    EXPECT_EQ(again.args, std::vector<std::string>{"-d3"});
    EXPECT_EQ(again.end, recording_end::finished);

    // One that is there is not taken for a new game.
    app::recorder other;
    // With true, create refuses a path where a file already stands, and `path` still holds the
    // game above. The other calls pass false, which also lets /dev/full be opened below.
    EXPECT_FALSE(other.create(path, true, error));
}

TEST(Recorder, AFileThatCannotTakeTheKeysSaysSo) {
    // /dev/full takes the file open but no byte written to it.
    app::recorder r;
    std::string error;
    ASSERT_TRUE(r.create("/dev/full", false, error)) << error;
    r.write_header(1, {}, "/");
    r.write_key(script_keys("a")[0]);
    // A failed write is reported here and not by the single write calls, so the result of close
    // has to be looked at before a recording is taken as saved. The message must speak of space,
    // since a full disk is the error this device gives.
    EXPECT_FALSE(r.close(error));
    EXPECT_NE(error.find("space"), std::string::npos) << error;
}

// A save with this end, written `age` seconds ago.
void put_save(const std::string& dir, const std::string& name, recording_end end, int age) {
    const std::string path = dir + "/" + name;
    write_file(path, app::recording_header(1, {}, "/") + "<Enter>\n" + app::recording_mark(end));
    // The time is set after the writing, because writing the file would set it to now again.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
}

TEST(Saves, TheFolderFollowsXdgStateHomeElseHome) {
    // Copied into strings, since the pointers getenv gives need not survive the setenv calls
    // below. The checks up to where the values are put back are EXPECTs, so a failing one does not
    // leave the changed environment to later tests.
    const std::string old_state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string error;
    setenv("XDG_STATE_HOME", "/some/state", 1);
    setenv("HOME", "/home/voter", 1);
    EXPECT_EQ(app::saves_folder(error), "/some/state/kavotia");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: not to be used
    EXPECT_EQ(app::saves_folder(error), "/home/voter/.local/state/kavotia");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(app::saves_folder(error), "/home/voter/.local/state/kavotia");
    setenv("HOME", old_home.c_str(), 1);
    setenv("XDG_STATE_HOME", old_state.c_str(), 1);

    // Neither "a" nor "b" exists yet, so the parents have to be made too.
    const std::string dir = temp_dir() + "/a/b/kavotia";
    ASSERT_TRUE(app::make_saves_folder(dir, error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    // The mask leaves out the file type bits of st_mode. 0700 lets only the owner list or open the
    // folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(app::make_saves_folder(dir, error)) << "a folder that is there is fine";
    write_file(dir + "/file", "");
    // An ordinary file in the folder's place is an error, unlike a folder that is already there.
    EXPECT_FALSE(app::make_saves_folder(dir + "/file", error));
}

TEST(Saves, ANewGameIsNamedByItsStartAndNeverTakesAnothersFile) {
    const std::string dir = temp_dir();
    // The name is made from local time, so the zone is fixed for the test; tzset makes the library
    // take up the change, both here and after the variable is removed at the end.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t when = 1700000000;  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(app::new_save_name(dir, when), dir + "/2023-11-14_22-13-20.rec");
    write_file(dir + "/2023-11-14_22-13-20.rec", "");
    // The number is added only when the plain name is taken, and it starts at 2. An empty file is
    // enough to take a name, so a game that has written nothing yet keeps its own.
    EXPECT_EQ(app::new_save_name(dir, when), dir + "/2023-11-14_22-13-20-2.rec");
    write_file(dir + "/2023-11-14_22-13-20-2.rec", "");
    EXPECT_EQ(app::new_save_name(dir, when), dir + "/2023-11-14_22-13-20-3.rec");
    unsetenv("TZ");
    tzset();
}

TEST(Saves, ResumeFindsTheUnfinishedGamePlayedLast) {
    const std::string dir = temp_dir();
    EXPECT_EQ(app::latest_unfinished_save(dir), "");
    const std::string a = "2024-01-01_00-00-01.rec", b = "2024-01-01_00-00-02.rec";
    put_save(dir, a, recording_end::open, 300);
    // A game that was quit can be resumed just like one left open, so this one, 200 seconds old,
    // goes ahead of the first at 300.
    put_save(dir, b, recording_end::quit, 200);
    put_save(dir, "2024-01-01_00-00-03.rec", recording_end::finished, 100);                         // played to its end
    write_file(dir + "/2024-01-01_00-00-04.rec", "not a recording");                                // unreadable
    write_file(dir + "/2024-01-01_00-00-05.txt", app::recording_header(1, {}, "/") + "<Enter>\n");  // no save
    write_file(dir + "/2024-01-01_00-00-06.rec", "seed=1\n<Enter>\n");  // without its options
    put_save(dir, "mine.rec", recording_end::open, 0);                  // not a name the game gives
    // Newer than both real candidates, so it would be picked if a recording of the first form,
    // which keeps no arguments, were accepted.
    fs::last_write_time(dir + "/2024-01-01_00-00-06.rec", fs::file_time_type::clock::now());
    EXPECT_EQ(app::latest_unfinished_save(dir), dir + "/" + b);
    fs::remove(dir + "/" + b);
    // With the later game gone the older one is found, and the newer files that do not qualify are
    // still passed over.
    EXPECT_EQ(app::latest_unfinished_save(dir), dir + "/" + a);
    // A folder that does not exist gives the same answer as an empty one, so a first start needs
    // no check of its own.
    EXPECT_EQ(app::latest_unfinished_save(dir + "/none"), "");
}

TEST(Saves, FinishedGamesBeyondTheLastTwentyAreRemoved) {
    const std::string dir = temp_dir();
    // Adding 10 keeps the seconds at two digits, from 10 to 34, so each name has the form the game
    // gives.
    const auto done = [](int i) { return "2024-01-01_00-01-" + std::to_string(10 + i) + ".rec"; };
    // The ages run from 1000 seconds for i = 0 down to 976 for i = 24, so a higher i is a newer
    // game by its time and by its name.
    for (int i = 0; i < 25; ++i) put_save(dir, done(i), recording_end::finished, 1000 - i);
    // This save and the next are far older than the finished ones but not played to their end, so
    // they must neither be removed nor count towards the twenty.
    put_save(dir, "2024-01-01_00-00-01.rec", recording_end::open, 5000);
    put_save(dir, "2024-01-01_00-00-02-2.rec", recording_end::quit, 5000);
    write_file(dir + "/other.txt", "");
    app::prune_finished_saves(dir);
    // Of 25 finished games the newest twenty stay, so i = 0 to 4 are gone and 5 to 24 are left.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(fs::exists(dir + "/" + done(i)), i >= 5) << i;
    for (const char* kept : {"2024-01-01_00-00-01.rec", "2024-01-01_00-00-02-2.rec", "other.txt"})
        EXPECT_TRUE(fs::exists(dir + "/" + kept)) << kept;
}

}  // namespace
