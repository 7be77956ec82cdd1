// The frame log as a run writes it: the pictures of its frames, nothing of
// a resumed game's catch-up, a file that cannot be written said and
// counted, and the usage errors of its options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// A short campaign of three, one of whose names rings the bell.
const std::vector<std::string> BELL_RUN = {"--seed=17", "-lbell.dat", "-d1", "--keys=<Enter><Enter>ab"};

TEST(FrameLog, EachFramesPictureIsAPngNamedByItsLine) {
    const std::string dir = rosters_dir(), images = dir + "/frames";
    // The folder has to exist before the run, because --frame-images refuses one that is not
    // there.
    fs::create_directory(images);
    std::vector<std::string> args = BELL_RUN;
    args.insert(args.end(), {"--frame-log=" + dir + "/run.frames", "--frame-images=" + images});
    const game_result r = run_game_binary(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::istringstream log(read_file(dir + "/run.frames"));
    std::string line;
    std::getline(log, line);
    size_t number = 1, pictures = 0, bells = 0;
    std::string last;
    while (std::getline(log, line)) {
        last = line;
        ++number;
        char name[16];
        std::snprintf(name, sizeof name, "/%06zu.png", number);
        const std::string png = images + name;
        if (line.find(" bell") != std::string::npos) {
            ++bells;
            EXPECT_FALSE(fs::exists(png)) << "a bell has no picture: " << png;
            continue;
        }
        ++pictures;
        std::istringstream fields(line);
        std::string t, what, crc;
        fields >> t >> what;
        // Lines of these two kinds carry one more field before the checksum. It is read into crc
        // first and then overwritten by the read below, so crc ends up with the checksum for
        // either form.
        if (what == "wait" || what == "pace") fields >> crc;
        fields >> crc;
        EXPECT_EQ(png_picture_crc(png), crc) << "line " << number << ": " << line;
    }
    // Without a bell in the run, the check that bells have no picture would pass untested.
    EXPECT_GT(bells, 0u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(images)) ++files;
    // The loop proved that the expected pictures exist; the equal count shows that the folder
    // holds nothing besides them.
    EXPECT_EQ(files, pictures);
    // The log's last picture is the screenshot's.
    EXPECT_EQ(png_picture_crc(images + "/" +
                              [&] {
                                  // After the loop, number still stands at the log's final line,
                                  // so this names the last picture. Its checksum is the eight
                                  // characters that follow "end " on that line.
                                  char name[16];
                                  std::snprintf(name, sizeof name, "%06zu.png", number);
                                  return std::string(name);
                              }()),
              last.substr(last.find("end ") + 4, 8));
}

// The bells rung at each of the vote's 81 steps: those between one step's
// pace and the next (for the first step, those after the last picture
// before it).
std::vector<int> bells_at_each_step(const std::string& frame_log) {
    std::vector<std::string> whats;
    std::istringstream log(frame_log);
    std::string line;
    std::getline(log, line);
    while (std::getline(log, line)) {
        std::istringstream fields(line);
        std::string t, what;
        fields >> t >> what;
        whats.push_back(what);
    }
    std::vector<int> steps;
    int bells = 0;
    for (const std::string& what : whats) {
        if (what == "bell") {
            ++bells;
            continue;
        }
        if (what == "pace") steps.push_back(bells);
        bells = 0;
    }
    return steps;
}

// Each step of the count writes the whole chart again: a name with a bell
// rings at every one of the 81 steps, as often as the part of it written
// under its bar holds one (a name is cut before the bottom row's last
// column).
TEST(FrameLog, ABellInANameRingsAtEveryStepOfTheCount) {
    struct Case {
        const char* what;
        const char* roster;
        int each_step;  // bells at every step of the count
        int in_all;     // bell lines in the whole log, or -1
    } cases[] = {
        {"one candidate, one bell", "A\aB,50,50,10,10,5\n", 1, 86},
        {"two bells in a name, a second name without", "\a\aX,50,50,10,10,5\nY,40,40,40,40,4\n", 2, -1},
        {"eight names: the seventh's bell cut off, one of the eighth's two written",
         "N1,50,50,10,10,5\nN2,50,50,10,10,5\nN3,50,50,10,10,5\nN4,50,50,10,10,5\n"
         "N5,50,50,10,10,5\nN6,50,50,10,10,5\nGggggggggggg\aX,50,50,10,10,5\nA\abcdefghijk\a,50,50,10,10,5\n",
         1, -1},
        {"no bell at all", "Ann,50,50,10,10,5\nBob,40,40,40,40,4\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = rosters_dir();
        write_file(dir + "/rings.dat", c.roster);
        const game_result r = run_game_binary(
            {"--seed=3", "-lrings.dat", "-d1", "--keys=<Enter><Enter>ab", "--frame-log=" + dir + "/run.frames"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string frames = read_file(dir + "/run.frames");
        const std::vector<int> steps = bells_at_each_step(frames);
        ASSERT_EQ(steps.size(), 81u);
        for (size_t k = 0; k < steps.size(); ++k) EXPECT_EQ(steps[k], c.each_step) << "step " << k;
        if (c.in_all >= 0) {
            size_t bells = 0;
            for (size_t at = frames.find(" bell\n"); at != std::string::npos; at = frames.find(" bell\n", at + 1))
                ++bells;
            EXPECT_EQ(bells, static_cast<size_t>(c.in_all));
        }
    }
}

// Every file in a folder and its bytes (a link as where it leads, a pipe
// or a device as what it is).
std::map<std::string, std::string> folder_files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[name] = read_file(entry.path().string());
        else
            files[name] = "(not a file)";
    }
    return files;
}

// A folder of pictures that holds a file of the run under a picture's
// name, or is one, would have that file replaced by a picture: the run is
// refused before anything is written.
TEST(FrameLog, APicturesFolderHoldingAFileOfTheRunIsRefused) {
    const struct {
        const char* what;
        void (*plant)(const std::string& dir);  // the folder of pictures is dir/fi
        std::vector<std::string> args;
        const char* says;  // after "kavotia: --frame-images=fi: "
    } cases[] = {
        {"the roster of -l",
         [](const std::string& dir) { fs::copy_file(dir + "/kavotia.dat", dir + "/fi/000003.png"); },
         {"-lfi/000003.png"},
         "holds the roster (fi/000003.png)"},
        {"the roster through a link to the folder",
         [](const std::string& dir) {
             fs::copy_file(dir + "/kavotia.dat", dir + "/fi/000003.png");
             fs::create_symlink("fi/000003.png", dir + "/other.dat");
         },
         {"-lother.dat"},
         "holds the roster (other.dat)"},
        {"a second name of the default roster",
         [](const std::string& dir) { fs::create_hard_link(dir + "/kavotia.dat", dir + "/fi/000004.png"); },
         {},
         "holds the roster (kavotia.dat)"},
        {"the pictures through a link in the folder",
         [](const std::string& dir) {
             fs::rename(dir + "/kavotia.cg2", dir + "/fi/000002.png");
             fs::create_symlink("fi/000002.png", dir + "/kavotia.cg2");
         },
         {},
         "holds the pictures (kavotia.cg2)"},
        {"a keys file",
         [](const std::string& dir) { write_file(dir + "/fi/000004.png", "<Enter>"); },
         {"--keys-file=fi/000004.png"},
         "holds --keys-file (fi/000004.png)"},
        {"the recording replayed",
         [](const std::string& dir) { write_file(dir + "/fi/000005.png", "seed=1\n<Enter>\n"); },
         {"--replay=fi/000005.png"},
         "holds --replay (fi/000005.png)"},
        {"the game resumed",
         [](const std::string& dir) { fs::rename(dir + "/game.rec", dir + "/fi/000006.png"); },
         {"--resume=fi/000006.png"},
         "holds --resume (fi/000006.png)"},
        {"the recording made", [](const std::string&) {}, {"--record=fi/000002.png"}, "holds --record (fi/000002.png)"},
        {"the frame log",
         [](const std::string&) {},
         {"--frame-log=fi/000009.png"},
         "holds --frame-log (fi/000009.png)"},
        {"the screenshot, under a name of seven digits",
         [](const std::string&) {},
         {"--screenshot=./fi/../fi/1000000.png"},
         "holds --screenshot (./fi/../fi/1000000.png)"},
        {"the screen log through a link that leads nowhere yet",
         [](const std::string& dir) { fs::create_symlink("fi/000007.png", dir + "/log"); },
         {"--screen-log=log"},
         "holds --screen-log (log)"},
        {"the settings file",
         [](const std::string& dir) { write_file(dir + "/fi/000008.png", "days = 3\n"); },
         {"--config=fi/000008.png"},
         "holds --config (fi/000008.png)"},
        {"the folder itself as the roster", [](const std::string&) {}, {"-lfi"}, "is the roster (fi)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        fs::create_directory(dir + "/fi");
        // A game to go on with.
        ASSERT_EQ(run_game_binary({"--seed=1", "--keys=<Enter>", "--record=game.rec"}, dir).status, 3);
        c.plant(dir);
        const auto before = folder_files(dir + "/fi");
        std::vector<std::string> argv{KAVOTIA_BIN, "--display=none", "--frame-images=fi"};
        // A recording brings its own seed.
        if (c.args.empty() || (c.args[0].rfind("--replay=", 0) != 0 && c.args[0].rfind("--resume=", 0) != 0))
            argv.push_back("--seed=1");
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back("--keys=<Enter><Enter>");
        const game_result r = run_program(argv, dir);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, std::string("kavotia: --frame-images=fi: ") + c.says + "\n");
        EXPECT_TRUE(folder_files(dir + "/fi") == before) << "the folder changed";
        fs::remove_all(dir);
    }
}

// What bears a picture's name in the folder, a link, a pipe or a device,
// is replaced by the picture, never written through; a picture of an
// earlier run is replaced as well.
TEST(FrameLog, APictureReplacesWhatBearsItsNameNeverWritingThroughIt) {
    const std::string dir = rosters_dir(), images = dir + "/fi";
    fs::create_directory(images);
    write_file(dir + "/victim", "mine");
    fs::create_directory(dir + "/afolder");
    fs::create_symlink("../victim", images + "/000002.png");
    ASSERT_EQ(mkfifo((images + "/000003.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/full", images + "/000005.png");
    const bool device = mknod((images + "/000006.png").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    write_file(images + "/000008.png", "an earlier run's picture");
    fs::create_symlink("../afolder", images + "/000009.png");
    std::vector<std::string> args = BELL_RUN;
    args.insert(args.end(), {"--frame-log=run.frames", "--frame-images=fi"});
    const game_result r = run_game_binary(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir + "/victim"), "mine");
    EXPECT_TRUE(fs::is_empty(dir + "/afolder"));
    const std::vector<std::string> lines = frame_lines_without_ticks(read_file(dir + "/run.frames"));
    for (int line : {2, 3, 5, 6, 8, 9}) {
        if (line == 6 && !device) continue;
        char name[16];
        std::snprintf(name, sizeof name, "/%06d.png", line);
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(images + name)));
        const std::string& logged = lines.at(static_cast<size_t>(line - 2));
        EXPECT_NE(logged.find(" " + png_picture_crc(images + name) + " "), std::string::npos) << logged;
    }
}

TEST(FrameLog, ChangesNothingElseTheRunWrites) {
    const std::string with = rosters_dir(), without = rosters_dir();
    std::vector<std::string> args = BELL_RUN;
    args.push_back("--screenshot=shot.png");
    // This run comes before the frame log option is added, so the two runs differ in that option
    // alone. The relative screenshot name puts a separate shot.png into each run's folder.
    const game_result plain = run_game_binary(args, without);
    args.push_back("--frame-log=" + with + "/run.frames");
    const game_result logged = run_game_binary(args, with);
    EXPECT_EQ(logged.status, plain.status);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole screen logs, or two
    // PNGs further down.
    EXPECT_TRUE(logged.screen_log == plain.screen_log);
    EXPECT_EQ(logged.report, plain.report);
    EXPECT_EQ(logged.err, plain.err);
    EXPECT_TRUE(read_file(with + "/shot.png") == read_file(without + "/shot.png"));
}

// The lines of a resumed game start at its first wait after the last
// recorded key was read: the same lines as the game played through has
// from there on.
TEST(FrameLog, NothingIsLoggedWhileAResumedGameCatchesUp) {
    // The two halves joined play the whole game in one run; the stopped run gets the first half
    // and the resumed run the second, so all three follow the same script.
    const std::string first = "<Enter><Space><Enter><Right><Down><Enter>", then = "x<Right><Down><Enter>yz";
    const game_result through =
        run_game_binary({"--seed=3", "-w0", "-d2", "--keys=" + first + then, "--frame-log=through.frames"});
    ASSERT_EQ(through.status, 0) << through.err;
    const std::string dir = data_dir();
    const game_result stopped = run_game_binary(
        {"--seed=3", "-w0", "-d2", "--keys=" + first, "--record=" + dir + "/game.rec", "--frame-log=stopped.frames"},
        dir);
    // Status 3 means that the keys ran out while the game was waiting for one, which is the state
    // the recording is resumed from.
    ASSERT_EQ(stopped.status, 3) << stopped.err;
    // The seed, -w0 and -d2 are not given again, so the recording is what this run has to rebuild
    // the game from.
    const game_result resumed =
        run_game_binary({"--resume=" + dir + "/game.rec", "--keys=" + then, "--frame-log=resumed.frames"}, dir);
    ASSERT_EQ(resumed.status, 0) << resumed.err;

    const std::string resumed_log = read_file(dir + "/resumed.frames");
    ASSERT_EQ(resumed_log.rfind("kavotia frame log 1\n", 0), 0u) << resumed_log;
    const std::vector<std::string> all = frame_lines_without_ticks(read_file(through.dir + "/through.frames"));
    const std::vector<std::string> tail = frame_lines_without_ticks(resumed_log);
    // The game stopped at the wait for a key after the last it read: the
    // line before its end. The one before that read the last key.
    const std::vector<std::string> before = frame_lines_without_ticks(read_file(dir + "/stopped.frames"));
    // The subtraction below is unsigned and would wrap round with fewer than three lines.
    ASSERT_GE(before.size(), 3u);
    // The last two lines are the wait and the end, so the search starts just before them and goes
    // back to the nearest key or char line. With 10 lines it starts at index 7.
    size_t last_read = before.size() - 3;
    while (last_read > 0 && before[last_read].rfind("key ", 0) != 0 && before[last_read].rfind("char ", 0) != 0)
        --last_read;
    ASSERT_GT(last_read, 0u);
    // The full log must be the lines up to and including the last key read, which are last_read +
    // 1, plus the resumed lines. This has to hold before std::equal runs, because that reads as
    // many lines from the full log as the tail has and does not check for its end.
    ASSERT_EQ(all.size(), last_read + 1 + tail.size()) << resumed_log;
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), all.begin() + static_cast<long>(last_read) + 1))
        << "the resumed game's lines are those of the game played through after its key " << last_read + 1 << ":\n"
        << resumed_log;
}

