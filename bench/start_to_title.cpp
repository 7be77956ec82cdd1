// The window's start-up as a person sees it: from starting the program to
// the title picture in its window, on the X server of $DISPLAY (an Xvfb of
// the bench's own). The window's pixels are read back over and over from
// the moment it is mapped; the title is there once a pixel is lit, and its
// time is when the look that saw it began.
//
// usage: start_to_title GAME DATA_DIR [RUNS]
// Prints the median and the slowest start in milliseconds, how many starts
// showed an all-black window before the title, the number of starts, and
// the median time to the window's mapping.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

bool any_lit(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
    // The window's pixels as the server keeps them (a plain copy on its
    // side, unlike a picture by bit planes, which it would have to take
    // apart first and which would make each look take milliseconds).
    XImage* image =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool lit = false;
    for (int y = 0; y < a.height && !lit; ++y) {
        if (image->bits_per_pixel == 32) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(image->data + static_cast<long>(y) * image->bytes_per_line);
            for (int x = 0; x < a.width && !lit; ++x) lit = (row[x] & 0x808080) != 0;
        } else {
            for (int x = 0; x < a.width && !lit; ++x) lit = (XGetPixel(image, x, y) & 0x808080) != 0;
        }
    }
    XDestroyImage(image);
    return lit;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// One start: the milliseconds to the title (-1 when it never came), and
// whether the mapped window was seen all black first.
double one_start(Display* d, const char* game, const char* data, bool& black_first, double& mapped_ms) {
    black_first = false;
    mapped_ms = -1;
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, True);
    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(data) != 0) _exit(126);
        execl(game, game, "--display=window", "--seed=1", static_cast<char*>(nullptr));
        _exit(127);
    }
    Window window = 0;
    double ms = -1;
    const auto deadline = start + std::chrono::seconds(5);
    while (clock_type::now() < deadline) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && window == 0) {
                window = e.xmap.window;
                mapped_ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
            }
        }
        if (window == 0) {
            usleep(200);
            continue;
        }
        // Each look holds the server, so that what it reads is what was on
        // the screen when the hold began (no client draws in between), and
        // that moment is known: the hold's reply is back.
        XGrabServer(d);
        XSync(d, False);
        const double held_ms = std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
        const bool lit = any_lit(d, window);
        XUngrabServer(d);
        XFlush(d);
        if (lit) {
            ms = held_ms;
            break;
        }
        black_first = true;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSelectInput(d, DefaultRootWindow(d), NoEventMask);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: start_to_title GAME DATA_DIR [RUNS]\n", stderr);
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fputs("start_to_title: no X display\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    std::vector<double> times, mapped;
    int black = 0;
    for (int i = 0; i < runs; ++i) {
        bool black_first = false;
        double mapped_ms = 0;
        const double ms = one_start(d, argv[1], argv[2], black_first, mapped_ms);
        mapped.push_back(mapped_ms);
        if (ms < 0) {
            std::fputs("start_to_title: the title never showed\n", stderr);
            return 1;
        }
        times.push_back(ms);
        black += black_first;
    }
    std::sort(times.begin(), times.end());
    std::sort(mapped.begin(), mapped.end());
    std::printf("%.1f %.1f %d %d %.1f\n", times[times.size() / 2], times.back(), black, runs,
                mapped[mapped.size() / 2]);
    XCloseDisplay(d);
    return 0;
}
