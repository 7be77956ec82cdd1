// The window host: the 640x200 image on a 4:3 monitor in an SDL2 window,
// keys from the keyboard, the PC's tick clock.
//
// The image is enlarged by whole numbers first (each pixel a sharp block)
// and that is filtered to the size of the picture, so the 2.4:1 pixels stay
// crisp at any window size. The picture is drawn on the CPU into the
// window's own surface, and only the parts that changed are sent to the
// display: a blink of the cursor costs one cell. The text cursor is drawn
// over the picture, not into the image. Nothing here polls: a wait blocks
// in SDL_WaitEventTimeout until the next thing that must happen (the
// deadline, a frame that is due, the cursor's next blink).
#include "host/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "host/png.h"
#include "host/stop_signals.h"
#include "host/window_banner.h"
#include "host/window_bell.h"
#include "host/window_display.h"
#include "host/window_icon.h"
#include "host/window_keys.h"
#include "host/window_look.h"
#include "host/window_start.h"
#include "host/window_x11.h"
#include "pc/clock.h"
#include "pc/image.h"
#include "pc/text_grid.h"

namespace host {
namespace {

struct sdl_deleter {
    void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
    void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
};
template <class T>
using sdl_ptr = std::unique_ptr<T, sdl_deleter>;

constexpr const char* TITLE = "kavotia";

// A signal that ends the run wakes the window's wait through a pipe that a
// thread of its own watches and turns into an event.
int g_signal_pipe[2] = {-1, -1};

void wake_from_signal() {
    const int saved = errno;
    if (g_signal_pipe[1] >= 0) {
        ssize_t ignored = ::write(g_signal_pipe[1], "s", 1);
        (void)ignored;
    }
    errno = saved;
}

class signal_watch {
public:
    signal_watch() {
        if (pipe2(g_signal_pipe, O_CLOEXEC) != 0) return;
        catch_stop_signals(wake_from_signal, nullptr);
        thread_ = std::thread([] {
            char c = 0;
            while (::read(g_signal_pipe[0], &c, 1) < 0 && errno == EINTR) {}
            if (c != 's') return;  // the window closes
            SDL_Event ev{};
            ev.type = SDL_USEREVENT;
            SDL_PushEvent(&ev);
        });
    }
    ~signal_watch() {
        if (g_signal_pipe[1] < 0) return;
        release_stop_signals();
        ssize_t ignored = ::write(g_signal_pipe[1], "q", 1);
        (void)ignored;
        thread_.join();
        ::close(g_signal_pipe[0]);
        ::close(g_signal_pipe[1]);
        g_signal_pipe[0] = g_signal_pipe[1] = -1;
    }
    signal_watch(const signal_watch&) = delete;
    signal_watch& operator=(const signal_watch&) = delete;

private:
    std::thread thread_;
};

// SDL would wait for ever on an X server that takes the connection and
// never replies; one that does not answer within a short time is no
// display to open.
bool x_display_answers(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (display == nullptr || *display == '\0') return true;
    if (driver != nullptr && *driver != '\0' && std::strstr(driver, "x11") == nullptr) return true;
    const std::vector<x_address> addresses = x_addresses(display);
    if (addresses.empty() || probe_x_addresses(addresses, X_ANSWER_MS) != x_answer::silent) return true;
    error = std::string("the X display ") + display + " does not answer";
    return false;
}

Uint32 argb(const colour& c) { return 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | Uint32{c.b}; }

class window_host final : public Host {
public:
    explicit window_host(const window_options& opts)
        : colours_(phosphor_named(opts.palette)), scaling_(scaling_named(opts.scaling)) {
        for (int i = 0; i <= 256; ++i) {
            auto mix = [i](uint8_t dark, uint8_t lit) {
                return static_cast<uint8_t>((dark * (256 - i) + lit * i + 128) / 256);
            };
            shade_[i] = argb({mix(colours_.dark.r, colours_.lit.r), mix(colours_.dark.g, colours_.lit.g),
                              mix(colours_.dark.b, colours_.lit.b)});
        }
    }

    ~window_host() override {
        // With the X server's connection lost, SDL would wait for ever for
        // the server to confirm the window's end: both are left to the
        // process's end.
        if (watch_.lost()) {
            (void)window_.release();
            if (video_) video_->abandon();
        }
    }

