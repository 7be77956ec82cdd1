#include "host/window_x11.h"

#include <SDL_syswm.h>

#include <pthread.h>

#include <csetjmp>
#include <cstdio>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace host {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
using set_handler_fn = XErrorHandler (*)(XErrorHandler);
using intern_atom_fn = Atom (*)(Display*, const char*, Bool);
using get_property_fn = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
using free_fn = int (*)(void*);
using set_io_handler_fn = XIOErrorHandler (*)(XIOErrorHandler);
using io_exit_fn = void (*)(Display*, void*);
using set_io_exit_fn = void (*)(Display*, io_exit_fn, void*);

// One window per process: the state the C callbacks need.
Window watched = 0;
bool destroyed = false;
volatile bool connection_lost = false;
XErrorHandler chained = nullptr;
// Where a call() that waits on the display goes back to.
sigjmp_buf call_escape;
volatile bool in_call = false;
pthread_t call_thread;

// The connection broke (this display's, or SDL's second one to the same
// server). Xlib calls this, then the display's exit handler. Inside a
// call() it leaves SDL's wait at once; elsewhere both only note it, so that
// Xlib returns to SDL and SDL to the host, which ends the run from its own
// frame and asks the display for nothing more.
int on_io_error(Display*) {
    if (!connection_lost) std::fputs("kavotia: the connection to the X display was lost\n", stderr);
    connection_lost = true;
    if (in_call && pthread_equal(call_thread, pthread_self())) {
        in_call = false;
        siglongjmp(call_escape, 1);
    }
    return 0;
}

void on_io_exit(Display*, void*) {
    connection_lost = true;
}

int on_x_error(Display* display, XErrorEvent* error) {
    // Once the window is gone, whatever still touches it fails; let it.
    if (destroyed) return 0;
    if (watched != 0 && error->resourceid == watched &&
        (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch)) {
        destroyed = true;
        return 0;
    }
    return chained ? chained(display, error) : 0;
}
#endif

}  // namespace

x11_watch::x11_watch() {
#if defined(SDL_VIDEO_DRIVER_X11)
    xlib_ = SDL_LoadObject("libX11.so.6");
    if (!xlib_) return;
    auto set_handler = reinterpret_cast<set_handler_fn>(SDL_LoadFunction(xlib_, "XSetErrorHandler"));
    if (!set_handler) {
        SDL_UnloadObject(xlib_);
        xlib_ = nullptr;
        return;
    }
    watched = 0;
    destroyed = false;
    connection_lost = false;
    chained = set_handler(on_x_error);
    previous_ = reinterpret_cast<void*>(chained);
#endif
}

x11_watch::~x11_watch() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_) return;
    auto set_handler = reinterpret_cast<set_handler_fn>(SDL_LoadFunction(xlib_, "XSetErrorHandler"));
    if (set_handler) set_handler(reinterpret_cast<XErrorHandler>(previous_));
    auto set_io_handler = reinterpret_cast<set_io_handler_fn>(SDL_LoadFunction(xlib_, "XSetIOErrorHandler"));
    if (set_io_handler && display_) set_io_handler(reinterpret_cast<XIOErrorHandler>(previous_io_));
    SDL_UnloadObject(xlib_);
    watched = 0;
    chained = nullptr;
#endif
}

void x11_watch::watch(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    if (!display_) {
        // Xlib older than 1.7 has no exit handler to replace, and still
        // ends the process when the connection breaks.
        auto set_io_exit = reinterpret_cast<set_io_exit_fn>(SDL_LoadFunction(xlib_, "XSetIOErrorExitHandler"));
        auto set_io_handler = reinterpret_cast<set_io_handler_fn>(SDL_LoadFunction(xlib_, "XSetIOErrorHandler"));
        if (set_io_exit && set_io_handler) {
            set_io_exit(info.info.x11.display, on_io_exit, nullptr);
            previous_io_ = reinterpret_cast<void*>(set_io_handler(on_io_error));
        }
    }
    display_ = info.info.x11.display;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

void x11_watch::seen(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_ || !msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& ev = msg->msg.x11.event;
    if (watched != 0 && ev.type == DestroyNotify && ev.xdestroywindow.window == watched) destroyed = true;
#else
    (void)msg;
#endif
}

bool x11_watch::unmanaged() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_ || !display_ || connection_lost) return false;
    auto intern_atom = reinterpret_cast<intern_atom_fn>(SDL_LoadFunction(xlib_, "XInternAtom"));
    auto get_property = reinterpret_cast<get_property_fn>(SDL_LoadFunction(xlib_, "XGetWindowProperty"));
    auto free_data = reinterpret_cast<free_fn>(SDL_LoadFunction(xlib_, "XFree"));
    if (!intern_atom || !get_property || !free_data) return false;
    // A window manager that follows the desktop conventions names its
    // check window on the root window.
    Display* display = static_cast<Display*>(display_);
    const Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = get_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                    &format, &items, &left, &data);
    if (data) free_data(data);
    return status == Success && items == 0;
#else
    return false;
#endif
}

bool x11_watch::gone() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return xlib_ && watched != 0 && (destroyed || connection_lost);
#else
    return false;
#endif
}

bool x11_watch::call(void (*sdl_call)(void*), void* data) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection_lost) return false;
    if (!xlib_ || !display_) {
        sdl_call(data);
        return true;
    }
    if (sigsetjmp(call_escape, 0) != 0) return false;
    call_thread = pthread_self();
    in_call = true;
    sdl_call(data);
    in_call = false;
    return !connection_lost;
#else
    sdl_call(data);
    return true;
#endif
}

bool x11_watch::lost() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    return xlib_ && display_ && connection_lost;
#else
    return false;
#endif
}

}  // namespace host
