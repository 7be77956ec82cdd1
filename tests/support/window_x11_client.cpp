/*
 * Works as an X client of its own beside the game: it asks a window to close, reads a window's
 * pixels, or counts the lit pixels of a window that has just been mapped. The libX11 functions are
 * looked up by name and checked before a connection is used. The two free functions open and close
 * a connection within the call, while first_sight keeps one for its lifetime. It has to be
 * constructed before the window appears, as its constructor starts the listening.
 */
#include "support/window_x11_client.h"

#include <dlfcn.h>
#include <poll.h>

#include <X11/Xlib.h>

namespace {

// libX11 is taken at run time, as SDL takes it, so that the tests link
// against nothing more than the game does.
struct xlib {
    // Null when the library is absent; get then returns nullptr for every name, so checking the
    // functions also covers the library.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    // Unloads the code that the looked-up pointers lead to, so a display must be closed before its
    // xlib goes.
    ~xlib() {
        if (lib) dlclose(lib);
    }
    template <class F>
    F get(const char* name) const {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
};

// The display, once the functions wanted of libX11 were found; nullptr
// with the reason in error.
Display* open_display_with(const xlib& x, bool found, const std::string& display, std::string& error) {
    // found says whether the caller has all its own functions. It is tested before connecting, so
    // no connection is opened that could not be closed again.
    auto open_display = x.get<Display* (*)(const char*)>("XOpenDisplay");
    if (!found || !open_display) {
        error = "libX11.so.6 cannot be loaded";
        return nullptr;
    }
    Display* d = open_display(display.c_str());
    if (!d) error = "cannot open display " + display;
    return d;
}

}  // namespace

bool send_wm_delete(const std::string& display, unsigned long window, std::string& error) {
    xlib x;
    auto intern_atom = x.get<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send_event = x.get<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto sync = x.get<int (*)(Display*, Bool)>("XSync");
    auto close_display = x.get<int (*)(Display*)>("XCloseDisplay");
    Display* d = open_display_with(x, intern_atom && send_event && sync && close_display, display, error);
    if (!d) return false;
    // The message by which a window manager asks a window to close: its type is WM_PROTOCOLS, and
    // the first data item names the request, WM_DELETE_WINDOW. Format 32 means that the data is
    // read as the longs in l.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(intern_atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    const Status sent = send_event(d, window, False, NoEventMask, &ev);
    // Xlib buffers its requests; this sends them and waits until the server has handled them.
    sync(d, False);
    close_display(d);
    if (!sent) error = "XSendEvent failed";
    return sent != 0;
}

bool read_window_pixels(const std::string& display, unsigned long window, int& w, int& h, std::vector<uint32_t>& px,
                        std::string& error) {
    xlib x;
    auto attributes = x.get<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto get_image =
        x.get<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>("XGetImage");
    auto close_display = x.get<int (*)(Display*)>("XCloseDisplay");
    Display* d = open_display_with(x, attributes && get_image && close_display, display, error);
    if (!d) return false;
    XWindowAttributes a;
    // Stays null when the window is gone, has no area or cannot be copied. w, h and px are then
    // left as the caller had them.
    XImage* image = nullptr;
    if (attributes(d, window, &a) && a.width > 0 && a.height > 0)
        image = get_image(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
    if (image) {
        w = a.width;
        h = a.height;
        // Stored row by row, with the low 24 bits of each pixel: at a width of 800, pixel (5, 2)
        // is at 2 * 800 + 5 = 1605.
        px.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int xx = 0; xx < w; ++xx)
                px[static_cast<size_t>(y) * w + xx] =
                    static_cast<uint32_t>(image->f.get_pixel(image, xx, y) & 0xFFFFFF);
        // Goes through the image's own function table, as get_pixel does, so neither has to be
        // looked up in the library.
        image->f.destroy_image(image);
    } else {
        error = "the window could not be read";
    }
    close_display(d);
    return image != nullptr;
}

// d has no destructor to close it: ~first_sight does that by hand before deleting the state, while
// x still holds the library.
struct first_sight::state {
    xlib x;
    Display* d = nullptr;
};

// A constructor cannot return an error, so a failure leaves d null and lit_pixels_when_mapped
// reports it.
first_sight::first_sight(const std::string& display) : s_(new state) {
    auto open_display = s_->x.get<Display* (*)(const char*)>("XOpenDisplay");
    auto select_input = s_->x.get<int (*)(Display*, Window, long)>("XSelectInput");
    auto sync = s_->x.get<int (*)(Display*, Bool)>("XSync");
    if (!open_display || !select_input || !sync) return;
    s_->d = open_display(display.c_str());
    if (!s_->d) return;
    // On the root window this mask reports changes to its child windows, among them their mapping.
    // The sync after it makes sure the server knows of the request before the constructor returns,
    // so a window mapped later is not missed.
    select_input(s_->d, DefaultRootWindow(s_->d), SubstructureNotifyMask);
    sync(s_->d, False);
}

first_sight::~first_sight() {
    auto close_display = s_->x.get<int (*)(Display*)>("XCloseDisplay");
    if (s_->d && close_display) close_display(s_->d);
    delete s_;
}

long first_sight::lit_pixels_when_mapped(int timeout_ms, std::string& error) {
    const xlib& x = s_->x;
    auto pending = x.get<int (*)(Display*)>("XPending");
    auto next_event = x.get<int (*)(Display*, XEvent*)>("XNextEvent");
    auto grab = x.get<int (*)(Display*)>("XGrabServer");
    auto ungrab = x.get<int (*)(Display*)>("XUngrabServer");
    auto attributes = x.get<Status (*)(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto get_image =
        x.get<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>("XGetImage");
    auto sync = x.get<int (*)(Display*, Bool)>("XSync");
    auto connection = x.get<int (*)(Display*)>("XConnectionNumber");
    if (!s_->d) {
        error = "cannot open the display";
        return -1;
    }
    if (!pending || !next_event || !grab || !ungrab || !attributes || !get_image || !sync || !connection) {
        error = "libX11.so.6 cannot be loaded";
        return -1;
    }
    Display* d = s_->d;
    Window window = 0;
    // XPending comes before poll because Xlib may already hold events in its queue, which the
    // socket would not show. Each idle round counts as 10 ms, though poll may return sooner: a
    // timeout of 1000 allows 100 such rounds.
    for (int waited = 0; window == 0;) {
        if (pending(d) == 0) {
            if (waited >= timeout_ms) {
                error = "no window was mapped";
                return -1;
            }
            pollfd p{connection(d), POLLIN, 0};
            poll(&p, 1, 10);
            waited += 10;
            continue;
        }
        XEvent e;
        next_event(d, &e);
        if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(d)) window = e.xmap.window;
    }
    // While the server is grabbed it handles no other client's requests, so the game cannot draw
    // or close the window between the size query and the copy.
    grab(d);
    XWindowAttributes a;
    long lit = -1;
    if (attributes(d, window, &a) && a.width > 0 && a.height > 0) {
        XImage* image = get_image(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (image) {
            // Set to 0 only once there is an image: a dark window gives 0, an unreadable one stays
            // at -1.
            lit = 0;
            // A pixel is lit when any of its three low bytes is 128 or more: 0x800000 counts,
            // 0x7F7F7F does not.
            for (int y = 0; y < a.height; ++y)
                for (int xx = 0; xx < a.width; ++xx) lit += (image->f.get_pixel(image, xx, y) & 0x808080) != 0;
            image->f.destroy_image(image);
        }
    }
    ungrab(d);
    // Sends the buffered ungrab at once; until it arrives the other clients, the game included,
    // stay blocked.
    sync(d, False);
    if (lit < 0) error = "the window could not be read";
    return lit;
}
