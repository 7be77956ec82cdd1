// The game in its window, on an X server of its own (Xvfb), driven with
// xdotool and looked at with ImageMagick's import: it must show what the
// headless host's screenshot holds for the same seed and keys, pixel for
// pixel after scaling, take the keyboard's keys as the PC's, and end with
// status 1 however the window is closed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "pc/image.h"
#include "support/clock_pace.h"
#include "support/game_run.h"
#include "support/play_game.h"
#include "support/process.h"
#include "support/saved_games.h"
#include "support/silent_x_display.h"
#include "support/x_server.h"
#include "app/help_pages.h"
#include "host/window.h"
#include "host/window_banner.h"
#include "host/window_look.h"
#include "support/window_x11_client.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Runs a tool to its end and gives its standard output.
std::string tool(const std::vector<std::string>& argv, int* status = nullptr) {
    std::vector<std::string> with_path = argv;
    with_path[0] = find_program(argv[0]);
    const temp_folder where;
    game_result r = run_program(with_path, where.path());
    if (status) *status = r.status;
    return r.out;
}

// ---------------------------------------------------------------------
// Pictures

struct rgb_image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // r, g, b
    host::colour at(int x, int y) const {
        const uint8_t* p = px.data() + (static_cast<size_t>(y) * w + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// The window's contents, as the X server has them.
bool capture(unsigned long window, rgb_image& img) {
    const std::string dir = temp_dir();
    const std::string path = dir + "/shot.ppm";
    int status = 0;
    tool({"import", "-window", std::to_string(window), "-depth", "8", "ppm:" + path}, &status);
    const std::string data = read_file(path);
    fs::remove_all(dir);
    if (status != 0) return false;
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.w >> img.h >> maxval;
    in.get();
    if (magic != "P6" || maxval != 255 || img.w <= 0 || img.h <= 0) return false;
    img.px.resize(static_cast<size_t>(img.w) * img.h * 3);
    in.read(reinterpret_cast<char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
    return static_cast<size_t>(in.gcount()) == img.px.size();
}

// A 640x200 PNG (the headless host's screenshot, F12's file) as 0/1 bits.
std::vector<uint8_t> read_png_bits(const std::string& path) {
    grey_image png = read_png_grey(path);
    if (png.width != 640 || png.height != 200) return {};
    for (uint8_t& g : png.grey) g = g >= 128;
    return png.grey;
}

int distance(host::colour a, host::colour b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

struct picture_check {
    int wrong = 0;   // samples that show the other colour
    int impure = 0;  // samples that are neither colour (blurred)
    int dirty_border = 0;
    std::string first;
    bool cursor_seen = false;
};

// Samples the centre of every scaled image pixel of the letterboxed
// picture. With allow_cursor, the samples of one text cell may all be lit
// where the image is dark: the cursor's block over it.
picture_check compare(const rgb_image& shot, const std::vector<uint8_t>& bits, const host::phosphor& ink,
                      bool allow_cursor = false) {
    picture_check r;
    const host::box b = host::picture_box(shot.w, shot.h);
    std::vector<int> wrong_in_cell(80 * 25, 0), lit_in_cell(80 * 25, 0);
    std::vector<std::string> firsts(80 * 25);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int sx = b.x + static_cast<int>((x + 0.5) * b.w / 640);
            const int sy = b.y + static_cast<int>((y + 0.5) * b.h / 200);
            const host::colour c = shot.at(sx, sy);
            const int to_lit = distance(c, ink.lit), to_dark = distance(c, ink.dark);
            const bool lit = to_lit < to_dark;
            if (std::min(to_lit, to_dark) > 24) ++r.impure;
            const int cell = (y / 8) * 80 + x / 8;
            if (lit) ++lit_in_cell[cell];
            if (lit != (bits[y * 640 + x] != 0)) {
                if (wrong_in_cell[cell]++ == 0) {
                    std::ostringstream s;
                    s << "pixel (" << x << "," << y << ") at (" << sx << "," << sy << ") shows "
                      << (lit ? "lit" : "dark") << " in a " << shot.w << "x" << shot.h << " window";
                    firsts[cell] = s.str();
                }
            }
        }
    }
    int cursor_cell = -1;
    if (allow_cursor) {
        for (int cell = 0; cell < 80 * 25; ++cell)
            if (wrong_in_cell[cell] > 0 && lit_in_cell[cell] == 64) {
                cursor_cell = cell;
                break;
            }
    }
    for (int cell = 0; cell < 80 * 25; ++cell) {
        if (cell == cursor_cell) continue;
        if (wrong_in_cell[cell] && r.first.empty()) r.first = firsts[cell];
        r.wrong += wrong_in_cell[cell];
    }
    r.cursor_seen = cursor_cell >= 0;
    // The border around the picture is black.
    for (int y = 0; y < shot.h; y += 7)
        for (int x = 0; x < shot.w; x += 7) {
            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            if (!inside && distance(shot.at(x, y), {0, 0, 0}) > 0) ++r.dirty_border;
        }
    return r;
}

// ---------------------------------------------------------------------
// The game in the window

class window_game {
public:
    window_game() : dir_(data_dir()) {}

    const std::string& dir() const { return dir_; }
    void start(const std::vector<std::string>& args) {
        std::vector<std::string> argv{KAVOTIA_BIN, "--display=window", "--report=" + dir_ + "/.report.json"};
        argv.insert(argv.end(), args.begin(), args.end());
        proc_.start(argv, dir_, dir_ + "/.out", dir_ + "/.err");
    }
    // The game's window once it is on the screen (0 when it never came).
    unsigned long window(milliseconds limit = milliseconds(20000)) {
        if (window_) return window_;
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end && proc_.running()) {
            std::istringstream ids(tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(proc_.pid())}));
            if (ids >> window_) return window_;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return 0;
    }
    // Types keys into the window, as xdotool names them.
    void keys(const std::vector<std::string>& names) {
        ASSERT_NE(window(), 0u) << err();
        tool({"xdotool", "windowfocus", std::to_string(window_)});
        std::vector<std::string> argv{"xdotool", "key", "--delay", "40"};
        argv.insert(argv.end(), names.begin(), names.end());
        int status = 0;
        tool(argv, &status);
        ASSERT_EQ(status, 0);
    }
    // Waits until the window shows the picture; the last look at it.
    picture_check wait_for(const std::vector<uint8_t>& bits, const host::phosphor& ink, bool allow_cursor = false,
                           milliseconds limit = milliseconds(20000)) {
        picture_check r;
        r.wrong = -1;
        r.first = "no picture of the window";
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end) {
            rgb_image shot;
            if (window() && capture(window_, shot)) {
                last_ = shot;
                r = compare(shot, bits, ink, allow_cursor);
                if (r.wrong == 0) return r;
            }
            if (!proc_.running()) break;
            std::this_thread::sleep_for(milliseconds(100));
        }
        return r;
    }
    const rgb_image& last_shot() const { return last_; }
    int wait_exit(milliseconds limit = milliseconds(20000)) { return proc_.wait(limit); }
    bool running() { return proc_.running(); }
    pid_t pid() const { return proc_.pid(); }
    bool signal(int sig) { return proc_.signal(sig); }
    std::string err() const { return read_file(dir_ + "/.err"); }
    std::string report() const { return read_file(dir_ + "/.report.json"); }

