// The player's files are kept, headless: a resumed game finds the files of
// the folder it was played in and never spoils its file when it cannot go
// on; a file resumed is an input whatever --no-save says; the saves folder
// prunes only the game's own saves, and only reads their ends; a save in
// play is the game's alone; a settings file that cannot be read whole is
// never rewritten, nor waited on; a data file is only a readable file; and
// a recording says what roster and pictures it was played with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/recording.h"
#include "support/game_run.h"
#include "support/play_game.h"
#include "support/saved_games.h"

namespace {

namespace fs = std::filesystem;

// Four days, Ambrose played by a person who rests; the survey and the vote
// each want a key.
const std::string DAYS_1_2 = keys::begin({0}) + keys::REST + keys::REST + "x";
// The keys that finish the game: after DAYS_1_2 in one run they give the whole game, and alone
// they go to a run that resumes the recording.
const std::string DAYS_3_4 = keys::REST + keys::REST + "xyz";

// Takes args by value, so the caller's list stays as it was and can be extended again for the next
// run.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A game of four days on my.dat, stopped after its second day, recorded
// in dir/game.rec; and the report of the same game played through.
std::string stopped_game(const std::string& dir) {
    // The game plays on a copy, so that a case can remove or change my.dat while kavotia.dat stays
    // whole to restore it from.
    fs::copy_file(dir + "/kavotia.dat", dir + "/my.dat");
    // Both runs share the seed and options, so the full game's report is what stopping and
    // resuming must reproduce.
    const std::vector<std::string> game{"-d4", "-w0", "-s", "-lmy.dat", "--seed=21"};
    const game_result whole = run_game_binary(with(game, {"--keys=" + DAYS_1_2 + DAYS_3_4}), dir);
    EXPECT_EQ(whole.status, 0) << whole.err;
    // The keys run out after the second day, which ends the run with status 3 and leaves game.rec
    // without its end. The name is relative, so the file lands in dir, the folder of the run.
    const game_result first = run_game_binary(with(game, {"--keys=" + DAYS_1_2, "--record=game.rec"}), dir);
    EXPECT_EQ(first.status, 3) << first.err;
    return whole.report;
}

// The recording as the game before the roster line wrote it: version 3,
// the roster left to the file its name finds.
std::string as_version_3(const std::string& text) {
    std::string out = "kavotia recording 3" + text.substr(text.find('\n'));
    const size_t roster = out.find("\nroster ");
    if (roster != std::string::npos) out.erase(roster + 1, out.find('\n', roster + 1) - roster);
    return out;
}

// A settings file at the user's place, in a folder of its own.
std::string users_settings(const std::string& dir) {
    fs::create_directories(dir + "/config/kavotia");
    // Set in this process for the game to inherit. The test's loop points it away again after each
    // case.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    return dir + "/config/kavotia/kavotia.conf";
}

// A run as a person starts it, with no --display: headless here, as
// neither a desktop nor a terminal is there, but reading the user's
// settings file. Ended after ten seconds when it waits for ever.
game_result run_as_typed(const std::string& dir, const std::vector<std::string>& args) {
    // timeout gives status 124 when the ten seconds are up, so a game that hangs fails the
    // caller's status check instead of stopping the tests.
    std::vector<std::string> argv{"timeout",         "10",        "env",     "-u", "DISPLAY", "-u",
                                  "WAYLAND_DISPLAY", KAVOTIA_BIN, "--seed=3"};
    return run_program(with(argv, args), dir);
}

// One row of the table. A case reports through the test macros and returns nothing, so an ASSERT_
// that fails leaves only its own lambda, and the loop still cleans up after it.
struct keep_case {
    const char* item;
    const char* what;
    std::function<void(const std::string& dir)> prove;
};

// clang-format off
const keep_case CASES[] = {
    {"1", "a game resumed from another folder finds the roster of the folder it was played in",
     [](const std::string& dir) {
         const std::string whole = stopped_game(dir);
         const std::string elsewhere = temp_dir();
         // Run in the other folder, so the relative name my.dat has to be looked up in the folder
         // that the recording names.
         const game_result r = run_game_binary({"--resume=" + dir + "/game.rec", "--keys=" + DAYS_3_4}, elsewhere);
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(r.report, whole);
         EXPECT_EQ(recording_in(dir + "/game.rec").folder, dir);
     }},
    {"1", "a resume that cannot reach its last recorded key leaves the file as it was and says why",
     [](const std::string& dir) {
         stopped_game(dir);
         fs::remove(dir + "/my.dat");
         // Without the roster inside it, the game needs the file its name finds.
         write_file(dir + "/game.rec", as_version_3(read_file(dir + "/game.rec")));
         const std::string before = read_file(dir + "/game.rec");
         const game_result r = run_game_binary({"--resume=game.rec", "--keys=" + DAYS_3_4}, dir);
         EXPECT_EQ(r.status, 4) << r.err;
         EXPECT_EQ(r.err, "kavotia: my.dat: the roster can't be found\n"
                          "kavotia: --resume=game.rec: the game ended after 1 of its " +
                              std::to_string(recording_in(dir + "/game.rec").keys.size()) +
                              " recorded keys (Error: my.dat can't be found.), so it is left as it was\n");
         EXPECT_EQ(read_file(dir + "/game.rec"), before);
         // With the roster back, it goes on.
         fs::copy_file(dir + "/kavotia.dat", dir + "/my.dat");
         EXPECT_EQ(run_game_binary({"--resume=game.rec", "--keys=" + DAYS_3_4}, dir).status, 0);
     }},
    {"1", "--resume alone says which game it continues",
     [](const std::string& dir) {
         const std::string saves = fresh_saves_folder();
         stopped_game(dir);
         fs::create_directories(saves);
         // The only save in the folder, so a bare --resume has just this one to choose.
         fs::copy_file(dir + "/game.rec", saves + "/2024-03-09_21-04-55.rec");
         const game_result r = run_game_binary({"--resume", "--keys=" + DAYS_3_4}, dir);
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_EQ(r.err, "kavotia: --resume: going on with " + saves + "/2024-03-09_21-04-55.rec\n");
     }},
    {"2", "with --no-save the file resumed is an input that no output nor settings file may be",
     [](const std::string& dir) {
         stopped_game(dir);
         const std::string before = read_file(dir + "/game.rec");
         // The second spelling, ./game.rec, shows that files are compared rather than names. The
         // last set only reads game.rec as settings, and is refused as well.
         for (const std::vector<std::string>& outputs :
              {std::vector<std::string>{"--report=game.rec"}, {"--screen-log=./game.rec"}, {"--screenshot=game.rec"},
               {"--config=game.rec", "--save-settings"}, {"--config=game.rec"}}) {
             SCOPED_TRACE(outputs.front());
             const game_result r = run_program(
                 with({KAVOTIA_BIN, "--display=none", "--resume=game.rec", "--no-save", "--keys=" + DAYS_3_4}, outputs),
                 dir);
             EXPECT_EQ(r.status, 2) << r.err;
             EXPECT_NE(r.err.find("game.rec: is --resume (game.rec)"), std::string::npos) << r.err;
             EXPECT_EQ(read_file(dir + "/game.rec"), before);
         }
     }},
    {"3", "pruning the saves folder takes only the game's own regular files, never a link or another's",
     [](const std::string& dir) {
         const std::string saves = fresh_saves_folder();
         stopped_game(dir);
         fs::create_directories(saves);
         // A stopped recording with an end line added stands for a finished game; without that
         // line it counts as one still to be finished.
         const std::string finished = read_file(dir + "/game.rec") + "<end>\n";
         // Age is in hours before now and is set on the file's write time, apart from the date in
         // its name.
         auto put = [&](const std::string& name, const std::string& text, int age) {
             write_file(saves + "/" + name, text);
             fs::last_write_time(saves + "/" + name, fs::file_time_type::clock::now() - std::chrono::hours(age));
         };
         // Names and ages run against each other: i = 0 gives 00-00-10, 10 hours old, and i = 19
         // gives 00-00-29, 29 hours old. The last by name is thus the oldest by write time.
         for (int i = 0; i < 20; ++i) put("2024-01-01_00-00-" + std::to_string(10 + i) + ".rec", finished, 10 + i);
         // Older than all the numbered saves, so it would be the first to go if its name did not
         // keep it out of the count.
         put("my-best-game.rec", finished, 100);
         write_file(dir + "/kept.rec", finished);
         // The link has a name of the game's own form and leads to a finished recording, so only
         // its being a link protects it and its target.
         fs::create_symlink(dir + "/kept.rec", saves + "/2023-01-01_00-00-00.rec");
         // Finishing this one brings the finished saves to 20 + 1 = 21, one more than are kept.
         put("2024-06-01_00-00-00.rec", read_file(dir + "/game.rec"), 1);  // the one to finish
         const game_result r = run_game_binary({"--resume=" + saves + "/2024-06-01_00-00-00.rec", "--keys=" + DAYS_3_4});
         EXPECT_EQ(r.status, 0) << r.err;
         EXPECT_TRUE(fs::exists(saves + "/my-best-game.rec"));
         EXPECT_TRUE(fs::is_symlink(saves + "/2023-01-01_00-00-00.rec"));
         EXPECT_EQ(read_file(dir + "/kept.rec"), finished);
         EXPECT_FALSE(fs::exists(saves + "/2024-01-01_00-00-29.rec")) << "the oldest of 21 finished goes";
         // The next oldest, at 28 hours, stays, so pruning stops after one file.
         EXPECT_TRUE(fs::exists(saves + "/2024-01-01_00-00-28.rec"));
     }},
    {"3", "a game ends at once however many long unfinished saves the folder holds",
     [](const std::string& dir) {
         const std::string saves = fresh_saves_folder();
         stopped_game(dir);
         fs::create_directories(saves);
         // Each a game of many keys that was never finished.
         std::string long_game = read_file(dir + "/game.rec");
         // 2000 lines of 61 bytes add 122,000 bytes to each save, and a hundred of them make about
         // 12 MB. No end line is added, so each stays unfinished.
         for (int line = 0; line < 2000; ++line) long_game += std::string(60, 'x') + "\n";
         for (int i = 0; i < 100; ++i) write_file(saves + "/2023-01-01_00-00-00-" + std::to_string(i + 2) + ".rec", long_game);
         fs::copy_file(dir + "/game.rec", saves + "/2024-06-01_00-00-00.rec");
         // The steady clock is not moved when the system time is set, so the measured time is only
         // that of the run.
         const auto start = std::chrono::steady_clock::now();
         const game_result r = run_game_binary({"--resume=" + saves + "/2024-06-01_00-00-00.rec", "--keys=" + DAYS_3_4});
         const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
         EXPECT_EQ(r.status, 0) << r.err;
         // The 100 long saves and the one just finished: an unfinished save is not pruned, however
         // many there are.
         EXPECT_EQ(saved_games(saves).size(), 101u);
         EXPECT_LT(seconds, 4.0) << "12 MB of unfinished saves were read whole";
     }},
    {"4", "a save another kavotia plays on is refused, named, and left as it was",
     [](const std::string& dir) {
         const std::string saves = fresh_saves_folder();
         stopped_game(dir);
         fs::create_directories(saves);
         const std::string save = saves + "/2024-03-09_21-04-55.rec";
         fs::copy_file(dir + "/game.rec", save);
         const std::string before = read_file(save);
         // The test plays the part of the other kavotia. A flock lock belongs to this opening of
         // the file, so the game, which opens the file for itself, meets it; a descriptor open
         // only for reading is enough to take it.
         const int held = open(save.c_str(), O_RDONLY);
         ASSERT_EQ(flock(held, LOCK_EX), 0);
         // The bare option has to find the save and name it in full, so both forms expect the same
         // message.
         for (const std::string& resume : {"--resume=" + save, std::string("--resume")}) {
             const game_result r = run_game_binary({resume, "--keys=" + DAYS_3_4}, dir);
             EXPECT_EQ(r.status, 2) << r.err;
             EXPECT_NE(r.err.find("kavotia: --resume=" + save + ": the game in it is being played by another kavotia\n"),
                       std::string::npos)
                 << r.err;
             EXPECT_EQ(read_file(save), before);
         }
         // Closing the descriptor gives up the lock, after which the same save resumes to its end.
         close(held);
         EXPECT_EQ(run_game_binary({"--resume=" + save, "--keys=" + DAYS_3_4}, dir).status, 0);
     }},
    {"5", "--save-settings refuses a settings file it could not read whole, and says so",
     [](const std::string& dir) {
         // The setting stands at the top and the user's own lines fill the rest past 64 KiB, so a
         // rewrite from a partial reading would lose the tail.
         std::string big = "# mine\npalette = green\n";
         while (big.size() <= 70 * 1024) big += "# a line of the user's own, kept whatever the game does with it\n";
         for (bool named : {true, false}) {
             SCOPED_TRACE(named ? "named with --config" : "at the user's place");
             // Only the second turn calls users_settings, so the named file is tried before
             // XDG_CONFIG_HOME is changed.
             const std::string conf = named ? dir + "/big.conf" : users_settings(dir);
             write_file(conf, big);
             const game_result r = run_game_binary(
                 with({"--keys=<Enter><Enter>abc", "--save-settings"}, named ? std::vector<std::string>{"--config=" + conf}
                                                                             : std::vector<std::string>{}),
                 dir);
             EXPECT_EQ(r.status, 2) << r.err;
             EXPECT_EQ(r.err, "kavotia: --save-settings: " + conf + ": larger than 64 KiB, so it is not rewritten\n");
             // Compared to the last byte, since the user's own lines must survive as well as the
             // setting.
             EXPECT_EQ(read_file(conf), big);
         }
     }},
    {"9", "an unreadable settings file at the user's place is said in one line and not used, a pipe never waited on",
     [](const std::string& dir) {
         const std::string conf = users_settings(dir);
         // Each make puts one kind of unusable thing at conf, and why is the reason the game must
         // give for it. The path has to be free when make runs.
         const struct {
             const char* what;
             std::function<void()> make;
             const char* why;
         } kinds[] = {
             {"too large", [&] { write_file(conf, "days = 3\n" + std::string(70 * 1024, '#')); }, "larger than 64 KiB"},
             {"a folder", [&] { fs::create_directory(conf); }, "Is a directory"},
             {"a pipe", [&] { ASSERT_EQ(mkfifo(conf.c_str(), 0600), 0); }, "not a regular file"},
             {"not to be read", [&] { write_file(conf, "days = 3\n"), chmod(conf.c_str(), 0); }, "Permission denied"},
         };
         for (const auto& k : kinds) {
             SCOPED_TRACE(k.what);
             // Permission bits do not stop root, so the file would be read and its days used.
             if (std::string(k.what) == "not to be read" && geteuid() == 0) continue;  // root reads it all the same
             // Clears what the turn before left, be it a file, a folder or a pipe; on the first
             // turn there is nothing there, which is no error.
             fs::remove_all(conf);
             k.make();
             const game_result r = run_as_typed(dir, {"--keys=<Enter><Enter>abc", "--report=report.json"});
             EXPECT_EQ(r.status, 0) << r.err;
             EXPECT_EQ(r.err, "kavotia: " + conf + ": " + k.why + ", not used\n");
             // Two of the files say days = 3, so 30 in the report shows that the default was
             // played and nothing of them was taken.
             EXPECT_EQ(report_numbers(read_file(dir + "/report.json"), "days_total"), std::vector<int>{30});
         }
         fs::remove_all(conf);
     }},
    {"10", "a data file is only a readable regular file: a pipe or a device by its name is passed over",
     [](const std::string& dir) {
         const std::string data_home = temp_dir();
         fs::create_directories(data_home + "/kavotia");
         fs::copy_file(dir + "/kavotia.dat", data_home + "/kavotia/kavotia.dat");
         // A good roster waits here, so the game can still start once it has passed over the one
         // in its own folder.
         setenv("XDG_DATA_HOME", data_home.c_str(), 1);
         for (const char* kind : {"a pipe", "a device"}) {
             SCOPED_TRACE(kind);
             // The first turn removes the copied roster and the second the pipe, as neither mkfifo
             // nor create_symlink replaces what is there.
             fs::remove(dir + "/kavotia.dat");
             // Opening a pipe to read waits for a writer, and none comes; /dev/zero, in the other
             // turn, has no end. A game that tried to read either would not get past it.
             if (std::string(kind) == "a pipe") ASSERT_EQ(mkfifo((dir + "/kavotia.dat").c_str(), 0600), 0);
             else fs::create_symlink("/dev/zero", dir + "/kavotia.dat");
             const game_result r = run_game_binary({"--seed=3", "--keys=<Enter>"}, dir);
             // The single key is used up at the set-up screen, so status 3 with that screen last
             // means that a roster was loaded.
             EXPECT_EQ(r.status, 3) << r.err;
             EXPECT_NE(last_screen(r.screen_log).find("-- Set up candidates"), std::string::npos)
                 << last_screen(r.screen_log);
         }
         // Later cases must not find the spare roster, and the loop does not reset this variable.
         setenv("XDG_DATA_HOME", "/nonexistent/kavotia-tests", 1);
     }},
    {"11", "a replay or a resume on a roster or pictures changed since warns, naming them; older recordings replay as they did",
     [](const std::string& dir) {
         stopped_game(dir);
         const app::recording rec = recording_in(dir + "/game.rec");
         EXPECT_TRUE(rec.has_data);
         EXPECT_EQ(rec.data.roster, app::file_hash(dir + "/my.dat"));
         EXPECT_EQ(rec.data.pictures, app::file_hash(dir + "/kavotia.cg2"));
         const game_result same = run_game_binary({"--replay=game.rec"}, dir);
         const std::string out_of_keys = "kavotia: no more keys\n";
         EXPECT_EQ(same.status, 3);
         EXPECT_EQ(same.err, out_of_keys);
         // A candidate's conscience changed: another game, said, for a
         // recording that does not bring its roster.
         write_file(dir + "/game.rec", as_version_3(read_file(dir + "/game.rec")));
         std::string roster = read_file(dir + "/my.dat");
         roster.back() = roster.back() == '\n' ? ' ' : '\n';
         write_file(dir + "/my.dat", roster);
         for (const char* option : {"--replay", "--resume"}) {
             const game_result r = run_game_binary({std::string(option) + "=game.rec", "--no-save"}, dir);
             EXPECT_EQ(r.err, std::string("kavotia: ") + option + "=game.rec: the roster (" + dir +
                                  "/my.dat) is not the one the game was played with, so it may play another game\n" +
                                  out_of_keys);
         }
         fs::copy_file(dir + "/kavotia.dat", dir + "/kavotia.cg2", fs::copy_options::overwrite_existing);
         EXPECT_NE(run_game_binary({"--replay=game.rec"}, dir).err.find("/my.dat) and the pictures (" + dir + "/kavotia.cg2) are not those"),
                   std::string::npos);
         // A recording of the version before: no folder, no data line.
         const std::string old = "kavotia recording 2\nseed 21\nargs \"-d4\" \"-w0\" \"-s\" \"-lmy.dat\"\nkeys\n" +
                                 keys::begin({0}) + "\n";
         write_file(dir + "/old.rec", old);
         const game_result r = run_game_binary({"--replay=old.rec"}, dir);
         EXPECT_EQ(r.status, 3) << r.err;
         EXPECT_EQ(r.err, out_of_keys);
         const game_result resumed = run_game_binary({"--resume=old.rec", "--keys=" + keys::REST}, dir);
         EXPECT_EQ(resumed.status, 3) << resumed.err;
         EXPECT_EQ(read_file(dir + "/old.rec"), old.substr(0, old.size() - 1) + keys::REST + "\n")
             << "a recording of the version before goes on as one";
     }},
};
// clang-format on

TEST(KeepFiles, EveryEdgeOfSavingAndResumingKeepsThePlayersFiles) {
    for (const keep_case& c : CASES) {
        SCOPED_TRACE(std::string("item ") + c.item + ": " + c.what);
        const std::string dir = data_dir();
        // Copied into a string before the case runs, because a later setenv can make the pointer
        // from getenv stale.
        const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        c.prove(dir);
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        // A folder that does not exist, so the next case starts with no user's settings file.
        setenv("XDG_CONFIG_HOME", "/nonexistent/kavotia-tests", 1);
        std::error_code ignored;
        // Gives the owner full rights back so that the folder can be emptied. With the error code
        // passed, a failed clean-up does not throw and end the cases still to come.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }
}

const std::vector<std::string> GAME{"-d4", "-w0", "-s", "-lmy.dat", "--seed=21"};

// The game of four days on my.dat played through, recorded in dir/name.
game_result whole_game(const std::string& dir, const std::string& name) {
    fs::copy_file(dir + "/kavotia.dat", dir + "/my.dat");
    return run_game_binary(with(GAME, {"--keys=" + DAYS_1_2 + DAYS_3_4, "--record=" + name}), dir);
}

// One game, recorded whole, in each version the game has read: each replays
// to the same report; the version 4 file brings its roster, so that it
// plays the game in an empty folder, whatever file its -l name would find.
TEST(KeepFiles, ARecordingOfEachVersionReplaysTheSameGame) {
    const std::string dir = data_dir();
    const game_result whole = whole_game(dir, "game.rec");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string v4 = read_file(dir + "/game.rec");
    const app::recording rec = recording_in(dir + "/game.rec");
    EXPECT_EQ(rec.version, 4);
    EXPECT_TRUE(rec.has_roster);
    EXPECT_EQ(rec.roster, read_file(dir + "/my.dat"));
    EXPECT_EQ(app::bytes_hash(rec.roster), rec.data.roster);

    const std::string v3 = as_version_3(v4);
    // Version 2: no folder line, no data line.
    std::string v2 = "kavotia recording 2" + v3.substr(v3.find('\n'));
    v2.erase(v2.find("folder "), v2.find('\n', v2.find("folder ")) + 1 - v2.find("folder "));
    v2.erase(v2.find("<data "), v2.find('\n', v2.find("<data ")) + 1 - v2.find("<data "));
    // Version 1: the seed and the keys; the options from the command line.
    const std::string v1 = "seed=21\n" + v2.substr(v2.find("keys\n") + 5);
    for (const auto& [text, version] : {std::pair{v2, 2}, std::pair{v1, 1}}) {
        app::recording old;
        std::string error;
        ASSERT_TRUE(app::parse_recording(text, old, error)) << error << text;
        ASSERT_EQ(old.version, version);
    }

    const std::string empty = temp_dir();
    const struct {
        const char* version;
        std::string text;
        std::string folder;  // where it is replayed
        std::vector<std::string> args;
    } cases[] = {
        {"1", v1, dir, {"-d4", "-w0", "-s", "-lmy.dat"}},
        {"2", v2, dir, {}},
        {"3", v3, dir, {}},
        {"4", v4, dir, {}},
        {"4 in an empty folder", v4, empty, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("version ") + c.version);
        write_file(c.folder + "/replayed.rec", c.text);
        const game_result r = run_game_binary(with({"--replay=replayed.rec"}, c.args), c.folder);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.report, whole.report);
    }
    // The file its -l name finds is another roster now: the version 4 file
    // plays its own, without a word, replayed and resumed; version 3 warns.
    write_file(dir + "/my.dat", "Ambrose,82,35,40,20,9\nCy,1,2,3,4,15\n");
    const game_result replayed = run_game_binary({"--replay=replayed.rec"}, empty);
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(replayed.report, whole.report);
    write_file(empty + "/v3.rec", v3);
    EXPECT_NE(run_game_binary({"--replay=v3.rec"}, empty).err.find("the roster (" + dir + "/my.dat) is not the one"),
              std::string::npos);
}

// A roster typed on the start screen is the one the recording brings, and
// the one its replay and its resume read, its file gone.
TEST(KeepFiles, ARosterTypedOnTheStartScreenComesWithTheRecording) {
    const std::string dir = rosters_dir();
    const std::string start = "<Down><Down><Space>three.dat<Enter><Up><Space><Enter>";
    const game_result whole = run_game_binary({"--seed=3", "--keys=" + start + "<Enter>abc", "--record=game.rec"}, dir);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(recording_in(dir + "/game.rec").roster, read_file(dir + "/three.dat"));
    const game_result half = run_game_binary({"--seed=3", "--keys=" + start, "--record=half.rec"}, dir);
    EXPECT_EQ(half.status, 3) << half.err;
    fs::remove(dir + "/three.dat");
    const game_result replayed = run_game_binary({"--replay=game.rec"}, dir);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "");
    EXPECT_EQ(replayed.report, whole.report);
    const game_result resumed = run_game_binary({"--resume=half.rec", "--keys=<Enter>abc"}, dir);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.report, whole.report);
}