    bool open(const window_options& opts, std::string& error);

    void present(const uint8_t* image, const cursor_state& cursor) override;
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override;
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override;
    void keep_last_screen(const uint8_t* image) override;
    void show_hold_sign(bool shown) override;
    void farewell(const char* text) override;
    void show_note(const char* text) override;
    void show_notice(const char* text) override {
        if (ended_) return;
        title_note_ = text;
        title_reset_ = 0;
        show_title();
    }
    void wake() override {
        woken_ = true;
        SDL_Event ev{};
        ev.type = SDL_USEREVENT;
        ev.user.code = WAKE_EVENT;
        SDL_PushEvent(&ev);
    }

private:
    static constexpr int WAKE_EVENT = 1;  // a user event's code: a sleep returns
    std::atomic<bool> woken_{false};
    // The title: the game's name, then the note (the screenshot's, or the
    // run's) while it lasts, then the sign of a held message pause.
    void show_title();
    // The tick clock in nanoseconds, from local midnight of the day the
    // window opened (it runs on past the next midnight).
    uint64_t counter() const { return static_cast<uint64_t>(tick_clock_ns(clock_)); }
    uint64_t seconds(double s) const { return static_cast<uint64_t>(s * static_cast<double>(freq_)); }
    uint64_t ticks_now() const;
    uint64_t counter_at_tick(uint64_t tick) const;
    bool blink_on(uint64_t t) const { return (t / blink_half_) % 2 == 0; }
    uint64_t next_blink(uint64_t t) const { return (t / blink_half_ + 1) * blink_half_; }
    bool cursor_in_picture(uint64_t t) const;

    // The next event: 0 waits for none, -1 for ever, else up to ms
    // milliseconds. False without one, or when the display is lost.
    bool next_event(SDL_Event& ev, int ms);
    void pump();
    void handle(const SDL_Event& ev);
    void key_pressed(const SDL_KeyboardEvent& ev);
    [[noreturn]] void end(int status);
    void toggle_fullscreen();
    void toggle_fullscreen_now();
    void save_screenshot();
    void render();
    void lay_out(int w, int h);
    // Lays the picture out for the window's surface and draws all of it when
    // it must be (true), noting it for sending.
    bool lay_out_picture(SDL_Surface* screen, std::vector<SDL_Rect>& sent);
    void draw(const box& area, std::vector<SDL_Rect>& sent);
    // The window's own line over the game: the sign of a held message or
    // the farewell; "" for none.
    void show_banner(const std::string& text);
    void draw_banner(std::vector<SDL_Rect>& sent);

    // Declared first so that they are shut down last: the watch outlives
    // SDL's hold on the display.
    x11_watch watch_;
    std::unique_ptr<sdl_subsystem> video_;
    std::unique_ptr<signal_watch> signals_;
    sdl_ptr<SDL_Window> window_;
    bell bell_;

    // What the game gave.
    phosphor colours_;
    scaling scaling_;
    Uint32 shade_[257];
    uint8_t image_[IMAGE_BYTES] = {};
    cursor_state cursor_;
    bool image_stale_ = true;  // the picture is behind image_
    bool frame_due_ = true;    // the display is behind what should be shown
    bool on_desktop_ = false;  // the window is shown (from the first picture on)

    // What the display shows: the picture surface (the picture and its border, drawn here)
    // and the image and cursor drawn on it.
    sdl_ptr<SDL_Surface> picture_surface_;
    std::unique_ptr<Uint32[]> picture_pixels_;  // the surface's, each drawn before it is shown
    bool picture_valid_ = false;                // false: draw it all again
    bool resend_ = false;                       // send the whole surface to the display again
    box picture_{0, 0, 0, 0};
    scale_axis cols_, rows_;
    pixel_plane shown_, latest_;
    bool cursor_drawn_ = false;
    box cursor_cell_{0, 0, 0, 0};

    bool fullscreen_ = false;
    SDL_Rect windowed_{0, 0, 640, 480};  // the window's place before fullscreen
    int ended_ = 0;                      // the exit status once the window was closed