// A game killed while it waits for a key (its player gone for hours, then
// a kill or a signal no handler writes the logs for) leaves both logs
// holding everything up to that wait: what a headless run of the same
// keys has up to there.
TEST(FrameLog, AGameKilledWhileItWaitsForAKeyLeavesBothLogsUpToThatWait) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    using namespace std::chrono_literals;
    const std::vector<std::string> game = {"--seed=3", "-w0", "-d2",
                                           "--keys=<Enter><Space><Enter><Right><Down><Enter>"};
    std::vector<std::string> args = game;
    args.push_back("--frame-log=run.frames");
    const game_result headless = run_game_binary(args);
    ASSERT_EQ(headless.status, 3) << headless.err;
    const std::string all_frames = read_file(headless.dir + "/run.frames");
    const std::vector<std::string> all_lines = frame_lines_without_ticks(all_frames);
    // The headless run ends where the game asks for a key that is not
    // there: the same logs but for the end's line and the end's screen.
    std::string frames = all_frames, screens = headless.screen_log;
    frames.erase(frames.rfind('\n', frames.size() - 2) + 1);
    ASSERT_NE(screens.rfind("--- screen "), std::string::npos);
    screens.erase(screens.rfind("--- screen "));
    ASSERT_GT(std::count(screens.begin(), screens.end(), '-'), 30) << "several screens";

    const struct {
        const char* what;
        int signal;
        bool held;  // --hold: the first message waits for a key, none comes
    } cases[] = {
        {"a key asked for, then SIGKILL", SIGKILL, false},
        {"a key asked for, then SIGQUIT", SIGQUIT, false},
        {"a message held, then SIGKILL", SIGKILL, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = data_dir();
        // Held open here: no key comes, and the input never ends.
        ASSERT_EQ(mkfifo((dir + "/keys").c_str(), 0600), 0);
        const int keys = open((dir + "/keys").c_str(), O_RDWR);
        std::vector<std::string> argv{"/bin/sh",
                                      "-c",
                                      "ulimit -c 0; exec \"$0\" \"$@\" <keys",
                                      KAVOTIA_BIN,
                                      "--display=text",
                                      "--no-save",
                                      c.held ? "--hold" : "--no-hold",
                                      "--frame-log=run.frames",
                                      "--screen-log=run.log"};
        argv.insert(argv.end(), game.begin(), game.end());
        child run;
        ASSERT_TRUE(run.start(argv, dir, dir + "/out", dir + "/err"));
        // Held, the display says so; else the logs come as far as the
        // headless run's.
        const bool waiting = wait_for(
            [&] {
                if (c.held) return read_file(dir + "/out").find("-- a key goes on --") != std::string::npos;
                return frame_lines_without_ticks(read_file(dir + "/run.frames")).size() + 1 >= all_lines.size() &&
                       read_file(dir + "/run.log").size() >= screens.size();
            },
            60s);
        EXPECT_TRUE(run.running()) << read_file(dir + "/err");
        EXPECT_TRUE(run.signal(c.signal));
        EXPECT_EQ(run.wait(20s), 128 + c.signal);
        close(keys);
        EXPECT_TRUE(waiting) << "the frame log holds " << read_file(dir + "/run.frames").size()
                             << " bytes, the screen log " << read_file(dir + "/run.log").size();
        const std::string got_frames = read_file(dir + "/run.frames"), got_screens = read_file(dir + "/run.log");
        if (!c.held) {
            EXPECT_EQ(real_frame_log_fault(got_frames, frames), "");
            EXPECT_EQ(text_difference(screens, got_screens), "");
            continue;
        }
        // Up to the message held: the headless run's lines so far, the
        // last of them that message's wait, and its screens so far.
        const std::vector<std::string> got = frame_lines_without_ticks(got_frames);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().rfind("wait ", 0), 0u) << got.back();
        ASSERT_LT(got.size(), all_lines.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all_lines.begin())) << got_frames;
        ASSERT_FALSE(got_screens.empty());
        EXPECT_EQ(text_difference(headless.screen_log.substr(0, got_screens.size()), got_screens), "");
        EXPECT_EQ(headless.screen_log.compare(got_screens.size(), 11, "--- screen "), 0) << "whole screens";
    }
}