private:
    std::string dir_;
    child proc_;
    unsigned long window_ = 0;
    rgb_image last_;
};

// What the headless host shows after the same arguments (seed, keys).
std::vector<uint8_t> headless_picture(const std::vector<std::string>& args) {
    const std::string dir = data_dir();
    std::vector<std::string> all = args;
    all.push_back("--screenshot=" + dir + "/expected.png");
    const game_result r = run_game_binary(all, dir);
    EXPECT_TRUE(r.status == host::NO_MORE_KEYS || r.status == 0) << "headless run: " << r.status << " " << r.err;
    return read_png_bits(dir + "/expected.png");
}

const host::phosphor WHITE = host::phosphor_named("white");

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        // The sanitizers' leak check would count libdbus's own keeping.
        std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
        lsan +=
            std::string(lsan.empty() ? "" : ":") + "suppressions=" FIXTURE_DIR "/window_lsan.supp:print_suppressions=0";
        setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    }
    void start_x(int w = 1024, int h = 768) {
        x_ = std::make_unique<x_server>(w, h);
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not start";
    }
    std::unique_ptr<x_server> x_;
};

// ---------------------------------------------------------------------
// The picture

TEST_F(WindowHost, ShowsWhatTheHeadlessHostShows) {
    start_x();
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"the start screen", {"--seed=3"}},
        {"the start screen with its settings changed", {"--seed=3", "--keys=<Down><Space><Space><Down><Space>"}},
        {"the set-up screen", {"--seed=4", "--keys=<Enter>"}},
        {"a person's first turn", {"--seed=5", "-w0", "--keys=<Enter><Space><Enter>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> expected = headless_picture(c.args);
        ASSERT_EQ(expected.size(), 640u * 200u);
        window_game g;
        g.start(c.args);
        ASSERT_NE(g.window(), 0u) << g.err();
        const picture_check r = g.wait_for(expected, WHITE);
        EXPECT_EQ(r.wrong, 0) << r.first;
        // 640x480 on a 1024x768 desktop: each pixel one wide and 2.4 tall,
        // and sharp: no sample at a pixel's centre is blurred.
        EXPECT_EQ(g.last_shot().w, 640);
        EXPECT_EQ(g.last_shot().h, 480);
        EXPECT_EQ(r.impure, 0);
    }
}

TEST_F(WindowHost, TheWindowFirstShowsWithTheGamesFirstPicture) {
    // No black window before the game has given a picture: the window goes
    // on the desktop with the first one, and shows it from the moment it
    // is mapped, before the host has drawn in it. The host runs in a child
    // process, which ends with _exit: the sanitizers' leak check would
    // count libdbus's own keeping.
    start_x();
    const std::string display = x_->display();
    first_sight watch(display);
    int go_on[2];
    ASSERT_EQ(pipe(go_on), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(go_on[1]);
        setenv("DISPLAY", display.c_str(), 1);
        std::string error;
        std::unique_ptr<host::Host> h = host::open_window_host(host::window_options{}, error);
        if (!h) _exit(3);
        if (!tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(getpid())}).empty()) _exit(1);
        // The top row lit: 640 pixels, as wide as the window's picture.
        uint8_t image[IMAGE_BYTES] = {};
        std::memset(image, 0xFF, 80);
        h->present(image, host::cursor_state{});
        char c;
        while (read(go_on[0], &c, 1) < 0 && errno == EINTR) {}
        _exit(0);
    }
    close(go_on[0]);
    std::string error;
    const long lit = watch.lit_pixels_when_mapped(5000, error);
    close(go_on[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3) << "the window host did not open";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the window shows before the game's first picture";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_GE(lit, 0) << error;
    // The 640x480 window shows the lit row 2.4 pixels high.
    EXPECT_GE(lit, 640 * 2) << "the window was black when it was mapped";
}

TEST_F(WindowHost, OpensAtTheLargestWholeSizeThatFitsTheDesktop) {
    start_x(2000, 1100);
    const std::vector<std::string> args{"--seed=6", "--keys=<Enter>"};
    const std::vector<uint8_t> expected = headless_picture(args);
    window_game g;
    g.start(args);
    const picture_check r = g.wait_for(expected, WHITE);
    EXPECT_EQ(r.wrong, 0) << r.first;
    EXPECT_EQ(g.last_shot().w, 1280);
    EXPECT_EQ(g.last_shot().h, 960);
    EXPECT_EQ(r.impure, 0);
}

TEST_F(WindowHost, ResizedWindowsLetterboxThePicture) {
    start_x();
    const std::vector<std::string> args{"--seed=7", "--keys=<Enter>"};
    const std::vector<uint8_t> expected = headless_picture(args);
    window_game g;
    g.start(args);
    ASSERT_EQ(g.wait_for(expected, WHITE).wrong, 0);
    // The capture holds what is on the screen: the window goes to the
    // corner, where each size fits. (Below 640x480 a pixel is narrower
    // than a pixel of the screen and not every one can be told apart.)
    tool({"xdotool", "windowmove", std::to_string(g.window()), "0", "0"});
    // clang-format off
    const struct {
        int w, h;
    } sizes[] = {{1000, 600}, {700, 760}, {900, 480}, {1021, 767}};
    // clang-format on
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        tool({"xdotool", "windowsize", std::to_string(g.window()), std::to_string(s.w), std::to_string(s.h)});
        picture_check r;
        const auto end = steady_clock::now() + milliseconds(20000);
        do {
            r = g.wait_for(expected, WHITE, false, milliseconds(2000));
        } while ((g.last_shot().w != s.w || g.last_shot().h != s.h || r.wrong != 0) && steady_clock::now() < end);
        EXPECT_EQ(g.last_shot().w, s.w);
        EXPECT_EQ(g.last_shot().h, s.h);
        EXPECT_EQ(r.wrong, 0) << r.first;
        EXPECT_EQ(r.dirty_border, 0);
    }
}

TEST_F(WindowHost, ShowsTheGamesIcon) {
    start_x();
    window_game g;
    g.start({"--seed=3"});
    ASSERT_NE(g.window(), 0u) << g.err();
    // _NET_WM_ICON: the width, the height, then ARGB pixels row by row.
    std::string out =
        tool({"xprop", "-id", std::to_string(g.window()), "-f", "_NET_WM_ICON", "32c", " = $0+\n", "_NET_WM_ICON"});
    const size_t eq = out.find('=');
    ASSERT_NE(eq, std::string::npos) << out;
    std::replace(out.begin(), out.end(), ',', ' ');
    std::istringstream values(out.substr(eq + 1));
    unsigned long w = 0, h = 0;
    values >> w >> h;
    ASSERT_EQ(w, 64u);
    ASSERT_EQ(h, 64u);
    // The same picture as the installed 64x64 icon.
    const grey_image icon = read_png_grey(ICON_DIR "/64x64/apps/kavotia.png");
    ASSERT_EQ(icon.width, 64);
    int wrong = 0, lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            unsigned long argb = 0;
            ASSERT_TRUE(values >> argb) << "pixel " << x << "," << y;
            if ((argb >> 24) != 0xFF || static_cast<int>(argb & 0xFF) != icon.at(x, y)) ++wrong;
            lit += icon.lit(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lit, 64 * 64 / 4);  // a picture, not a blank
}