// A save cut off before the game read its roster has no roster line yet:
// it goes on, and takes the roster line as the game reads the roster, the
// keys before it kept where they were.
TEST(KeepFiles, ASaveCutOffBeforeTheRosterTakesItWhenItGoesOn) {
    const std::string dir = data_dir();
    const game_result whole = whole_game(dir, "whole.rec");
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Stopped on the start screen, before the roster.
    const game_result early = run_game_binary(with(GAME, {"--record=game.rec"}), dir);
    EXPECT_EQ(early.status, 3) << early.err;
    const std::string cut = read_file(dir + "/game.rec");
    EXPECT_EQ(cut.find("\nroster "), std::string::npos) << cut;
    const game_result resumed = run_game_binary({"--resume=game.rec", "--keys=" + DAYS_1_2}, dir);
    EXPECT_EQ(resumed.status, 3) << resumed.err;
    const app::recording rec = recording_in(dir + "/game.rec");
    EXPECT_TRUE(rec.has_roster);
    EXPECT_EQ(rec.roster, read_file(dir + "/my.dat"));
    EXPECT_EQ(rec.keys_before_data, recording_in(dir + "/whole.rec").keys_before_data) << read_file(dir + "/game.rec");
    // The roster gone from the folder, it goes on to the end from the file.
    fs::remove(dir + "/my.dat");
    const game_result rest = run_game_binary({"--resume=game.rec", "--keys=" + DAYS_3_4}, dir);
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_EQ(rest.report, whole.report);
    EXPECT_EQ(read_file(dir + "/game.rec"), read_file(dir + "/whole.rec")) << "the same file as the game played through";
}

}  // namespace