TEST(FrameLog, AFileThatCannotBeWrittenIsSaidAndCounted) {
    // Writes to this Linux device fail as if the disk were full; systems without it cannot provoke
    // the error this way.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The failed log turns a status of 0 into 4 but does not replace one that already tells of
    // something else, such as 3 for running out of keys.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"a run that ends well ends with 4", {"--seed=0", "-d1", "--keys=<Enter><Enter>abc"}, 4},
        {"a run out of keys keeps its 3", {"--seed=0", "-d1", "--keys=<Enter>"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("--frame-log=/dev/full");
        const game_result r = run_game_binary(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("kavotia: --frame-log=/dev/full: No space left on device\n"), std::string::npos) << r.err;
        // The other outputs are written all the same.
        EXPECT_NE(r.report.find("\"exit_status\""), std::string::npos);
        EXPECT_FALSE(r.screen_log.empty());
    }
}

TEST(FrameLog, ItsOptionsNeedAFileAndAFolderOfTheirOwn) {
    const std::string dir = data_dir();
    write_file(dir + "/plain", "x");
    // The options to try and the start of the message they must give. The last two cases point the
    // log at files the run already uses, its roster and its screen log; the clash with the latter
    // is reported under --screen-log, although the case itself sets --frame-log.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--frame-log="}, "kavotia: --frame-log=: needs a file name"},
        {{"--frame-log"}, "kavotia: --frame-log: needs a value after \"=\""},
        {{"--frame-images="}, "kavotia: --frame-images=: needs a folder"},
        {{"--frame-images=" + dir + "/plain"}, "kavotia: --frame-images=" + dir + "/plain: Not a directory"},
        {{"--frame-images=" + dir + "/none"}, "kavotia: --frame-images=" + dir + "/none: No such file or directory"},
        {{"--frame-log=" + dir + "/kavotia.dat"}, "kavotia: --frame-log=" + dir + "/kavotia.dat: is the roster"},
        {{"--frame-log=" + dir + "/.screen.log"}, "kavotia: --screen-log=" + dir + "/.screen.log: is also --frame-log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args = c.args;
        args.push_back("--keys=<Enter>");
        const game_result r = run_game_binary(args, dir);
        EXPECT_EQ(r.status, 2) << r.err;
        // Just the beginning is compared, so the message may go on after the expected text.
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
    }
}

}  // namespace