TEST_F(WindowHost, PalettesColourTheLitAndDarkPixels) {
    start_x();
    for (const char* name : {"green", "amber", "paper"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> args{"--seed=8", std::string("--palette=") + name};
        const std::vector<uint8_t> expected = headless_picture(args);
        window_game g;
        g.start(args);
        const picture_check r = g.wait_for(expected, host::phosphor_named(name));
        EXPECT_EQ(r.wrong, 0) << r.first;
        // Every sample is one of the palette's two colours exactly.
        EXPECT_EQ(r.impure, 0);
    }
}

TEST_F(WindowHost, TheSettingsFileColoursTheWindowAndTheCommandLineBeatsIt) {
    start_x();
    const std::string dir = temp_dir();
    write_file(dir + "/kavotia.conf", "palette = amber\nscaling = stretch\nsize = 800x480\n");
    const std::vector<std::string> args{"--seed=8", "--config=" + dir + "/kavotia.conf"};
    const std::vector<uint8_t> expected = headless_picture(args);
    for (const char* palette : {"amber", "green"}) {
        SCOPED_TRACE(palette);
        window_game g;
        std::vector<std::string> run = args;
        if (std::string(palette) == "green") run.push_back("--palette=green");
        g.start(run);
        ASSERT_NE(g.window(), 0u) << g.err();
        // Stretched over the whole 800x480 window: the picture box is the window.
        picture_check r;
        const auto end = steady_clock::now() + milliseconds(20000);
        do {
            rgb_image shot;
            if (capture(g.window(), shot) && shot.w == 800 && shot.h == 480) {
                int wrong = 0;
                for (int y = 0; y < 200; ++y)
                    for (int x = 0; x < 640; ++x) {
                        const host::colour c =
                            shot.at(static_cast<int>((x + 0.5) * 800 / 640), static_cast<int>((y + 0.5) * 480 / 200));
                        const host::phosphor ink = host::phosphor_named(palette);
                        const bool lit = distance(c, ink.lit) < distance(c, ink.dark);
                        if (lit != (expected[y * 640 + x] != 0) ||
                            std::min(distance(c, ink.lit), distance(c, ink.dark)) > 96)
                            ++wrong;
                    }
                r.wrong = wrong;
                if (wrong == 0) break;
            } else {
                r.wrong = -1;
            }
            std::this_thread::sleep_for(milliseconds(100));
        } while (steady_clock::now() < end);
        EXPECT_EQ(r.wrong, 0);
    }
    fs::remove_all(dir);
}

TEST_F(WindowHost, FullscreenFromTheCommandLineAndWithF11AndAltEnter) {
    start_x(1280, 800);
    const std::vector<std::string> args{"--seed=9", "--fullscreen"};
    const std::vector<uint8_t> expected = headless_picture(args);
    window_game g;
    g.start(args);
    auto shows_at = [&](int w, int h) {
        picture_check r;
        const auto end = steady_clock::now() + milliseconds(20000);
        do {
            r = g.wait_for(expected, WHITE, false, milliseconds(2000));
        } while ((g.last_shot().w != w || g.last_shot().h != h || r.wrong != 0) && steady_clock::now() < end);
        EXPECT_EQ(g.last_shot().w, w);
        EXPECT_EQ(g.last_shot().h, h);
        EXPECT_EQ(r.wrong, 0) << r.first;
        EXPECT_EQ(r.dirty_border, 0);
    };
    shows_at(1280, 800);  // the whole screen, the picture 1066x800 in the middle
    g.keys({"F11"});
    shows_at(640, 480);
    g.keys({"alt+Return"});
    shows_at(1280, 800);
    // None of these keys reached the game: the start screen is as it was.
    EXPECT_TRUE(g.running());
}

// ---------------------------------------------------------------------
// Keys

TEST_F(WindowHost, KeysFromTheKeyboardAreThePcKeys) {
    start_x();
    // clang-format off
    const struct {
        const char* what;
        std::string type_ahead;
        std::vector<std::string> typed;  // xdotool's names
        std::string same_as;             // the same keys in the key-script notation
        bool cursor;
    } cases[] = {
        {"the start screen's Space, Down and Up", "",
         {"space", "Down", "space", "space", "Up", "Down", "Down"},
         "<Space><Down><Space><Space><Up><Down><Down>", false},
        // Typed at once, while the roster loads with its waits: none is lost.
        {"the set-up screen's keys, typed during the loading waits", "<Enter>",
         {"Down", "space", "Down", "Down", "space", "Up", "KP_Down", "space"},
         "<Enter><Down><Space><Down><Down><Space><Up><Down><Space>", false},
        {"Shift, Caps Lock, digits, signs and the keypad in a typed line", "<Down><Down><Space>",
         {"shift+k", "a", "Caps_Lock", "v", "shift+o", "Caps_Lock", "1", "shift+2", "minus", "shift+slash", "KP_2",
          "x", "BackSpace", "period"},
         "<Down><Down><Space>KaVo1@-?<x5032>x<BS>.", true},
        {"Ctrl+Enter ends the set-up screen as Enter does", "<Enter><Space>", {"ctrl+Return"},
         "<Enter><Space><C-Enter>", false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> expected = headless_picture({"--seed=10", "-w0", "--keys=" + c.same_as});
        window_game g;
        g.start({"--seed=10", "-w0", "--keys=" + c.type_ahead});
        g.keys(c.typed);
        const picture_check r = g.wait_for(expected, WHITE, c.cursor);
        EXPECT_EQ(r.wrong, 0) << r.first << "\n" << g.err();
    }
}

TEST_F(WindowHost, EscOnTheStartScreenEndsWithStatus1) {
    start_x();
    window_game g;
    g.start({"--seed=11"});
    g.keys({"Escape"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
    EXPECT_NE(g.report().find("\"exit_status\": 1"), std::string::npos) << g.report();
}

TEST_F(WindowHost, ClosingTheWindowEndsTheRunWithStatus1) {
    start_x();
    const struct {
        const char* what;
        std::string keys;
        bool by_window_manager;  // WM_DELETE_WINDOW, else the window destroyed
    } cases[] = {
        {"close button at the start screen", "", true},
        {"close button while the roster loads", "<Enter>", true},
        {"close button at a person's turn", "<Enter><Space><Enter>", true},
        {"window destroyed at the start screen", "", false},
        {"window destroyed while the roster loads", "<Enter>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_game g;
        g.start({"--seed=12", "--keys=" + c.keys});
        const unsigned long w = g.window();
        ASSERT_NE(w, 0u) << g.err();
        if (c.by_window_manager) {
            std::string error;
            ASSERT_TRUE(send_wm_delete(x_->display(), w, error)) << error;
        } else {
            tool({"xdotool", "windowclose", std::to_string(w)});
        }
        EXPECT_EQ(g.wait_exit(), 1) << g.err();
        EXPECT_NE(g.report().find("\"exit_status\": 1"), std::string::npos) << g.report();
        EXPECT_EQ(g.err().find("X Error"), std::string::npos) << g.err();
    }
}

// The connection to the X server broken under the game (the client killed
// by another, the server gone): the run ends with status 1 as for a closed
// window, and writes what it can still write, as the headless run of the
// same seed and keys would have.
TEST_F(WindowHost, ALostXConnectionEndsTheRunWithItsFilesWritten) {
    const struct {
        const char* what;
        std::string keys;
        bool server_killed;  // else xdotool windowkill
    } cases[] = {
        {"the window killed at the start screen", "", false},
        {"the window killed while a name is typed", "<Down><Down><Space>ab", false},
        {"the X server killed at the start screen", "", true},
        {"the X server killed while a name is typed", "<Down><Down><Space>ab", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start_x();
        const std::string files = temp_dir();
        const std::vector<std::string> args{"--seed=17", "--keys=" + c.keys, "--screenshot=" + files + "/shot.png",
                                            "--record=" + files + "/game.keys"};
        const game_result headless = run_game_binary(args);
        ASSERT_EQ(headless.status, 3) << headless.err;
        const std::vector<uint8_t> expected = read_png_bits(files + "/shot.png");
        const std::string headless_record = read_file(files + "/game.keys");
        fs::remove(files + "/shot.png");
        fs::remove(files + "/game.keys");

        window_game g;
        std::vector<std::string> window_args = args;
        window_args.push_back("--screen-log=" + files + "/screen.log");
        g.start(window_args);
        ASSERT_EQ(g.wait_for(expected, WHITE, true).wrong, 0) << g.err();
        if (c.server_killed)
            x_->kill_now();
        else
            tool({"xdotool", "windowkill", std::to_string(g.window())});
        EXPECT_EQ(g.wait_exit(), 1) << g.err();
        EXPECT_NE(g.report().find("\"exit_status\": 1"), std::string::npos) << g.report();
        EXPECT_EQ(read_png_bits(files + "/shot.png"), expected) << "the screenshot";
        EXPECT_EQ(last_screen(read_file(files + "/screen.log")), last_screen(headless.screen_log));
        // The same but for the folder each was played in.
        const auto without_folder = [](const std::string& text) {
            const size_t at = text.find("\nfolder ");
            return at == std::string::npos ? text : text.substr(0, at) + text.substr(text.find('\n', at + 1));
        };
        EXPECT_EQ(without_folder(read_file(files + "/game.keys")), without_folder(headless_record));
        EXPECT_NE(g.err().find("kavotia: the connection to the X display was lost"), std::string::npos) << g.err();
        EXPECT_EQ(g.err().find("XIO"), std::string::npos) << g.err();
        x_.reset();
    }
}

// An X server that takes the connection and never replies is no window:
// the run says so and ends within a few seconds instead of waiting on it.
TEST_F(WindowHost, ADisplayThatNeverAnswersEndsTheRunInTime) {
    const silent_x_display silent;
    ASSERT_FALSE(silent.display().empty());
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    setenv("DISPLAY", silent.display().c_str(), 1);
    window_game g;
    const auto started = steady_clock::now();
    g.start({"--seed=18"});
    const int status = g.wait_exit(milliseconds(10000));
    const auto took = steady_clock::now() - started;
    if (before)
        setenv("DISPLAY", kept.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(status, 1) << g.err();
    // The display's own second and a half, and a loaded machine's start.
    EXPECT_LT(took, milliseconds(6000));
    EXPECT_EQ(g.err(), "kavotia: the X display " + silent.display() + " does not answer\n");
}

// A game played in the window, recorded, plays the same headless: the seed
// the window's clock gave and every key the game read.
// The game played through in the window, from its type-ahead alone: the
// frame log holds the headless game's lines, and the window's clock waits
// out every timed wait and pace before the next line.
TEST_F(WindowHost, TheFrameLogHasTheHeadlessLinesAndEachWaitIsWaitedOut) {
    start_x();
    const std::vector<std::string> args{"--seed=3", "-w0", "-d2", "--no-save",
                                        "--keys=<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>yz"};
    std::vector<std::string> headless = args;
    headless.push_back("--frame-log=headless.frames");
    const game_result h = run_game_binary(headless);
    ASSERT_EQ(h.status, 0) << h.err;
    window_game g;
    std::vector<std::string> played = args;
    played.push_back("--frame-log=" + g.dir() + "/window.frames");
    g.start(played);
    ASSERT_EQ(g.wait_exit(milliseconds(60000)), 0) << g.err();
    EXPECT_EQ(real_frame_log_fault(read_file(g.dir() + "/window.frames"), read_file(h.dir + "/headless.frames")), "");
}

// Letters typed into the path question a second or so apart, each read at
// the tick of the frame log's next "char" line: as many ticks between two
// as 18.2 a second gives, by the wall clock.
TEST_F(WindowHost, TheTickClockKeepsThePcsPace) {
    start_x();
    window_game g;
    const std::string frames = g.dir() + "/game.frames";
    const std::string opening = "--keys=<Down><Down><Space>";
    g.start({"--seed=5", "--no-save", "--frame-log=" + frames});
    ASSERT_NE(g.window(), 0u) << g.err();
    g.keys({"Down", "Down", "space"});
    // Each letter's answer, read from the X server in this process as soon
    // as it shows.
    auto shows = [&](const std::vector<uint8_t>& want) {
        const auto end = steady_clock::now() + milliseconds(20000);
        while (steady_clock::now() < end && g.running()) {
            rgb_image shot;
            std::vector<uint32_t> px;
            std::string error;
            if (read_window_pixels(x_->display(), g.window(), shot.w, shot.h, px, error)) {
                shot.px.resize(px.size() * 3);
                for (size_t i = 0; i < px.size(); ++i) {
                    shot.px[i * 3] = static_cast<uint8_t>(px[i] >> 16);
                    shot.px[i * 3 + 1] = static_cast<uint8_t>(px[i] >> 8);
                    shot.px[i * 3 + 2] = static_cast<uint8_t>(px[i]);
                }
                if (compare(shot, want, WHITE, true).wrong == 0) return true;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return false;
    };
    auto letter = [](size_t n) { return std::string(1, static_cast<char>('a' + n % 26)); };
    std::vector<typed_key> keys;
    std::string typed;
    std::vector<uint8_t> next = headless_picture({"--seed=5", opening + letter(0)});
    const auto deadline = steady_clock::now() + milliseconds(90000);
    while (!pace_can_be_told(keys) && typed.size() < 30 && steady_clock::now() < deadline) {
        typed += letter(typed.size());
        typed_key key;
        key.sent = steady_clock::now();
        tool({"xdotool", "key", typed.substr(typed.size() - 1)});
        ASSERT_TRUE(shows(next)) << "File: " << typed << "\n" << g.err();
        key.seen = steady_clock::now();
        keys.push_back(key);
        next = headless_picture({"--seed=5", opening + typed + letter(typed.size())});
        std::this_thread::sleep_until(key.seen + milliseconds(700));
    }
    EXPECT_TRUE(pace_can_be_told(keys)) << "no two of " << keys.size() << " keys were seen soon enough";
    g.keys({"Escape", "Escape"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
    // The first "char" line asks for the first letter; each after it
    // follows a letter.
    std::vector<uint32_t> ticks = frame_log_ticks(read_file(frames), "char");
    ASSERT_FALSE(ticks.empty()) << read_file(frames);
    ticks.erase(ticks.begin());
    EXPECT_EQ(clock_pace_fault(keys, ticks), "");
}

// The samples of SDL's disk sound device's file (16-bit, as the bell
// plays them) loud enough to hear.
size_t loud_samples(const std::string& sound_file) {
    const std::string raw = read_file(sound_file);
    size_t loud = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int16_t sample = 0;
        std::memcpy(&sample, raw.data() + i, 2);
        loud += std::abs(static_cast<int>(sample)) >= 1000;
    }
    return loud;
}

TEST_F(WindowHost, ABellSoundsOnTheSoundDevice) {
    start_x();
    // Ctrl+G typed into the path question is written back as character 7:
    // the frame log's bell, and a tone on the sound device, here SDL's
    // disk device writing what it plays into a file.
    window_game g;
    const std::string sound = g.dir() + "/sound.raw", frames = g.dir() + "/game.frames";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sound.c_str(), 1);
    g.start({"--seed=5", "--no-save", "--frame-log=" + frames});
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_NE(g.window(), 0u) << g.err();
    g.keys({"Down", "Down", "space", "a"});
    ASSERT_EQ(g.wait_for(headless_picture({"--seed=5", "--keys=<Down><Down><Space>a"}), WHITE, true).wrong, 0);
    EXPECT_EQ(loud_samples(sound), 0u) << "a sound before the bell";
    g.keys({"ctrl+g"});
    // The bell's fifth of a second, or the most of it.
    EXPECT_TRUE(wait_for([&] { return loud_samples(sound) >= 22050 / 10; })) << loud_samples(sound) << " loud samples";
    g.keys({"Escape", "Escape"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
    EXPECT_NE(read_file(frames).find(" bell\n"), std::string::npos) << read_file(frames);
}

TEST_F(WindowHost, AGameRecordedInTheWindowReplaysHeadless) {
    start_x();
    window_game g;
    const std::string recording = g.dir() + "/game.keys";
    g.start({"-w0", "-d2", "--record=" + recording});
    // The start screen's days to 3, the set-up screen left at once; then a
    // key now and then for the survey's and the vote's "press any key".
    g.keys({"Down", "space", "Return", "Return"});
    int status = -1;
    const auto end = steady_clock::now() + milliseconds(90000);
    while ((status = g.wait_exit(milliseconds(500))) < 0 && steady_clock::now() < end) g.keys({"space"});
    ASSERT_EQ(status, 0) << g.err();
    const std::string played = g.report();
    ASSERT_NE(played.find("\"days_total\": 3"), std::string::npos) << played;
    ASSERT_NE(played.find("\"winner\""), std::string::npos) << played;

    const game_result replayed = run_game_binary({"--replay=" + recording});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.report, played) << read_file(recording);
}

// ---------------------------------------------------------------------
// Saved games

// Played in the window with the options of a real game and saved by
// itself, the game replays headless from its file alone.
TEST_F(WindowHost, AGameSavedInTheWindowReplaysHeadlessFromItsFileAlone) {
    start_x();
    const std::string saves = fresh_saves_folder();
    window_game g;
    fs::copy_file(std::string(FIXTURE_DIR) + "/rosters/three.dat", g.dir() + "/other.dat");
    g.start({"-d10", "-lother.dat", "-w0", "-s", "--screen-log=" + g.dir() + "/.screen.log"});
    g.keys({"Return", "Return"});
    int status = -1;
    const auto end = steady_clock::now() + milliseconds(120000);
    while ((status = g.wait_exit(milliseconds(500))) < 0 && steady_clock::now() < end) g.keys({"space"});
    ASSERT_EQ(status, 0) << g.err();
    const std::string played = g.report();
    ASSERT_NE(played.find("\"days_total\": 10"), std::string::npos) << played;
    EXPECT_EQ(g.err(), "") << "a game played to its end says nothing of its save";

    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(recording_in(save).args, (std::vector<std::string>{"-d10", "-lother.dat", "-w0", "-s"}));
    EXPECT_EQ(recording_in(save).end, app::recording_end::finished);
    const std::string dir = data_dir();
    fs::copy_file(g.dir() + "/other.dat", dir + "/other.dat");
    const game_result replayed = run_game_binary({"--replay=" + save}, dir);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.report, played);
    EXPECT_TRUE(replayed.screen_log == read_file(g.dir() + "/.screen.log")) << "the screen logs differ";
}

// Closed with its close button in the middle of the campaign, the game goes
// on from where its last key left it.
TEST_F(WindowHost, AGameClosedInTheMiddleOfTheCampaignGoesOn) {
    start_x();
    const std::string saves = fresh_saves_folder();
    const std::vector<std::string> four_days{"--seed=77", "-d4", "-w0", "-s"};
    const std::string days_1_2 = keys::begin({0}) + keys::REST + keys::REST + "x";
    const std::string days_3_4 = keys::REST + keys::REST + "xyz";
    window_game g;
    g.start(four_days);
    g.keys({"Return", "space", "Return", "Right", "Down", "Return", "Right", "Down", "Return", "x"});
    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    ASSERT_TRUE(wait_for([&] { return recording_in(save).keys == script_keys(days_1_2); })) << read_file(save);
    std::string error;
    ASSERT_TRUE(send_wm_delete(x_->display(), g.window(), error)) << error;
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
    EXPECT_EQ(recording_in(save).end, app::recording_end::open) << "closing the window is no quit";
    EXPECT_NE(g.err().find("kavotia: the game is saved in " + save + "; continue it with: " KAVOTIA_BIN " --resume"),
              std::string::npos)
        << g.err();

    const game_result resumed = run_game_binary({"--resume=" + save, "--keys=" + days_3_4});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    std::vector<std::string> through = four_days;
    through.push_back("--keys=" + days_1_2 + days_3_4);
    const game_result whole = run_game_binary(through);
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(resumed.report, whole.report);
}

// ---------------------------------------------------------------------
// The cursor and F12

// A PNG of F12 as the picture the window shows (grey levels for each of
// red, green and blue: the white phosphor's two colours).
bool read_png_shot(const std::string& path, rgb_image& img) {
    const grey_image png = read_png_grey(path);
    if (png.width == 0) return false;
    img.w = png.width;
    img.h = png.height;
    img.px.clear();
    for (uint8_t g : png.grey) img.px.insert(img.px.end(), {g, g, g});
    return true;
}

// HOME and XDG_CONFIG_HOME for the games started while it lives: a home
// of the test's own, whose user-dirs.dirs names the pictures folder.
struct own_home {
    std::string home = temp_dir(), old_home, old_config;
    bool had_home, had_config;
    explicit own_home(const std::string& user_dirs) {
        had_home = std::getenv("HOME") != nullptr;
        had_config = std::getenv("XDG_CONFIG_HOME") != nullptr;
        if (had_home) old_home = std::getenv("HOME");
        if (had_config) old_config = std::getenv("XDG_CONFIG_HOME");
        fs::create_directories(home + "/.config");
        if (!user_dirs.empty()) write_file(home + "/.config/user-dirs.dirs", user_dirs);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }
    ~own_home() {
        if (had_home)
            setenv("HOME", old_home.c_str(), 1);
        else
            unsetenv("HOME");
        if (had_config)
            setenv("XDG_CONFIG_HOME", old_config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
};

// The window's title until it reads as asked, or the limit passes.
std::string title_when(window_game& g, const std::function<bool(const std::string&)>& wanted,
                       milliseconds limit = milliseconds(20000)) {
    std::string title;
    const auto end = steady_clock::now() + limit;
    do {
        title = tool({"xdotool", "getwindowname", std::to_string(g.window())});
        while (!title.empty() && title.back() == '\n') title.pop_back();
        if (wanted(title)) break;
        std::this_thread::sleep_for(milliseconds(50));
    } while (steady_clock::now() < end);
    return title;
}

TEST_F(WindowHost, F12SavesNumberedPicturesAsSeenWithoutTheCursor) {
    start_x();
    const std::string typing = "--keys=<Down><Down><Space>ab";
    const std::vector<uint8_t> expected = headless_picture({"--seed=13", typing});
    // The pictures folder that xdg-user-dir names, kavotia/ in it made.
    own_home home("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    const std::string shots = home.home + "/Bilder/kavotia";
    fs::create_directories(shots);
    window_game g;
    write_file(shots + "/kavotia-001.png", "taken");
    g.start({"--seed=13", typing});
    ASSERT_EQ(g.wait_for(expected, WHITE, true).wrong, 0);
    g.keys({"F12", "F12"});
    // The title names the second picture once it is written whole (for
    // the few seconds it says so).
    const std::string title =
        title_when(g, [&](const std::string& t) { return t.find("kavotia-003.png") != std::string::npos; });
    EXPECT_EQ(read_file(shots + "/kavotia-001.png"), "taken");
    EXPECT_FALSE(fs::exists(g.dir() + "/kavotia-002.png")) << "not in the current folder";
    for (const char* name : {"/kavotia-002.png", "/kavotia-003.png"}) {
        SCOPED_TRACE(name);
        rgb_image shot;
        ASSERT_TRUE(read_png_shot(shots + name, shot));
        // The 640x480 window's picture: 4:3, sharp, in the phosphor's colours.
        EXPECT_EQ(shot.w, 640);
        EXPECT_EQ(shot.h, 480);
        const picture_check r = compare(shot, expected, WHITE);
        EXPECT_EQ(r.wrong, 0) << r.first;
        EXPECT_EQ(r.impure, 0);
    }
    EXPECT_FALSE(fs::exists(shots + "/kavotia-004.png"));
    EXPECT_NE(title.find("saved " + shots + "/kavotia-003.png"), std::string::npos) << title;
    // The game never saw F12: the line goes on with the next letter.
    g.keys({"c"});
    const picture_check r = g.wait_for(headless_picture({"--seed=13", typing + "c"}), WHITE, true);
    EXPECT_EQ(r.wrong, 0) << r.first;
}

TEST_F(WindowHost, AHeldMessageSaysSoInTheTitleUntilAKey) {
    start_x();
    // A person alone rests on the first day: "You are off today...",
    // held; then the second day's turn.
    const std::vector<std::string> game{"--seed=3", "-d4", "-w0", "-l" FIXTURE_DIR "/rosters/solo.dat"};
    std::vector<std::string> args = game;
    args.insert(args.end(), {"--hold", "--keys=<Enter><Space><Enter><Right><Down><Enter>"});
    window_game g;
    g.start(args);
    ASSERT_NE(g.window(), 0u) << g.err();
    auto holding = [](const std::string& t) { return t.find("a key goes on") != std::string::npos; };
    EXPECT_EQ(title_when(g, holding), "kavotia - a key goes on");
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_TRUE(holding(title_when(g, holding)));
    g.keys({"x"});
    EXPECT_EQ(title_when(g, [](const std::string& t) { return t == "kavotia"; }), "kavotia");
    // The key that went on is not the game's: it waits at the turn.
    std::vector<std::string> unheld = game;
    unheld.push_back("--keys=<Enter><Space><Enter><Right><Down><Enter>");
    EXPECT_EQ(g.wait_for(headless_picture(unheld), WHITE).wrong, 0);
    g.keys({"Escape", "y"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
}

// The picture of the first message pause of a headless run (its frame
// image, at the frame log's first "wait" of the -w0 pause's one tick).
std::vector<uint8_t> headless_pause_picture(const std::vector<std::string>& args) {
    const std::string dir = data_dir();
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--frame-log=" + dir + "/frames.txt", "--frame-images=" + dir + "/frames"});
    fs::create_directories(dir + "/frames");
    const game_result r = run_game_binary(all, dir);
    EXPECT_TRUE(r.status == host::NO_MORE_KEYS || r.status == 0) << "headless run: " << r.status << " " << r.err;
    std::istringstream lines(read_file(dir + "/frames.txt"));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (line.find(" wait 1 ") != std::string::npos) {
            char name[16];
            std::snprintf(name, sizeof name, "/%06d.png", number);
            return read_png_bits(dir + "/frames" + name);
        }
    ADD_FAILURE() << "no message pause of one tick in the frame log: " << read_file(dir + "/frames.txt");
    return {};
}

// A window showing a line of its own (the sign of a held message, the
// farewell): the picture as the game has it wherever the line is not,
// and the line's area, where the window lays it out, with lit pixels in it.
struct sign_check {
    int wrong_elsewhere = 0;  // picture samples outside the sign that show the other colour
    int dirty_border = 0;     // lit pixels of the border outside the sign
    int lit_in_sign = 0;
    int changed_in_sign = 0;  // picture samples under the line that are not the game's
    bool over_picture = false;
};

sign_check check_sign(const rgb_image& shot, const std::vector<uint8_t>& bits,
                      const std::string& text = "a key goes on") {
    sign_check r;
    const host::box b = host::picture_box(shot.w, shot.h);
    const host::banner_layout sign = host::lay_out_banner(text, shot.w, shot.h, b);
    r.over_picture = sign.over_picture;
    auto in_sign = [&](int x, int y) {
        return x >= sign.area.x && x < sign.area.x + sign.area.w && y >= sign.area.y && y < sign.area.y + sign.area.h;
    };
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            const int sx = b.x + static_cast<int>((x + 0.5) * b.w / 640);
            const int sy = b.y + static_cast<int>((y + 0.5) * b.h / 200);
            const host::colour c = shot.at(sx, sy);
            const bool wrong = (distance(c, WHITE.lit) < distance(c, WHITE.dark)) != (bits[y * 640 + x] != 0);
            (in_sign(sx, sy) ? r.changed_in_sign : r.wrong_elsewhere) += wrong;
        }
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x) {
            const bool lit = distance(shot.at(x, y), {0, 0, 0}) > 0;
            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            if (in_sign(x, y))
                r.lit_in_sign += lit && distance(shot.at(x, y), WHITE.lit) < distance(shot.at(x, y), WHITE.dark);
            else if (!inside && lit)
                ++r.dirty_border;
        }
    return r;
}

TEST_F(WindowHost, AHeldMessagesSignIsDrawnInTheLetterboxElseOverThePicturesBottomWhileItLasts) {
    // A person alone rests on the first day: "You are off today...", held.
    // (The roster's path comes first: a "/w" in it sets the wait too.)
    const std::vector<std::string> game{"-l" FIXTURE_DIR "/rosters/solo.dat", "--seed=3", "-d4", "-w0"};
    const std::string rest = "--keys=<Enter><Space><Enter><Right><Down><Enter>";
    std::vector<std::string> unheld = game;
    unheld.push_back(rest);
    const std::vector<uint8_t> held_picture = headless_pause_picture(unheld);
    ASSERT_FALSE(held_picture.empty());
    const std::vector<uint8_t> next_turn = headless_picture(unheld);
    struct Case {
        const char* what;
        std::vector<std::string> window;
        int w, h;  // the window's inner size
        bool over_picture;
    } cases[] = {
        {"full screen on a wide display: a bar at each side", {"--fullscreen"}, 1280, 800, false},
        {"a window of 4:3: no bar", {"--size=640x480"}, 640, 480, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_x(1280, 800);
        std::vector<std::string> args = game;
        args.insert(args.end(), c.window.begin(), c.window.end());
        args.insert(args.end(), {"--hold", rest});
        window_game g;
        g.start(args);
        ASSERT_NE(g.window(), 0u) << g.err();
        sign_check seen;
        rgb_image shot;
        const auto end = steady_clock::now() + milliseconds(20000);
        do {
            if (!capture(g.window(), shot) || shot.w != c.w || shot.h != c.h) continue;
            seen = check_sign(shot, held_picture);
        } while ((seen.wrong_elsewhere != 0 || seen.lit_in_sign == 0) && steady_clock::now() < end);
        EXPECT_EQ(shot.w, c.w);
        EXPECT_EQ(shot.h, c.h);
        EXPECT_EQ(seen.over_picture, c.over_picture);
        EXPECT_EQ(seen.wrong_elsewhere, 0);
        EXPECT_GT(seen.lit_in_sign, 0) << "no sign drawn";
        if (c.over_picture) {
            EXPECT_GT(seen.changed_in_sign, 0);
        }
        EXPECT_EQ(seen.dirty_border, 0);
        // Gone with the key that goes on: the picture and its border as ever.
        g.keys({"x"});
        const picture_check after = g.wait_for(next_turn, WHITE);
        EXPECT_EQ(after.wrong, 0) << after.first;
        EXPECT_EQ(after.dirty_border, 0);
        g.keys({"Escape", "y"});
        EXPECT_EQ(g.wait_exit(), 1) << g.err();
    }
}

// F1 at a person's turn: how to play over the picture, a page at a time;
// Esc gives the turn back as it was. F8 says the status in the title,
// until the game's next key. The game never has these keys.
TEST_F(WindowHost, F1ShowsHowToPlayOverThePictureAndF8TheStatusInTheTitle) {
    start_x();
    const std::vector<std::string> turn{"--seed=3", "-w0", "-d2", "--keys=<Enter><Space><Enter>"};
    window_game g;
    std::filesystem::copy_file(std::string(KAVOTIA_DATA_DIR) + "/how-to-play.md", g.dir() + "/how-to-play.md");
    g.start(turn);
    ASSERT_NE(g.window(), 0u) << g.err();
    const std::vector<uint8_t> at_turn = headless_picture(turn);
    ASSERT_EQ(g.wait_for(at_turn, WHITE).wrong, 0) << g.err();
    // The pages as the help draws them, pixel by pixel.
    const std::vector<std::string> lines = app::help_lines(read_file(SOURCE_DIR "/docs/how-to-play.md"));
    auto page = [&](int first) {
        std::vector<uint8_t> image(IMAGE_BYTES), bits(640 * 200);
        app::draw_help_page(lines, first, image.data());
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 640; ++x) bits[y * 640 + x] = (image[image_row_offset(y) + x / 8] >> (7 - x % 8)) & 1;
        return bits;
    };
    g.keys({"F1"});
    picture_check r = g.wait_for(page(0), WHITE);
    EXPECT_EQ(r.wrong, 0) << "the help's first page: " << r.first;
    g.keys({"Next"});
    r = g.wait_for(page(app::HELP_PAGE_ROWS - 1), WHITE);
    EXPECT_EQ(r.wrong, 0) << "the help's second page: " << r.first;
    g.keys({"Escape"});
    r = g.wait_for(at_turn, WHITE);
    EXPECT_EQ(r.wrong, 0) << "the turn given back: " << r.first;
    g.keys({"F8"});
    EXPECT_EQ(title_when(g, [](const std::string& t) { return t.find("Day 1 of 2") != std::string::npos; }),
              "kavotia - Day 1 of 2, Ambrose: Money 100, Stamina 100, Campaigners 0, Cars 0, Posters 0");
    g.keys({"Down"});
    EXPECT_EQ(title_when(g, [](const std::string& t) { return t == "kavotia"; }), "kavotia");
    std::vector<std::string> moved = turn;
    moved.back() += "<Down>";
    EXPECT_EQ(g.wait_for(headless_picture(moved), WHITE).wrong, 0) << "the game had Down alone";
    g.keys({"Escape", "y"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
}

TEST_F(WindowHost, AGameLeftUnfinishedSaysWhereItIsSavedBeforeTheWindowCloses) {
    start_x();
    const std::string saves = fresh_saves_folder();
    window_game g;
    g.start({"--seed=3", "-w0", "--keys=<Enter><Space><Enter>"});
    ASSERT_NE(g.window(), 0u) << g.err();
    // At the first turn: Esc, and Y to the quit question.
    EXPECT_EQ(g.wait_for(headless_picture({"--seed=3", "-w0", "--keys=<Enter><Space><Enter>"}), WHITE).wrong, 0);
    g.keys({"Escape", "y"});
    const std::string title = title_when(g, [](const std::string& t) { return t.find("saved") != std::string::npos; });
    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty());
    const std::string head = "kavotia - the game is saved in " + save + "; continue it with: ";
    const std::string tail = " --resume (or the menu's \"Continue the last game\")";
    EXPECT_EQ(title.substr(0, head.size()), head) << title;
    EXPECT_TRUE(title.size() > tail.size() && title.substr(title.size() - tail.size()) == tail) << title;
    EXPECT_TRUE(g.running()) << "the window waits to be read";
    // A title that a window manager cuts, or full screen hides: the window
    // says it over the picture's bottom too (a window of 4:3 has no bar).
    const std::string dir = data_dir();
    const game_result quit = run_game_binary(
        {"--seed=3", "-w0", "--keys=<Enter><Space><Enter><Esc>y", "--screenshot=" + dir + "/quit.png"}, dir);
    ASSERT_EQ(quit.status, 1) << quit.err;
    rgb_image shot;
    ASSERT_TRUE(capture(g.window(), shot));
    const sign_check farewell = check_sign(shot, read_png_bits(dir + "/quit.png"), title.substr(10));
    EXPECT_TRUE(farewell.over_picture);
    EXPECT_EQ(farewell.wrong_elsewhere, 0);
    EXPECT_GT(farewell.changed_in_sign, 0) << "the farewell is not drawn";
    g.keys({"space"});
    EXPECT_EQ(g.wait_exit(), 1) << "a key closes it";
    EXPECT_NE(g.err().find("the game is saved in " + save), std::string::npos) << g.err();
}

// The desktop menu's "Continue the last game" with nothing to continue:
// the window says so and a new game begins, saved as any other. Anywhere
// else it stays a usage error.
TEST_F(WindowHost, ContinuingWithNothingSavedSaysSoAndBeginsANewGame) {
    start_x();
    const std::string saves = fresh_saves_folder();
    const std::string said = "kavotia: --resume: no unfinished game is saved in " + saves;
    // A --resume typed in a shell, here on a desktop (DISPLAY is set),
    // keeps its usage error unless it asked for the window by name.
    for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{
             {"--display=terminal", "--resume"}, {"--display=none", "--resume"}, {"--resume"}}) {
        SCOPED_TRACE(run.front());
        const std::string dir = data_dir();
        std::vector<std::string> argv{KAVOTIA_BIN};
        argv.insert(argv.end(), run.begin(), run.end());
        const game_result r = run_program(argv, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, said + "\n");
    }
    const std::string typing = "--keys=<Enter><Space><Enter>";
    window_game g;
    g.start({"--resume", "--seed=3", "-w0", typing});
    ASSERT_NE(g.window(), 0u) << g.err();
    const std::string note = "kavotia - no unfinished game to continue; a new game begins";
    EXPECT_EQ(title_when(g, [&](const std::string& t) { return t == note; }), note);
    // The new game, as a game begun without --resume; the note stays until
    // the player's first key.
    EXPECT_EQ(g.wait_for(headless_picture({"--seed=3", "-w0", typing}), WHITE).wrong, 0);
    EXPECT_EQ(title_when(g, [&](const std::string& t) { return t == note; }), note);
    g.keys({"Escape"});
    EXPECT_EQ(title_when(g, [](const std::string& t) { return t == "kavotia"; }), "kavotia");
    g.keys({"y"});
    EXPECT_NE(title_when(g, [](const std::string& t) { return t.find("saved") != std::string::npos; }).find("saved"),
              std::string::npos);
    g.keys({"space"});
    EXPECT_EQ(g.wait_exit(), 1) << g.err();
    const std::string save = only_saved_game(saves);
    ASSERT_FALSE(save.empty()) << "the new game is the last one to continue";
    EXPECT_EQ(g.err().find(said + "; a new game begins\n"), 0u) << g.err();
    EXPECT_NE(g.err().find("the game is saved in " + save), std::string::npos) << g.err();
}

// The same menu entry when the last game saved cannot be continued: a
// file that is no recording, or one another kavotia is playing. The window
// says why and a new game begins; the save is left as it was. Anywhere
// else it stays the error it was.
TEST_F(WindowHost, ContinuingALastGameThatCannotGoOnSaysWhyAndBeginsANewGame) {
    start_x();
    const std::vector<uint8_t> start_screen = headless_picture({"--seed=1"});
    struct Case {
        const char* what;
        bool lock;  // held by a game of another process, as flock sees it
        std::string why;
    } cases[] = {
        {"no recording", false, "has no seed from 0 to 4294967295 in its seed line"},
        {"played by another kavotia", true, "the game in it is being played by another kavotia"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saves = fresh_saves_folder();
        fs::create_directories(saves);
        const std::string save = saves + "/2026-01-02_03-04-05.rec";
        if (c.lock) {
            const std::string dir = data_dir();
            ASSERT_EQ(run_program({KAVOTIA_BIN, "--display=none", "--seed=3", "-w0", "--keys=<Enter><Space><Enter>",
                                   "--record=" + save},
                                  dir)
                          .status,
                      3);
        } else {
            write_file(save, "kavotia recording 3\nseed nonsense\nargs\nfolder\nkeys\n<Enter>\n");
        }
        const std::string kept = read_file(save);
        const int held = c.lock ? open(save.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (c.lock) {
            ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        }
        const std::string said = "kavotia: --resume=" + save + ": " + c.why;
        {
            const game_result typed = run_program({KAVOTIA_BIN, "--display=none", "--resume"}, data_dir());
            EXPECT_EQ(typed.status, 2);
            EXPECT_EQ(typed.err, said + "\n");
        }
        window_game g;
        g.start({"--resume"});
        ASSERT_NE(g.window(), 0u) << g.err();
        const std::string note =
            "kavotia - the last game cannot be continued (2026-01-02_03-04-05.rec: " + c.why + "); a new game begins";
        EXPECT_EQ(title_when(g, [&](const std::string& t) { return t == note; }), note);
        EXPECT_EQ(g.wait_for(start_screen, WHITE).wrong, 0);
        g.keys({"Escape"});
        EXPECT_EQ(g.wait_exit(), 1) << g.err();
        EXPECT_EQ(g.err().find(said + "; a new game begins\n"), 0u) << g.err();
        EXPECT_EQ(read_file(save), kept);
        if (held >= 0) close(held);
    }
}

TEST_F(WindowHost, F12WithNoPicturesFolderSetSavesInPicturesOfTheHome) {
    start_x();
    own_home home("");
    window_game g;
    g.start({"--seed=13"});
    ASSERT_NE(g.window(), 0u) << g.err();
    g.keys({"F12"});
    const std::string shot = home.home + "/Pictures/kavotia/kavotia-001.png";
    EXPECT_TRUE(wait_for([&] { return fs::exists(shot); }));
    EXPECT_NE(title_when(g, [&](const std::string& t) { return t.find(shot) != std::string::npos; }).find(shot),
              std::string::npos);
}

TEST_F(WindowHost, SignalsEndTheRunWithTheirOwnStatus) {
    start_x();
    const struct {
        const char* what;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGUSR1", SIGUSR1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_game g;
        g.start({"--seed=15"});
        ASSERT_NE(g.window(), 0u) << g.err();
        ASSERT_TRUE(g.signal(c.signal));
        EXPECT_EQ(g.wait_exit(), 128 + c.signal) << g.err();
        // Ended by the run, not by the signal: the report is written.
        EXPECT_NE(g.report().find("\"exit_status\": " + std::to_string(128 + c.signal)), std::string::npos)
            << g.report();
    }
}

TEST_F(WindowHost, TheLastScreenStaysUntilAKey) {
    start_x();
    window_game g;
    g.start({"--seed=16", "-lnosuch.dat", "--keys=<Enter>"});
    ASSERT_NE(g.window(), 0u) << g.err();
    std::string title;
    const auto end = steady_clock::now() + milliseconds(20000);
    while (title.find("ended") == std::string::npos && steady_clock::now() < end) {
        title = tool({"xdotool", "getwindowname", std::to_string(g.window())});
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(title.find("the game has ended"), std::string::npos) << title;
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_TRUE(g.running()) << "the window waits for a key";
    const std::vector<uint8_t> expected = headless_picture({"--seed=16", "-lnosuch.dat", "--keys=<Enter>"});
    EXPECT_EQ(g.wait_for(expected, WHITE).wrong, 0);
    g.keys({"space"});
    EXPECT_EQ(g.wait_exit(), 0) << g.err();
}

TEST_F(WindowHost, TheCursorBlinksOverItsCell) {
    start_x();
    const std::string typing = "--keys=<Down><Down><Space>ab";
    const std::vector<uint8_t> expected = headless_picture({"--seed=14", typing});
    window_game g;
    g.start({"--seed=14", typing});
    ASSERT_EQ(g.wait_for(expected, WHITE, true).wrong, 0);
    // The line is read at column 36 of row 22; after "ab" the cursor
    // stands on column 38.
    const host::box cell = host::cell_box(host::picture_box(640, 480), 38, 22);
    bool block = false, dark = false;
    const auto end = steady_clock::now() + milliseconds(20000);
    while (!(block && dark) && steady_clock::now() < end) {
        rgb_image shot;
        if (!capture(g.window(), shot)) continue;
        const picture_check r = compare(shot, expected, WHITE, true);
        ASSERT_EQ(r.wrong, 0) << r.first;
        int lit = 0;
        for (int y = cell.y; y < cell.y + cell.h; ++y)
            for (int x = cell.x; x < cell.x + cell.w; ++x) lit += distance(shot.at(x, y), WHITE.lit) == 0;
        if (lit == cell.w * cell.h) block = true;
        if (lit == 0) dark = true;
    }
    EXPECT_TRUE(block) << "the cursor's block was never seen";
    EXPECT_TRUE(dark) << "the cursor never blinked off";
}

}  // namespace
