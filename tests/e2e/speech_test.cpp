// --speak: what the game says, spoken through a speech-dispatcher of the
// test's own (its dummy output module, which says nothing aloud), whose log
// shows every text it was given; and one that takes the connection and
// never answers, which the game leaves behind.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/game_run.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

// SPEECHD_ADDRESS for the game's runs, and the leak checker told of the
// library's own keeping, for as long as it lives.
class speech_address {
public:
    explicit speech_address(const std::string& socket) {
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket).c_str(), 1);
        setenv("LSAN_OPTIONS",
               (lsan_ + (lsan_.empty() ? "" : ":") + "suppressions=" FIXTURE_DIR "/speech_lsan.supp").c_str(), 1);
    }
    ~speech_address() {
        setenv("LSAN_OPTIONS", lsan_.c_str(), 1);
        unsetenv("SPEECHD_ADDRESS");
    }

private:
    const std::string lsan_ = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
};

const std::vector<std::string> PERSON_WINS{"--seed=3", "-d2", "-w0",
                                           "--keys=<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>yz"};

TEST(Speech, TheGameSaysItsMessagesThroughSpeechDispatcher) {
    const std::string server = find_program("speech-dispatcher");
    if (!std::filesystem::exists(server)) GTEST_SKIP() << "speech-dispatcher is not installed";
    const std::string dir = temp_dir();
    std::filesystem::create_directories(dir + "/conf");
    std::filesystem::create_directories(dir + "/log");
    write_file(dir + "/conf/speechd.conf",
               "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nAudioOutputMethod \"libao\"\n");
    child speechd;
    ASSERT_TRUE(speechd.start({server, "-s", "-C", dir + "/conf", "-m", "/usr/lib/speech-dispatcher-modules", "-c",
                               "unix_socket", "-S", dir + "/socket", "-L", dir + "/log", "-l", "5", "-t", "30"},
                              dir, dir + "/out", dir + "/err"));
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(dir + "/socket"); }, 10s)) << read_file(dir + "/err");

    const std::vector<std::string>& game = PERSON_WINS;
    std::vector<std::string> spoken = game;
    spoken.push_back("--speak");
    game_result said;
    {
        const speech_address address(dir + "/socket");
        said = run_game_binary(spoken);
    }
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

TEST(Speech, AServiceThatNeverAnswersIsLeftBehindAndTheGameGoesOnUnspoken) {
    // The connection is taken (the kernel's backlog takes it) and nothing
    // is ever read or written on it.
    const std::string dir = temp_dir();
    const std::string socket_path = dir + "/socket";
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(listen(silent, 8), 0);

    const std::string game_dir = data_dir();
    std::vector<std::string> argv{KAVOTIA_BIN, "--display=none", "--speak", "--screen-log=" + game_dir + "/screen.log"};
    argv.insert(argv.end(), PERSON_WINS.begin(), PERSON_WINS.end());
    child game;
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    {
        const speech_address speechd(socket_path);
        ASSERT_TRUE(game.start(argv, game_dir, game_dir + "/out", game_dir + "/err"));
        status = game.wait(30s);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    close(silent);
    ASSERT_EQ(status, 0) << "still waiting for the speech service: " << read_file(game_dir + "/err");
    // A couple of seconds for the service, and the game at full speed.
    EXPECT_LT(took, 10s);
    EXPECT_EQ(read_file(game_dir + "/err"),
              "kavotia: --speak: speech-dispatcher does not answer within 2 seconds; the game goes on without "
              "speech\n");
    EXPECT_EQ(read_file(game_dir + "/screen.log"), run_game_binary(PERSON_WINS).screen_log);
}

}  // namespace
