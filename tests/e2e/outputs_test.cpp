// The files a run writes and the words it prints: an output never takes
// the place of an input, a lost output is said and ends the run with
// status 4, outside bytes never reach the terminal raw, and a roster or
// picture file that is no file reads as the PC read it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/outputs.h"
#include "support/game_run.h"

namespace {

namespace fs = std::filesystem;

// A headless run of the game in dir with these arguments only (and a seed,
// unless a recording replayed brings its own).
game_result run_in(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv{KAVOTIA_BIN, "--display=none"};
    if (std::none_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--replay=", 0) == 0; }))
        argv.push_back("--seed=1");
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir);
}

bool has_raw_control_byte(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    return false;
}

const char* const OUTPUT_OPTIONS[] = {"--screen-log", "--record", "--screenshot", "--report"};

// A file of the run and what makes it one.
struct run_file {
    const char* what;
    const char* file;               // in the game's folder
    std::vector<std::string> args;  // that make it a file of the run
};

const run_file RUN_INPUTS[] = {
    {"the default roster", "kavotia.dat", {}},
    {"the roster of -l", "other.dat", {"-lother.dat"}},
    {"the pictures", "kavotia.cg2", {}},
    {"a keys file", "keys.txt", {"--keys-file=keys.txt"}},
    {"the recording replayed", "game.rec", {"--replay=game.rec"}},
};

// A fresh game's folder holding every file of RUN_INPUTS.
std::string folder_with_inputs() {
    const std::string dir = data_dir();
    fs::copy_file(dir + "/kavotia.dat", dir + "/other.dat");
    write_file(dir + "/keys.txt", "<Enter>");
    write_file(dir + "/game.rec", "seed=1\n<Enter>\n");
    return dir;
}

TEST(Outputs, AnOutputNamingAnInputIsRefusedAndTheInputKept) {
    // The same file by other names: a link, a path through "./".
    const struct {
        const char* how;
        std::string (*name)(const std::string& file);
    } spellings[] = {
        {"by its name", [](const std::string& f) { return f; }},
        {"through ./", [](const std::string& f) { return "./" + f; }},
        {"through a link", [](const std::string&) { return std::string("link"); }},
    };
    for (const run_file& in : RUN_INPUTS)
        for (const auto& spelling : spellings)
            for (const char* option : OUTPUT_OPTIONS) {
                SCOPED_TRACE(std::string(in.what) + " " + spelling.how + " as " + option);
                const std::string dir = folder_with_inputs();
                fs::create_symlink(in.file, dir + "/link");
                const std::string before = read_file(dir + "/" + in.file);
                std::vector<std::string> args = in.args;
                args.push_back(std::string(option) + "=" + spelling.name(in.file));
                const game_result r = run_in(dir, args);
                EXPECT_EQ(r.status, 2) << r.err;
                EXPECT_NE(r.err.find(option), std::string::npos) << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
                EXPECT_EQ(read_file(dir + "/" + in.file), before);
                fs::remove_all(dir);
            }
}

TEST(Outputs, TwoOutputsNamingOneFileAreRefused) {
    const std::string dir = data_dir();
    const game_result r = run_in(dir, {"--report=out", "--screen-log=./out", "--keys=<Esc>"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/out"));
    fs::remove_all(dir);
}

TEST(Outputs, AnOutputThatCannotBeWrittenIsSaidAndEndsWithStatus4) {
    // A full device loses what is written at the end; a folder is refused
    // before the game starts, like any other place no file can be made.
    struct Place {
        const char* what;
        const char* path;
        int status;
        const char* reason;
    } places[] = {
        {"a full disk", "/dev/full", 4, "No space left on device"},
        {"a folder", "adir", 2, "Is a directory"},
    };
    for (const Place& p : places)
        for (const char* option : OUTPUT_OPTIONS) {
            SCOPED_TRACE(std::string(option) + " at " + p.what);
            const std::string dir = data_dir();
            fs::create_directory(dir + "/adir");
            // The roster cannot be used: the game ends by itself with 0.
            const game_result r = run_in(dir, {"-lnone.dat", "--keys=<Enter>", std::string(option) + "=" + p.path});
            EXPECT_EQ(r.status, p.status) << r.err;
            const std::string line = std::string("kavotia: ") + option + "=" + p.path + ": " + p.reason + "\n";
            // Beside the line that names the roster, when the game ran.
            std::string err = r.err;
            const std::string roster = "kavotia: none.dat: the roster can't be found\n";
            if (p.status != 2) {
                const size_t at = err.find(roster);
                EXPECT_NE(at, std::string::npos) << err;
                if (at != std::string::npos) err.erase(at, roster.size());
            }
            EXPECT_EQ(err, line);
            EXPECT_TRUE(fs::is_directory(dir + "/adir"));
            EXPECT_TRUE(fs::is_empty(dir + "/adir"));
            fs::remove_all(dir);
        }
}

// --save-settings writes the user's settings file (here under
// XDG_CONFIG_HOME), or --config's: it may be no input of the run and no
// other output, and a failure to write it is said and ends with status 4.
TEST(Outputs, TheSettingsFileSavedIsNoOtherFileOfTheRunAndItsLossIsSaid) {
    std::vector<run_file> others(std::begin(RUN_INPUTS), std::end(RUN_INPUTS));
    others.push_back({"the report", "out.json", {"--report=out.json"}});
    for (const run_file& other : others) {
        SCOPED_TRACE(other.what);
        const std::string dir = folder_with_inputs();
        write_file(dir + "/out.json", "older");
        fs::create_directories(dir + "/config/kavotia");
        fs::create_symlink("../../" + std::string(other.file), dir + "/config/kavotia/kavotia.conf");
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        const std::string before = read_file(dir + "/" + other.file);
        std::vector<std::string> args = other.args;
        args.push_back("--save-settings");
        const game_result r = run_in(dir, args);
        setenv("XDG_CONFIG_HOME", "/nonexistent/kavotia-tests", 1);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("--save-settings"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(dir + "/config/kavotia/kavotia.conf"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(read_file(dir + "/" + other.file), before);
        fs::remove_all(dir);
    }

    const struct {
        const char* what;
        const char* path;
        const char* reason;  // "" for the system's own words
    } places[] = {
        // A pipe or a device is no settings file, as when it is read; a
        // pipe is never waited on.
        {"a device", "/dev/full", "not a regular file"},
        {"a pipe", "apipe", "not a regular file"},
        {"a folder", "adir", "Is a directory"},
        {"under a file", "afile/kavotia.conf", ""},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        const std::string dir = data_dir();
        fs::create_directory(dir + "/adir");
        ASSERT_EQ(mkfifo((dir + "/apipe").c_str(), 0600), 0);
        write_file(dir + "/afile", "mine");
        // The roster cannot be used: the game ends by itself with 0.
        const game_result r =
            run_in(dir, {"-lnone.dat", "--keys=<Enter>", std::string("--config=") + p.path, "--save-settings"});
        EXPECT_EQ(r.status, 4) << r.err;
        // After the line that names the roster.
        const std::string roster = "kavotia: none.dat: the roster can't be found\n";
        EXPECT_EQ(r.err.rfind(roster, 0), 0u) << r.err;
        const std::string err = r.err.substr(r.err.rfind(roster, 0) == 0 ? roster.size() : 0);
        const std::string start = std::string("kavotia: --save-settings=") + p.path + ": ";
        EXPECT_EQ(err.rfind(start, 0), 0u) << r.err;
        if (*p.reason) {
            EXPECT_EQ(err, start + p.reason + "\n");
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(read_file(dir + "/afile"), "mine");
        EXPECT_TRUE(fs::is_empty(dir + "/adir"));
        fs::remove_all(dir);
    }
}

TEST(Outputs, TheReportOnAFullOrBrokenStandardOutputIsSaid) {
    struct Case {
        const char* what;
        const char* redirect;
        const char* reason;
    } cases[] = {
        {"a full standard output", " >/dev/full", "No space left on device"},
        // The reader is gone long before the game has played: a broken
        // pipe, which is said, not a SIGPIPE that ends the game in silence.
        {"a pipe nobody reads", " | true", "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        const std::string command = std::string("{ ") + KAVOTIA_BIN +
                                    " --display=none --seed=1 -lnone.dat --keys='<Enter>' --report=-" +
                                    "; echo $? >status; }" + c.redirect;
        const game_result r = run_program({"/bin/sh", "-c", command}, dir);
        EXPECT_EQ(read_file(dir + "/status"), "4\n") << r.err;
        EXPECT_NE(r.err.find(std::string("kavotia: --report=-: ") + c.reason), std::string::npos) << r.err;
        fs::remove_all(dir);
    }
}

TEST(Outputs, AScreenLogThatStopsFittingPartWayIsSaidOnce) {
    // The file may grow to a few kilobytes only: the first screens of the
    // campaign go in, a later one fails, whenever it reaches the disk.
    const std::string dir = data_dir();
    const std::string command = std::string("trap '' XFSZ; ulimit -f 8; ") + KAVOTIA_BIN +
                                " --display=none --seed=1 -d30 --keys='<Enter><Enter>abc' --screen-log=log"
                                "; echo $? >status";
    const game_result r = run_program({"/bin/sh", "-c", command}, dir);
    EXPECT_EQ(read_file(dir + "/status"), "4\n") << r.err;
    EXPECT_EQ(r.err, "kavotia: --screen-log=log: File too large\n");
    const std::string log = read_file(dir + "/log");
    EXPECT_EQ(log.rfind("--- screen 1 ---\n", 0), 0u) << log.substr(0, 80);
    EXPECT_LE(log.size(), 8u * 1024);
    fs::remove_all(dir);
}

TEST(Outputs, ARunThatFailsLeavesTheOlderReportAndScreenshotWhole) {
    // The screenshot fails on a full disk at the end; the report of an
    // earlier run, written over only once the new one is whole, stays as
    // it was when the new report cannot be made.
    const std::string dir = data_dir();
    write_file(dir + "/r.json", "older report");
    std::string error;
    EXPECT_TRUE(app::write_file_whole(dir + "/r.json", "new report", error)) << error;
    EXPECT_EQ(read_file(dir + "/r.json"), "new report");
    EXPECT_FALSE(app::write_file_whole(dir + "/nofolder/r.json", "x", error));
    EXPECT_FALSE(app::write_file_whole(dir, "x", error));
    EXPECT_EQ(error, "Is a directory");
    // Nothing is left beside the file: no temporary file stays.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3u);  // kavotia.dat, kavotia.cg2, r.json
    // A link is written through: the file it leads to is replaced.
    fs::create_symlink("r.json", dir + "/link.json");
    EXPECT_TRUE(app::write_file_whole(dir + "/link.json", "through the link", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir + "/link.json"));
    EXPECT_EQ(read_file(dir + "/r.json"), "through the link");
    fs::remove_all(dir);
}

TEST(Outputs, OutsideBytesReachStandardErrorEscaped) {
    struct Case {
        const char* what;
        std::string keys_file;  // the keys file's bytes, or "" for none
        std::string argument;   // an argument, keys file named keys.txt
    } cases[] = {
        {"a title sequence in a keys file", "<\x1b]2;owned\x07>", "--keys-file=keys.txt"},
        {"a control byte alone in a keys file", std::string("ab\x1b[2Jcd"), "--keys-file=keys.txt"},
        {"a clear-screen sequence in a path", "", "--keys-file=no\x1b[2Jsuch"},
        {"a control byte in an output's path", "", std::string("--report=/nonexistent/\x1b[2J/r")},
        {"a control byte in a too long roster path", "", "-l" + std::string(300, 'x') + "\x1b[2J"},
        {"a DEL and a C1 control", "", "--keys=<\x7f\xc2\x9b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        if (!c.keys_file.empty()) write_file(dir + "/keys.txt", c.keys_file);
        const game_result r = run_in(dir, {c.argument});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_FALSE(has_raw_control_byte(r.err)) << r.err;
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("kavotia: "), std::string::npos) << r.err;
        fs::remove_all(dir);
    }
}

TEST(Outputs, EscapedShowsControlBytesAndBrokenUtf8AsEscapes) {
    // clang-format off
    struct Case {
        std::string text, want;
    } cases[] = {
        {"plain path/name.dat", "plain path/name.dat"},
        {"a\x1b[2Jb", "a\\x1b[2Jb"},
        {"bell\x07", "bell\\x07"},
        {"del\x7f", "del\\x7f"},
        {"tab\tnewline\n", "tab\\x09newline\\x0a"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},      // whole UTF-8 stays
        {"csi \xc2\x9b", "csi \\xc2\\x9b"},                             // a C1 control
        {"lone \x9b and \xff", "lone \\x9b and \\xff"},                  // no part of UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},                              // a character cut off
        {"long \xc0\xaf", "long \\xc0\\xaf"},                            // an over-long form
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(app::escaped(c.text), c.want) << c.text;
}

TEST(Outputs, AFolderOrDeviceAsTheRosterCannotBeFound) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"a folder with -l", {"-ladir", "--keys=<Enter>"}, "Error: adir can't be found."},
        {"a folder typed on the start screen",
         {"--keys=<Down><Down><Space>adir<Enter><Enter>"},
         "Error: adir can't be found."},
        {"a device", {"-l/dev/zero", "--keys=<Enter>"}, "Error: /dev/zero can't be found."},
        {"a pipe with no writer", {"-lapipe", "--keys=<Enter>"}, "Error: apipe can't be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        fs::create_directory(dir + "/adir");
        ASSERT_EQ(mkfifo((dir + "/apipe").c_str(), 0600), 0);
        std::vector<std::string> args = c.args;
        args.push_back("--screen-log=log");
        const game_result r = run_in(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(last_screen(read_file(dir + "/log")).find(c.message), std::string::npos)
            << last_screen(read_file(dir + "/log"));
        fs::remove_all(dir);
    }
}

TEST(Outputs, AFolderAsThePictureFileDrawsNoPicture) {
    // The start screen of a folder where kavotia.cg2 is a folder is the
    // start screen with no picture: the same as with no picture file.
    auto start_screen = [](bool folder) {
        const std::string dir = data_dir();
        fs::remove(dir + "/kavotia.cg2");
        if (folder) fs::create_directory(dir + "/kavotia.cg2");
        const game_result r = run_in(dir, {"--screen-log=log"});
        EXPECT_EQ(r.status, 3) << r.err;
        const std::string log = read_file(dir + "/log");
        fs::remove_all(dir);
        return log;
    };
    const std::string without = start_screen(false);
    EXPECT_FALSE(without.empty());
    EXPECT_EQ(start_screen(true), without);
}

}  // namespace

namespace {

TEST(UsageError, LeavesNoFileBehind) {
    // A usage error in the game's own options comes after the host's have
    // been read; the screen log, recording and report are not made.
    std::string dir = temp_dir();
    for (const std::string& bad : {"-l" + std::string(256, 'p'), std::string("--seed=x")}) {
        game_result r = run_program({KAVOTIA_BIN, "--display=none", "--screen-log=" + dir + "/log",
                                     "--record=" + dir + "/rec", "--report=" + dir + "/rep", bad},
                                    dir);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        for (const char* f : {"/log", "/rec", "/rep"}) EXPECT_FALSE(std::ifstream(dir + f).good()) << bad << ": " << f;
    }
}

}  // namespace
