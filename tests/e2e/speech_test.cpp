// --speak: what the game says, spoken through a speech-dispatcher of the
// test's own (its dummy output module, which says nothing aloud), whose log
// shows every text it was given.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/game_run.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

// The same script is played twice, with --speak against a server started here and then without it,
// so that the report and the screen log of the two runs can be compared. What was spoken is read
// from the server's log.
TEST(Speech, TheGameSaysItsMessagesThroughSpeechDispatcher) {
    const std::string server = find_program("speech-dispatcher");
    if (!std::filesystem::exists(server)) GTEST_SKIP() << "speech-dispatcher is not installed";
    const std::string dir = temp_dir();
    std::filesystem::create_directories(dir + "/conf");
    std::filesystem::create_directories(dir + "/log");
    write_file(dir + "/conf/speechd.conf",
               "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nAudioOutputMethod \"libao\"\n");
    child speechd;
    // The configuration, the socket and the log are all under the test's temporary folder.
    ASSERT_TRUE(speechd.start({server, "-s", "-C", dir + "/conf", "-m", "/usr/lib/speech-dispatcher-modules", "-c",
                               "unix_socket", "-S", dir + "/socket", "-L", dir + "/log", "-l", "5", "-t", "30"},
                              dir, dir + "/out", dir + "/err"));
    // The game starts only once the socket is there, as it would have nothing to connect to
    // before.
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(dir + "/socket"); }, 10s)) << read_file(dir + "/err");

    setenv("SPEECHD_ADDRESS", ("unix_socket:" + dir + "/socket").c_str(), 1);
    // getenv gives null for an unset variable, which std::string can't take, so that case becomes
    // an empty text. The value is copied before setenv changes it.
    const std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    // Options are joined with a colon: "a=1" becomes "a=1:suppressions=...", and an empty value
    // gets no leading colon.
    setenv("LSAN_OPTIONS", (lsan + (lsan.empty() ? "" : ":") + "suppressions=" FIXTURE_DIR "/speech_lsan.supp").c_str(),
           1);
    const std::vector<std::string> game{"--seed=3", "-d2", "-w0",
                                        "--keys=<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>yz"};
    std::vector<std::string> spoken = game;
    spoken.push_back("--speak");
    const game_result said = run_game_binary(spoken);
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    unsetenv("SPEECHD_ADDRESS");
    EXPECT_EQ(said.status, 0) << said.err;
    EXPECT_EQ(said.err, "");
    // Speech changes nothing of the game.
    const game_result silent = run_game_binary(game);
    EXPECT_EQ(said.report, silent.report);
    EXPECT_EQ(said.screen_log, silent.screen_log);
    // The server's log has each text as it came, a line "DATA:|text".
    std::string log;
    const char* texts[] = {"You are off today...",       "--- Survey of public opinion ---", "Points:", "Votes:",
                           "Ambrose has been elected !", "CONGRATUATIONS on you Election !"};
    // The server writes its log in a process of its own, so the file is read anew at each try
    // until it holds all six texts.
    EXPECT_TRUE(wait_for(
        [&] {
            log = read_file(dir + "/log/speech-dispatcher.log");
            for (const char* t : texts)
                if (log.find(std::string("DATA:|") + t) == std::string::npos) return false;
            return true;
        },
        10s))
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

}  // namespace