    TickClock clock_{};
    static constexpr uint64_t freq_ = 1000000000;  // counter() units a second
    uint64_t frame_period_ = 0, next_frame_ = 0;
    uint64_t blink_half_ = 1;
    uint64_t title_reset_ = 0, bell_off_ = 0;  // 0: nothing pending
    std::string title_note_;                   // what became of the last screenshot, or the run's note
    bool note_until_key_ = false;              // the run's note: shown until the first key
    bool holding_ = false;                     // a message pause is held until a key
    std::string banner_;                       // what show_banner shows

    std::deque<uint16_t> keys_;
};

bool window_host::open(const window_options& opts, std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, TITLE);
    // The picture is drawn here; the window system's own shared-memory
    // surface is all it needs (no GPU, no window replaced underneath).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The signals are the run's (stop_signals.h), each ending it with its
    // own status, not SDL's one quit event for all.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!x_display_answers(error)) return false;
    {
        const sdl_start_settings settings;
        video_ = std::make_unique<sdl_subsystem>(SDL_INIT_VIDEO);
    }
    if (!video_->ok()) {
        error = std::string("no graphical display (") + SDL_GetError() + ")";
        return false;
    }
    // SDL falls back on drivers that show nothing: a game nobody can see
    // would run for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        error = std::string("no graphical display (SDL found only its \"") + (driver ? driver : "") +
                "\" driver, which shows nothing)";
        return false;
    }
    signals_ = std::make_unique<signal_watch>();

    SDL_Rect desk{0, 0, 640, 480 + 64};
    if (SDL_GetDisplayUsableBounds(0, &desk) != 0) SDL_GetDisplayBounds(0, &desk);
    int w = opts.width, h = opts.height;
    if (w <= 0 || h <= 0) opening_size(desk.w, desk.h, w, h);
    // Hidden until it has its place, so that a fullscreen start does not
    // flash a window first.
    window_.reset(SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return false;
    }
    SDL_SetWindowMinimumSize(window_.get(), 320, 240);
    set_window_icon(window_.get());
    if (!SDL_GetWindowSurface(window_.get())) {
        error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return false;
    }
    // Watched from here on: the window stays the one it now is.
    watch_.watch(window_.get());
    if (opts.fullscreen) toggle_fullscreen();
    // Shown with the first picture the game gives (present), so that its
    // first frame is the game's, not a black one before it.
    // Keys are read as keys; no input method composes text here.
    SDL_StopTextInput();

    clock_ = tick_clock_start();
    SDL_DisplayMode mode{};
    int rate = 60;
    if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0) rate = mode.refresh_rate;
    frame_period_ = freq_ / static_cast<uint64_t>(rate);
    // The PC's cursor blinks every 8 frames of its 60 Hz display.
    blink_half_ = std::max<uint64_t>(seconds(8.0 / 60.0), 1);
    return true;
}

uint64_t window_host::ticks_now() const { return ticks_in_ns(static_cast<int64_t>(counter())); }

uint64_t window_host::counter_at_tick(uint64_t tick) const { return static_cast<uint64_t>(ns_of_tick(tick)); }

uint32_t window_host::now() { return static_cast<uint32_t>(ticks_now()); }

bool window_host::cursor_in_picture(uint64_t t) const {
    return cursor_.visible && cursor_.col >= 0 && cursor_.col < TEXT_COLUMNS && cursor_.row >= 0 &&
           cursor_.row < TEXT_ROWS && blink_on(t);
}

void window_host::present(const uint8_t* image, const cursor_state& cursor) {
    if (ended_) return;
    pump();
    if (std::memcmp(image, image_, IMAGE_BYTES) != 0) {
        std::memcpy(image_, image, IMAGE_BYTES);
        image_stale_ = true;
        frame_due_ = true;
    }
    if (cursor.col != cursor_.col || cursor.row != cursor_.row || cursor.visible != cursor_.visible) {
        cursor_ = cursor;
        frame_due_ = true;
    }
    if (!on_desktop_) {
        // The first picture goes behind the window before it is shown, so
        // that the window opens on it; the frame below then sends it.
        std::vector<SDL_Rect> sent;
        if (SDL_Surface* screen = SDL_GetWindowSurface(window_.get())) {
            lay_out_picture(screen, sent);
            if (picture_surface_) watch_.set_background(picture_surface_.get());
        }
        resend_ = true;
        frame_due_ = true;
        // SDL waits here until the window is mapped.
        watch_.call([](void* w) { SDL_ShowWindow(static_cast<SDL_Window*>(w)); }, window_.get());
        on_desktop_ = true;
    }
    if (frame_due_ && counter() >= next_frame_) render();
}

