// --speak: what the game says, spoken through a speech-dispatcher of the
// test's own (its dummy output module, which says nothing aloud), whose log
// shows every text it was given and every one its output module was given
// to speak; and one that takes the connection and never answers, which the
// game leaves behind.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// A speech-dispatcher of the test's own with its dummy output module, in a
// folder of its own (its pid file too, so that several run side by side).
// The dummy module runs `play` for every line it says, if there is one:
// `seconds` puts a `play` first on its PATH that takes that long, so that
// a line is still being said when the next key comes.
class speech_server {
public:
    explicit speech_server(const char* seconds = nullptr) {
        std::filesystem::create_directories(dir + "/conf");
        std::filesystem::create_directories(dir + "/log");
        write_file(dir + "/conf/speechd.conf",
                   "AddModule \"dummy\" \"sd_dummy\" \"\"\nDefaultModule dummy\nAudioOutputMethod \"libao\"\n");
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        if (seconds != nullptr) {
            std::filesystem::create_directories(dir + "/bin");
            write_file(dir + "/bin/play", std::string("#!/bin/sh\nexec sleep ") + seconds + "\n");
            std::filesystem::permissions(dir + "/bin/play", std::filesystem::perms::owner_all);
            setenv("PATH", (dir + "/bin:" + path).c_str(), 1);
        }
        started = server.start({find_program("speech-dispatcher"), "-s", "-C", dir + "/conf", "-m",
                                "/usr/lib/speech-dispatcher-modules", "-c", "unix_socket", "-S", dir + "/socket", "-L",
                                dir + "/log", "-l", "5", "-t", "30", "-P", dir + "/pid"},
                               dir, dir + "/out", dir + "/err") &&
                  wait_for([&] { return std::filesystem::exists(dir + "/socket"); }, 10s);
        setenv("PATH", path.c_str(), 1);
    }
    std::string log() const { return read_file(dir + "/log/speech-dispatcher.log"); }
    // The lines the output module was given to say, in order, as the game
    // gave them (the server's markup taken off).
    std::vector<std::string> spoken() const {
        std::vector<std::string> lines;
        const std::string all = log();
        const std::string sent = "Command sent to output module: |<speak>";
        for (size_t at = all.find(sent); at != std::string::npos; at = all.find(sent, at + 1)) {
            const size_t from = at + sent.size();
            const size_t to = all.find("</speak>|", from);
            if (to == std::string::npos) break;
            std::string text = all.substr(from, to - from);
            for (size_t m = text.find("<mark "); m != std::string::npos; m = text.find("<mark ", m))
                text.erase(m, text.find("/>", m) + 2 - m);
            const std::pair<const char*, const char*> entities[] = {
                {"&gt;", ">"}, {"&lt;", "<"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
            for (const auto& [entity, c] : entities)
                for (size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e + 1))
                    text.replace(e, std::strlen(entity), c);
            lines.push_back(text);
        }
        return lines;
    }

    const std::string dir = temp_dir();
    child server;
    bool started = false;
};

// What --display=text says for these arguments, a line each.
std::vector<std::string> text_lines(std::vector<std::string> game) {
    game.push_back("--display=text");
    const game_result r = run_game_binary(game);
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool have_speech_dispatcher() { return std::filesystem::exists(find_program("speech-dispatcher")); }

TEST(Speech, TheGameSaysItsMessagesThroughSpeechDispatcher) {
    if (!have_speech_dispatcher()) GTEST_SKIP() << "speech-dispatcher is not installed";
    const speech_server speechd;
    ASSERT_TRUE(speechd.started) << read_file(speechd.dir + "/err");

    const std::vector<std::string>& game = PERSON_WINS;
    std::vector<std::string> spoken = game;
    spoken.push_back("--speak");
    game_result said;
    {
        const speech_address address(speechd.dir + "/socket");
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
            log = speechd.log();
            for (const char* t : texts)
                if (log.find(std::string("DATA:|") + t) == std::string::npos) return false;
            return true;
        },
        10s))
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
}

