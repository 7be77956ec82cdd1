// The settings file: what each key takes, how a bad line is reported and
// the rest still read, and how --save-settings rewrites a file it keeps.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/apply_settings.h"
#include "app/options.h"
#include "app/settings.h"
#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;
using app::parse_settings;
using app::settings;
using strings = std::vector<std::string>;

// Complaints carry the name passed here, hence the "my.conf:" that the tests below expect. Each
// test hands in a fresh vector, so whatever it holds afterwards came from that one parse.
settings parse(const std::string& text, strings& complaints) { return parse_settings(text, "my.conf", complaints); }

TEST(Settings, EveryKeyWithItsValues) {
    strings complaints;
    // The layouts differ on purpose: blanks around the line, none around the equals sign, a CRLF
    // ending, an empty line and an indented comment. None of them may leak into a value or count
    // as a bad line.
    settings s = parse(
        "# the window\n"
        "display = window\n"
        "  palette=amber  \n"
        "fullscreen = yes\r\n"
        "size = 1280x960\n"
        "\n"
        "scaling = whole\n"
        "hold = yes\n"
        "speak = yes\n"
        "keep-speaking = yes\n"
        "   # the game\n"
        "days = 12\n"
        "wait = 0\n"
        "show-actions = on\n"
        "roster = /home/ann/my roster.dat\n",
        complaints);
    EXPECT_EQ(complaints, strings{});
    EXPECT_EQ(s.display, "window");
    EXPECT_EQ(s.palette, "amber");
    EXPECT_EQ(s.fullscreen, true);
    EXPECT_EQ(s.size, (app::window_size{1280, 960}));
    EXPECT_EQ(s.scaling, "whole");
    // The plain "yes" means the persons only; holding for every candidate takes the separate word
    // "all".
    EXPECT_EQ(s.hold, app::hold_choice::persons);
    EXPECT_EQ(s.speak, true);
    EXPECT_EQ(s.keep_speaking, true);
    EXPECT_EQ(s.days, 12);
    EXPECT_EQ(s.wait, 0);
    EXPECT_EQ(s.show_actions, true);
    // Blanks are trimmed at the ends of a value but kept inside it, so a path with a space needs
    // no quotes.
    EXPECT_EQ(s.roster, "/home/ann/my roster.dat");
}

TEST(Settings, AnEmptyFileSetsNothing) {
    strings complaints;
    settings s = parse("", complaints);
    EXPECT_TRUE(complaints.empty());
    // A string has no conversion to bool, so display, palette and the like are asked whether they
    // hold a value at all, not whether the text is empty. One key set by mistake is enough to
    // fail.
    EXPECT_FALSE(s.display || s.palette || s.fullscreen || s.size || s.scaling || s.hold || s.speak ||
                 s.keep_speaking || s.days || s.wait || s.show_actions || s.roster);
}

TEST(Settings, ABadLineIsReportedWithItsNumberAndTheOthersStillApply) {
    // Some rows are edge cases: an empty key counts as an unknown one, a # after a value belongs
    // to the value, 9999999999 must be refused although it does not fit in 32 bits, and 256
    // characters are one more than a roster name may have.
    struct case_ {
        std::string line;
        // Only the part after the file name and line number. A refused value is echoed as "key =
        // value" with its spacing made regular, so "wait =" comes back as "wait = " before the
        // colon.
        std::string complaint;
    } cases[] = {
        {"colour = green", "unknown key \"colour\""},
        {"palette green", "expected key = value"},
        {"= green", "unknown key \"\""},
        {"display = tv", "display = tv: expected window, terminal, text or none"},
        {"palette = blue", "palette = blue: expected white, green, amber or paper"},
        {"palette = green # mine", "palette = green # mine: expected white, green, amber or paper"},
        {"fullscreen = maybe", "fullscreen = maybe: expected yes or no"},
        {"size = 1280", "size = 1280: expected WIDTHxHEIGHT, from 320x240 to 16384x16384"},
        {"size = 100x100", "size = 100x100: expected WIDTHxHEIGHT, from 320x240 to 16384x16384"},
        {"size = 1280x-960", "size = 1280x-960: expected WIDTHxHEIGHT, from 320x240 to 16384x16384"},
        {"scaling = zoom", "scaling = zoom: expected fit, whole or stretch"},
        {"hold = until read", "hold = until read: expected yes, no or all"},
        {"keep-speaking = always", "keep-speaking = always: expected yes or no"},
        {"speak = loudly", "speak = loudly: expected yes or no"},
        {"days = 0", "days = 0: expected a number from 1 to 60"},
        {"days = 61", "days = 61: expected a number from 1 to 60"},
        {"days = 9999999999", "days = 9999999999: expected a number from 1 to 60"},
        {"days = ten", "days = ten: expected a number from 1 to 60"},
        {"wait = 4", "wait = 4: expected a number from 0 to 3"},
        {"wait =", "wait = : expected a number from 0 to 3"},
        {"show-actions = sometimes", "show-actions = sometimes: expected yes or no"},
        {"roster =", "roster = : expected a file name of 1 to 255 characters"},
        {"roster = " + std::string(256, 'r'),
         "roster = " + std::string(256, 'r') + ": expected a file name of 1 to 255 characters"},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.line);
        strings complaints;
        // The bad line is the third: the comment above it must be counted in the numbering though
        // it sets nothing. The days line below it shows that reading goes on after a complaint.
        settings s = parse("palette = green\n# a comment\n" + c.line + "\ndays = 7\n", complaints);
        // Comparing with a list of one also rules out a second complaint about the same line or
        // about its neighbours.
        EXPECT_EQ(complaints, strings{"my.conf:3: " + c.complaint});
        // In the rows that are themselves about the palette, this also shows that a refused value
        // leaves the earlier one alone.
        EXPECT_EQ(s.palette, "green");
        EXPECT_EQ(s.days, 7);
    }
}