void window_host::take_keys(std::deque<uint16_t>& queue) {
    if (ended_) throw run_end{ended_};
    pump();
    queue.insert(queue.end(), keys_.begin(), keys_.end());
    keys_.clear();
}

void window_host::sleep(uint32_t until, bool wake_on_key) {
    if (ended_) throw run_end{ended_};
    const bool timed = until != FOREVER;
    uint64_t deadline = 0;
    if (timed) {
        const uint64_t ticks = ticks_now();
        const int32_t ahead = static_cast<int32_t>(until - static_cast<uint32_t>(ticks));
        if (ahead <= 0) return;
        deadline = counter_at_tick(ticks + static_cast<uint64_t>(ahead));
    }
    for (;;) {
        pump();
        if (wake_on_key && !keys_.empty()) return;
        if (woken_.exchange(false)) return;
        uint64_t t = counter();
        if (timed && t >= deadline) return;

        if (cursor_in_picture(t) != cursor_drawn_) frame_due_ = true;
        if (frame_due_ && t >= next_frame_) {
            render();
            t = counter();
        }
        if (title_reset_ && t >= title_reset_) {
            title_note_.clear();
            show_title();
            title_reset_ = 0;
        }
        if (bell_off_ && t >= bell_off_) {
            bell_.close();
            bell_off_ = 0;
        }

        uint64_t wake = timed ? deadline : UINT64_MAX;
        if (frame_due_) wake = std::min(wake, next_frame_);
        if (cursor_.visible) wake = std::min(wake, next_blink(t));
        if (title_reset_) wake = std::min(wake, title_reset_);
        if (bell_off_) wake = std::min(wake, bell_off_);

        SDL_Event ev;
        int ms = -1;
        if (wake != UINT64_MAX) {
            const uint64_t left = wake > t ? wake - t : 0;
            ms =
                static_cast<int>(std::max<uint64_t>(std::min<uint64_t>((left * 1000 + freq_ - 1) / freq_, INT_MAX), 1));
        }
        if (next_event(ev, ms)) handle(ev);
    }
}

void window_host::beep() {
    if (ended_) return;
    if (bell_.ring()) bell_off_ = counter() + seconds(0.5);
}

void window_host::show_title() {
    std::string title = TITLE;
    if (!title_note_.empty()) title += " - " + title_note_;
    if (holding_) title += " - a key goes on";
    SDL_SetWindowTitle(window_.get(), title.c_str());
}

void window_host::show_hold_sign(bool shown) {
    if (ended_ || shown == holding_) return;
    holding_ = shown;
    show_title();
    show_banner(shown ? "a key goes on" : "");
    if (frame_due_) render();
}

void window_host::show_banner(const std::string& text) {
    if (text == banner_) return;
    banner_ = text;
    // Drawn again whole: the bar blank again, or the picture under it.
    picture_valid_ = false;
    frame_due_ = true;
}

void window_host::draw_banner(std::vector<SDL_Rect>& sent) {
    if (banner_.empty() || !picture_surface_) return;
    const banner_layout banner = lay_out_banner(banner_, picture_surface_->w, picture_surface_->h, picture_);
    const box& a = banner.area;
    if (a.w <= 0 || a.h <= 0) return;
    host::draw_banner(banner, argb({0, 0, 0}), argb(colours_.lit), static_cast<Uint32*>(picture_surface_->pixels),
                      picture_surface_->pitch / 4);
    sent.push_back({a.x, a.y, a.w, a.h});
}

void window_host::farewell(const char* text) {
    if (ended_) return;
    SDL_SetWindowTitle(window_.get(), (std::string(TITLE) + " - " + text).c_str());
    title_reset_ = 0;
    keys_.clear();
    holding_ = false;
    show_banner(text);
    render();
    try {
        // Long enough to read; a key or the close button closes it sooner.
        const uint32_t until = now() + 91;  // 5 s
        while (keys_.empty() && static_cast<int32_t>(now() - until) < 0) sleep(until, true);
    } catch (const run_end&) {}
}

void window_host::show_note(const char* text) {
    if (ended_) return;
    title_note_ = text;
    title_reset_ = 0;
    note_until_key_ = true;
    show_title();
}

void window_host::keep_last_screen(const uint8_t* image) {
    if (ended_) return;
    present(image, cursor_state{});
    SDL_SetWindowTitle(window_.get(), (std::string(TITLE) + " - the game has ended; a key closes").c_str());
    title_reset_ = 0;
    keys_.clear();
    try {
        while (keys_.empty()) sleep(FOREVER, true);
    } catch (const run_end&) {
        // Closed, or a signal: as good as a key.
    }
}

bool window_host::next_event(SDL_Event& ev, int ms) {
    struct wait {
        SDL_Event* ev;
        int ms;
        int got;
    } w{&ev, ms, 0};
    const bool kept = watch_.call(
        [](void* p) {
            auto* w = static_cast<wait*>(p);
            w->got = w->ms == 0  ? SDL_PollEvent(w->ev)
                     : w->ms < 0 ? SDL_WaitEvent(w->ev)
                                 : SDL_WaitEventTimeout(w->ev, w->ms);
        },
        &w);
    return kept && w.got != 0;
}

void window_host::pump() {
    SDL_Event ev;
    while (next_event(ev, 0)) handle(ev);
    // Destroyed by another client: as good as closed.
    if (watch_.gone()) end(1);
    if (g_stop_signal != 0) end(128 + g_stop_signal);
}

void window_host::end(int status) {
    ended_ = status;
    throw run_end{status};
}

void window_host::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            // The desktop's session ends, or the last window went: as closed.
            end(1);
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE: end(1);
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    picture_valid_ = false;
                    frame_due_ = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    resend_ = true;
                    frame_due_ = true;
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: key_pressed(ev.key); break;
        case SDL_SYSWMEVENT: watch_.seen(ev.syswm.msg); break;
        default: break;
    }
}

void window_host::key_pressed(const SDL_KeyboardEvent& ev) {
    if (note_until_key_) {
        note_until_key_ = false;
        title_note_.clear();
        show_title();
    }
    const window_key k = map_window_key(ev.keysym.scancode, ev.keysym.mod);
    switch (k.use) {
        case key_use::game:
            // A held key repeats, as the PC's typematic did.
            keys_.push_back(k.value);
            break;
        case key_use::fullscreen:
            if (!ev.repeat) toggle_fullscreen();
            break;
        case key_use::screenshot:
            if (!ev.repeat) save_screenshot();
            break;
        case key_use::none: break;
    }
}

void window_host::toggle_fullscreen() {
    // SDL may wait for the window manager's answer.
    watch_.call([](void* self) { static_cast<window_host*>(self)->toggle_fullscreen_now(); }, this);
}

void window_host::toggle_fullscreen_now() {
    SDL_Window* w = window_.get();
    if (watch_.unmanaged()) {
        // No window manager to ask: cover the display by hand, and give
        // the window its old place back afterwards.
        if (!fullscreen_) {
            SDL_Rect desk;
            if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(w), 0), &desk) != 0) return;
            SDL_GetWindowPosition(w, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(w, &windowed_.w, &windowed_.h);
            SDL_SetWindowPosition(w, desk.x, desk.y);
            SDL_SetWindowSize(w, desk.w, desk.h);
            SDL_RaiseWindow(w);
        } else {
            SDL_SetWindowSize(w, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(w, windowed_.x, windowed_.y);
        }
    } else if (SDL_SetWindowFullscreen(w, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        return;
    }
    fullscreen_ = !fullscreen_;
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    picture_valid_ = false;
    frame_due_ = true;
}

// The user's pictures folder: what xdg-user-dir says, unless it says the
// home folder itself (no pictures folder is set), else ~/Pictures; empty
// without a home.
std::string pictures_folder() {
    const char* home_env = std::getenv("HOME");
    const std::string home = home_env != nullptr ? home_env : "";
    std::string folder;
    if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, p) != nullptr) folder = line;
        pclose(p);
    }
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '/')) folder.pop_back();
    if (folder.empty() || folder[0] != '/' || folder == home) folder = home.empty() ? "" : home + "/Pictures";
    return folder;
}

// Makes the folder and those above it that are missing; errno says why not.
bool make_folders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// F12: the picture as the player sees it (4:3, at the window's size, in
// the phosphor's colours, without the blinking cursor) in the first free
// kavotia-NNN.png of kavotia/ in the user's pictures folder; the title
// says where, the whole path, or why not.
void window_host::save_screenshot() {
    const int w = picture_surface_ ? picture_.w : 640, h = picture_surface_ ? picture_.h : 480;
    pixel_plane plane;
    unpack_image(image_, plane);
    const scale_axis cols = make_scale_axis(IMAGE_WIDTH, w), rows = make_scale_axis(IMAGE_HEIGHT, h);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    draw_picture(plane, cols, rows, shade_, box{0, 0, w, h}, pixels.data(), w);
    std::vector<uint8_t> rgb(pixels.size() * 3);
    for (size_t i = 0; i < pixels.size(); ++i) {
        rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    const std::string png = png_of_rgb(w, h, rgb.data());

    std::string note, why = png.empty() ? "out of memory" : "no free file name";
    const std::string pictures = pictures_folder();
    const std::string folder = pictures.empty() ? "" : pictures + "/kavotia";
    bool can = !png.empty() && !folder.empty();
    if (folder.empty()) {
        why = "no home folder for the pictures";
    } else if (can && !make_folders(folder)) {
        why = folder + ": " + std::strerror(errno);
        can = false;
    }
    for (int n = 1; n < 1000 && note.empty() && can; ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "/kavotia-%03d.png", n);
        const std::string path = folder + file;
        const char* name = path.c_str();
        // A new file only: an older picture is never written over.
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            why = std::strerror(errno);
            break;
        }
        size_t done = 0;
        int error = 0;
        while (done < png.size() && error == 0) {
            const ssize_t k = ::write(fd, png.data() + done, png.size() - done);
            if (k > 0)
                done += static_cast<size_t>(k);
            else if (k < 0 && errno != EINTR)
                error = errno;
            else if (k == 0)
                error = EIO;
        }
        if (::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) {
            ::unlink(name);
            why = std::strerror(error);
            break;
        }
        note = std::string("saved ") + name;
    }
    title_note_ = note.empty() ? "screenshot not saved: " + why : note;
    note_until_key_ = false;
    show_title();
    title_reset_ = counter() + seconds(3.0);
}

void window_host::lay_out(int w, int h) {
    // The surface's pixels are not cleared first: the picture and the border
    // around it are drawn over every one of them before anything is sent.
    picture_surface_.reset();
    picture_pixels_.reset(new (std::nothrow) Uint32[static_cast<size_t>(std::max(w, 1)) * std::max(h, 1)]);
    if (picture_pixels_)
        picture_surface_.reset(
            SDL_CreateRGBSurfaceWithFormatFrom(picture_pixels_.get(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888));
    // Copied as it is: every pixel is opaque, and blending them costs.
    if (picture_surface_) SDL_SetSurfaceBlendMode(picture_surface_.get(), SDL_BLENDMODE_NONE);
    picture_ = picture_box(w, h, scaling_);
    cols_ = make_scale_axis(IMAGE_WIDTH, picture_.w);
    rows_ = make_scale_axis(IMAGE_HEIGHT, picture_.h);
}

// Draws the part `area` of the picture surface (window coordinates) again from the
// image shown and the cursor, and notes it for sending.
void window_host::draw(const box& area, std::vector<SDL_Rect>& sent) {
    if (area.w <= 0 || area.h <= 0) return;
    auto* pixels = static_cast<Uint32*>(picture_surface_->pixels);
    const int pitch = picture_surface_->pitch / 4;
    const box inside{area.x - picture_.x, area.y - picture_.y, area.w, area.h};
    draw_picture(shown_, cols_, rows_, shade_, inside, pixels + picture_.y * pitch + picture_.x, pitch);
    if (cursor_drawn_) {
        SDL_Rect cell{cursor_cell_.x, cursor_cell_.y, cursor_cell_.w, cursor_cell_.h};
        SDL_Rect part{area.x, area.y, area.w, area.h};
        SDL_Rect both;
        if (SDL_IntersectRect(&cell, &part, &both)) SDL_FillRect(picture_surface_.get(), &both, argb(colours_.lit));
    }
    sent.push_back({area.x, area.y, area.w, area.h});
}

void window_host::render() {
    frame_due_ = false;
    if (watch_.gone()) return;
    // Nothing to see; the window says when it is back.
    if (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return;
    SDL_Surface* screen = SDL_GetWindowSurface(window_.get());
    if (!screen) return;
    std::vector<SDL_Rect> sent;
    if (!lay_out_picture(screen, sent)) {
        if (!picture_surface_) return;
        const bool cursor_wanted = cursor_in_picture(counter());
        const box cell = cursor_wanted ? cell_box(picture_, cursor_.col, cursor_.row) : box{0, 0, 0, 0};
        if (image_stale_) {
            // Only the rows and columns that changed are drawn again.
            unpack_image(image_, latest_);
            box area;
            const bool changed = changed_area(shown_, latest_, cols_, rows_, area);
            shown_.swap(latest_);
            image_stale_ = false;
            if (changed) draw({picture_.x + area.x, picture_.y + area.y, area.w, area.h}, sent);
        }
        if (cursor_drawn_ != cursor_wanted || !(cursor_cell_ == cell)) {
            const box old = cursor_cell_;
            const bool was = cursor_drawn_;
            cursor_drawn_ = cursor_wanted;
            cursor_cell_ = cell;
            if (was) draw(old, sent);
            if (cursor_wanted) draw(cell, sent);
        }
        draw_banner(sent);
        if (resend_) sent.assign(1, SDL_Rect{0, 0, picture_surface_->w, picture_surface_->h});
    }
    resend_ = false;
    if (!sent.empty()) {
        for (SDL_Rect r : sent) {
            SDL_Rect d = r;
            SDL_BlitSurface(picture_surface_.get(), &r, screen, &d);
        }
        SDL_UpdateWindowSurfaceRects(window_.get(), sent.data(), static_cast<int>(sent.size()));
        watch_.clear_background();
    }
    next_frame_ = counter() + frame_period_;
}

bool window_host::lay_out_picture(SDL_Surface* screen, std::vector<SDL_Rect>& sent) {
    if (!picture_surface_ || picture_surface_->w != screen->w || picture_surface_->h != screen->h) {
        lay_out(screen->w, screen->h);
        picture_valid_ = false;
    }
    if (!picture_surface_ || picture_valid_) return false;
    const bool cursor_wanted = cursor_in_picture(counter());
    unpack_image(image_, shown_);
    image_stale_ = false;
    // Black around the picture; the picture itself is drawn over whole.
    const int right = picture_.x + picture_.w, bottom = picture_.y + picture_.h;
    const SDL_Rect border[] = {{0, 0, picture_surface_->w, picture_.y},
                               {0, bottom, picture_surface_->w, picture_surface_->h - bottom},
                               {0, picture_.y, picture_.x, picture_.h},
                               {right, picture_.y, picture_surface_->w - right, picture_.h}};
    for (const SDL_Rect& r : border)
        if (r.w > 0 && r.h > 0) SDL_FillRect(picture_surface_.get(), &r, argb({0, 0, 0}));
    cursor_drawn_ = cursor_wanted;
    cursor_cell_ = cursor_wanted ? cell_box(picture_, cursor_.col, cursor_.row) : box{0, 0, 0, 0};
    draw(picture_, sent);
    draw_banner(sent);
    sent.assign(1, SDL_Rect{0, 0, picture_surface_->w, picture_surface_->h});
    picture_valid_ = true;
    return true;
}

}  // namespace

std::unique_ptr<Host> open_window_host(const window_options& opts, std::string& error) {
    auto host = std::make_unique<window_host>(opts);
    if (!host->open(opts, error)) return nullptr;
    return host;
}

}  // namespace host