TEST(Speech, KeptSpeakingAWholeCampaignSaysEveryLineInOrder) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    if (!have_speech_dispatcher()) GTEST_SKIP() << "speech-dispatcher is not installed";
    const std::vector<std::string> want = text_lines(PERSON_WINS);
    ASSERT_GT(want.size(), 100u);
    const std::string conf = temp_dir() + "/kavotia.conf";
    write_file(conf, "keep-speaking = yes\n");
    // Kept by the option, and by the settings file.
    for (const std::string& keep : {std::string("--keep-speaking"), "--config=" + conf}) {
        SCOPED_TRACE(keep);
        const speech_server speechd;
        ASSERT_TRUE(speechd.started) << read_file(speechd.dir + "/err");
        // Every line given at once, the keys with them: none is dropped for
        // a newer one, and no key cuts one short.
        std::vector<std::string> game = PERSON_WINS;
        game.push_back("--speak");
        game.push_back(keep);
        {
            const speech_address address(speechd.dir + "/socket");
            const game_result r = run_game_binary(game);
            ASSERT_EQ(r.status, 0) << r.err;
        }
        std::vector<std::string> got;
        EXPECT_TRUE(wait_for([&] { return (got = speechd.spoken()).size() >= want.size(); }, 30s)) << got.size();
        EXPECT_EQ(got, want);
    }
}

TEST(Speech, AKeyCutsShortWhatIsLeftOfTheScreenBeforeIt) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    if (!have_speech_dispatcher()) GTEST_SKIP() << "speech-dispatcher is not installed";
    // A line takes half a second to say: the start screen's first is still
    // being said when Enter comes.
    const speech_server speechd("0.5");
    ASSERT_TRUE(speechd.started) << read_file(speechd.dir + "/err");
    const std::vector<std::string> game{"--seed=3", "-d2", "-w0", "--keys=<Enter>"};
    std::vector<std::string> spoken = game;
    spoken.push_back("--speak");
    {
        const speech_address address(speechd.dir + "/socket");
        const game_result r = run_game_binary(spoken);
        ASSERT_EQ(r.status, 3) << r.err;  // out of keys at the set-up screen
    }
    const std::vector<std::string> said = text_lines(game);
    ASSERT_GE(said.size(), 6u);
    ASSERT_EQ(said[0], "> Wait: 0");
    ASSERT_EQ(said[3], "-- Space to Select, Enter to Start --");
    ASSERT_EQ(said[4], "Ambrose...OK");
    // The start screen's first line, then the roster read and the set-up
    // screen, said after the last key, whole.
    std::vector<std::string> want{said[0]};
    want.insert(want.end(), said.begin() + 4, said.end());
    std::vector<std::string> got;
    EXPECT_TRUE(wait_for(
        [&] {
            got = speechd.spoken();
            return got.size() >= want.size();
        },
        30s))
        << testing::PrintToString(got);
    EXPECT_EQ(got, want);
}

// F8 at a person's turn, typed as the turn is said: the status is spoken
// at once (what is left of the turn's screen may be cut short for it), and
// the game goes on as without it.
TEST(Speech, TheListenersAnswerIsSpokenAtOnce) {
#ifndef KAVOTIA_HAVE_TERMINAL
    GTEST_SKIP() << "the text display comes with the terminal's module";
#endif
    if (!have_speech_dispatcher()) GTEST_SKIP() << "speech-dispatcher is not installed";
    const speech_server speechd;
    ASSERT_TRUE(speechd.started) << read_file(speechd.dir + "/err");
    const std::string game_dir = data_dir();
    write_file(game_dir + "/play.sh",
               "said() { until grep -qF -- \"$1\" .out; do sleep 0.05; done; }\n"
               "{ said 'Space to Select'; printf '\\r \\r'; said 'Stamina 100'; printf '\\033[19~'; "
               "said 'Posters 0'; sleep 0.5; } | " +
                   shell_quoted(KAVOTIA_BIN) +
                   " --display=text --speak --no-save --no-config --seed=3 -d2 -w0 --screen-log=screen.log\n");
    child game;
    int status = -1;
    {
        const speech_address address(speechd.dir + "/socket");
        ASSERT_TRUE(game.start({"sh", "play.sh"}, game_dir, game_dir + "/.out", game_dir + "/.err"));
        status = game.wait(60s);
    }
    EXPECT_EQ(status, 3) << read_file(game_dir + "/.err");
    const std::vector<std::string> want{"Day 1 of 2",
                                        "Ambrose: Money 100, Stamina 100, Campaigners 0, Cars 0, Posters 0"};
    std::vector<std::string> got;
    EXPECT_TRUE(wait_for(
        [&] {
            got = speechd.spoken();
            return got.size() > want.size() && std::equal(want.begin(), want.end(), got.end() - 2);
        },
        20s))
        << testing::PrintToString(got);
    EXPECT_EQ(read_file(game_dir + "/screen.log"),
              run_game_binary({"--seed=3", "-d2", "-w0", "--keys=<Enter><Space><Enter>"}).screen_log);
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