TEST(Settings, ALaterLineForAKeyWinsAndABadOneKeepsTheEarlier) {
    strings complaints;
    // The days go from 5 to 6, both valid, so the later wins. The wait of 9 is out of range and
    // leaves the 2 in place.
    settings s = parse("days = 5\ndays = 6\nwait = 2\nwait = 9\n", complaints);
    EXPECT_EQ(s.days, 6);
    EXPECT_EQ(s.wait, 2);
    EXPECT_EQ(complaints, strings{"my.conf:4: wait = 9: expected a number from 0 to 3"});
}

TEST(Settings, YesAndNoInTheirUsualForms) {
    // The word is streamed into the failure message, since there is no scoped trace here to tell
    // which of the four failed.
    for (const char* yes : {"yes", "true", "on", "1"}) {
        strings complaints;
        EXPECT_EQ(parse(std::string("fullscreen = ") + yes, complaints).fullscreen, true) << yes;
    }
    for (const char* no : {"no", "false", "off", "0"}) {
        strings complaints;
        EXPECT_EQ(parse(std::string("fullscreen = ") + no, complaints).fullscreen, false) << no;
    }
}

TEST(Settings, AHoldIsNoneThePersonsOrAllAndIsWrittenBackAsItWasRead) {
    // The written word is the regular form, not the user's spelling: "on" is written as "yes" and
    // "0" as "no", and each still reads back as the same choice.
    struct Case {
        const char* value;
        app::hold_choice read;
        const char* written;
    } cases[] = {
        {"yes", app::hold_choice::persons, "yes"}, {"on", app::hold_choice::persons, "yes"},
        {"no", app::hold_choice::none, "no"},      {"0", app::hold_choice::none, "no"},
        {"all", app::hold_choice::all, "all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        strings complaints;
        const settings s = parse(std::string("hold = ") + c.value, complaints);
        EXPECT_EQ(complaints, strings{});
        // This must stop the test when no hold was set, because the lines below dereference it.
        ASSERT_TRUE(s.hold);
        EXPECT_EQ(*s.hold, c.read);
        EXPECT_STREQ(app::hold_word(*s.hold), c.written);
        // Starting from none, a parse that returned true without storing anything would be caught
        // in the persons and all rows.
        app::hold_choice again = app::hold_choice::none;
        EXPECT_TRUE(app::parse_hold(app::hold_word(*s.hold), again));
        EXPECT_EQ(again, c.read);
    }
    // Words are matched with their case, so "All" is refused. Starting from all, a failed parse
    // that reset its output to none would show.
    app::hold_choice kept = app::hold_choice::all;
    EXPECT_FALSE(app::parse_hold("All", kept));
    EXPECT_EQ(kept, app::hold_choice::all) << "a word it does not take changes nothing";
}

TEST(Settings, TheUsersFile) {
    EXPECT_EQ(app::settings_path("/home/ann", ""), "/home/ann/.config/kavotia/kavotia.conf");
    EXPECT_EQ(app::settings_path("/home/ann", "/cfg"), "/cfg/kavotia/kavotia.conf");
    // A relative second argument is treated like an empty one: the path falls back to .config
    // under the home directory. Only an absolute one replaces it.
    EXPECT_EQ(app::settings_path("/home/ann", "relative"), "/home/ann/.config/kavotia/kavotia.conf");
    // With neither directory to build on, the result is an empty path rather than one relative to
    // the current directory.
    EXPECT_EQ(app::settings_path("", ""), "");
}

TEST(Settings, SavingKeepsTheOtherLinesAndReplacesTheKeysOwn) {
    // The old text has a key given twice, a line that is no setting, and a last line without
    // blanks or a newline.
    const std::string old_text =
        "# mine\n"
        "palette = green\n"
        "days = 12\n"
        "palette = paper\n"
        "bogus line\n"
        "size=800x600";
    // The first palette line is replaced where it stands and the second dropped. The size line is
    // replaced in the regular spacing and gains its newline, fullscreen, which had no line, goes
    // to the end, and even the bogus line is kept.
    EXPECT_EQ(app::updated_settings(old_text, {{"palette", "amber"}, {"size", "1280x960"}, {"fullscreen", "no"}}),
              "# mine\n"
              "palette = amber\n"
              "days = 12\n"
              "bogus line\n"
              "size = 1280x960\n"
              "fullscreen = no\n");
    EXPECT_EQ(app::updated_settings("", {{"palette", "white"}}), "palette = white\n");
}

TEST(Settings, FilesAreReadAndWrittenWhole) {
    const std::string dir = temp_dir();
    // Neither "new" nor "folder" exists yet, so the write has to create both before the file.
    const std::string path = dir + "/new/folder/kavotia.conf";
    std::string error, text;
    EXPECT_FALSE(app::read_settings_file(path, text, error));
    EXPECT_EQ(error, "No such file or directory");
    ASSERT_TRUE(app::write_settings_file(path, "palette = green\n", error)) << error;
    ASSERT_TRUE(app::read_settings_file(path, text, error)) << error;
    EXPECT_EQ(text, "palette = green\n");
    // No neighbour with the .new ending may be left behind by a successful write.
    EXPECT_FALSE(fs::exists(path + ".new"));
    EXPECT_FALSE(app::read_settings_file(dir, text, error));
    EXPECT_EQ(error, "Is a directory");
    // This is 66560 bytes, 1024 above the limit of 65536, so the read must refuse it instead of
    // returning a part.
    write_file(dir + "/big.conf", std::string(65 * 1024, '#'));
    EXPECT_FALSE(app::read_settings_file(dir + "/big.conf", text, error));
    EXPECT_EQ(error, "larger than 64 KiB");
    // A file where its folder should be: the write fails and says why.
    write_file(dir + "/plain", "");
    EXPECT_FALSE(app::write_settings_file(dir + "/plain/kavotia.conf", "x", error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

}  // namespace

namespace {

// --save-settings keeps speech and the hold, and a run that reads the file
// back has them as the run that saved it had, each way; a new file says
// how to make the spoken text display the default.
TEST(Settings, SpeechAndTheHoldAreSavedAndReadBack) {
    const std::string dir = temp_dir();
    const std::string path = dir + "/kavotia.conf";
    const strings args{"--config=" + path, "--save-settings"};
    using app::hold_choice;
    // The pairs are speech and hold. Keep-speaking is set to the opposite of speech below, so two
    // keys mixed up when saving or reading would show.
    const std::pair<bool, hold_choice> cases[] = {
        {true, hold_choice::persons}, {false, hold_choice::none}, {true, hold_choice::all}};
    // The file stays from one round to the next: the first save creates it, the later two update
    // it. A line left over from an earlier round would be read back as a wrong value.
    for (const auto& [on, hold] : cases) {
        app::options saved;
        saved.display = "text";
        saved.speak = on;
        saved.hold = hold;
        saved.keep_speaking = !on;
        ASSERT_TRUE(app::save_settings(args, saved));
        // A fresh set of options, so nothing can pass over from the saved ones except through the
        // file.
        app::options read;
        strings game_defaults;
        ASSERT_EQ(app::apply_settings({"--config=" + path}, read, game_defaults), 0);
        EXPECT_EQ(read.speak, on);
        EXPECT_EQ(read.hold, hold);
        EXPECT_EQ(read.keep_speaking, !on);
        EXPECT_EQ(read.display, "text");
    }
    const std::string text = read_file(path);
    // Searching backwards from position 0 can match only at the very start, so this asks that the
    // text begins with a comment, still there after two updates.
    EXPECT_EQ(text.rfind("# ", 0), 0u) << text;
    // The advice stands in comment lines, so it sets nothing itself when the file is read.
    EXPECT_NE(text.find("#   display = text\n#   speak = yes\n"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace
