/*
 * Replaces Xlib's error handlers with ones that record a lost window or connection in file-wide
 * flags, which the class's queries read. Xlib is reached through pointers looked up at run time,
 * and a method that lacks one it needs gives up quietly. The constructor installs the error
 * handler, watch() then names the window and display and installs the I/O handlers, and the
 * destructor puts the earlier ones back. call() adds a way out of an SDL call that is waiting when
 * the connection breaks. Without SDL's X11 driver the queries answer false and call() just makes
 * the call.
 */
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
using get_attributes_fn = Status (*)(Display*, Window, XWindowAttributes*);
using create_image_fn = XImage* (*)(Display*, Visual*, unsigned, int, int, char*, unsigned, unsigned, int, int);
using create_pixmap_fn = Pixmap (*)(Display*, Drawable, unsigned, unsigned, unsigned);
using free_pixmap_fn = int (*)(Display*, Pixmap);
using create_gc_fn = GC (*)(Display*, Drawable, unsigned long, XGCValues*);
using free_gc_fn = int (*)(Display*, GC);
using put_image_fn = int (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
using set_background_fn = int (*)(Display*, Window, Pixmap);
using flush_fn = int (*)(Display*);

// One window per process: the state the C callbacks need.
Window watched = 0;
// Set by on_x_error or seen(), whichever hears of the loss first.
bool destroyed = false;
volatile bool connection_lost = false;
XErrorHandler chained = nullptr;
// Where a call() that waits on the display goes back to.
sigjmp_buf call_escape;
// True while call_escape holds a live frame of call(); a jump to it at any other time would be
// undefined.
volatile bool in_call = false;
// A jump may only unwind the stack of the thread that called sigsetjmp, so the handler compares
// threads first.
pthread_t call_thread;

// The connection broke (this display's, or SDL's second one to the same
// server). Xlib calls this, then the display's exit handler. Inside a
// call() it leaves SDL's wait at once; elsewhere both only note it, so that
// Xlib returns to SDL and SDL to the host, which ends the run from its own
// frame and asks the display for nothing more.
int on_io_error(Display*) {
    // The test keeps the message to one line when both of SDL's connections break.
    if (!connection_lost) std::fputs("kavotia: the connection to the X display was lost\n", stderr);
    connection_lost = true;
    if (in_call && pthread_equal(call_thread, pthread_self())) {
        // Cleared here because the jump skips the line in call() that would do it.
        in_call = false;
        siglongjmp(call_escape, 1);
    }
    return 0;
}

// Stands in for Xlib's default exit handler, which ends the process; returning lets the failed
// Xlib call return to its caller.
void on_io_exit(Display*, void*) { connection_lost = true; }

int on_x_error(Display* display, XErrorEvent* error) {
    // Once the window is gone, whatever still touches it fails; let it.
    if (destroyed) return 0;
    // An error on any other resource, even a BadWindow, goes on to the chained handler.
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
    // When this stays null the object is switched off: the queries answer false and call() makes
    // its call unprotected.
    xlib_ = SDL_LoadObject("libX11.so.6");
    if (!xlib_) return;
    auto set_handler = reinterpret_cast<set_handler_fn>(SDL_LoadFunction(xlib_, "XSetErrorHandler"));
    if (!set_handler) {
        SDL_UnloadObject(xlib_);
        xlib_ = nullptr;
        return;
    }
    // This state outlives the object, so it is reset before the handler goes in, from when errors
    // may arrive.
    watched = 0;
    destroyed = false;
    connection_lost = false;
    chained = set_handler(on_x_error);
    // Kept twice: chained for the callback, which has no object to ask, and previous_ for the
    // destructor.
    previous_ = reinterpret_cast<void*>(chained);
#endif
}

x11_watch::~x11_watch() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_) return;
    auto set_handler = reinterpret_cast<set_handler_fn>(SDL_LoadFunction(xlib_, "XSetErrorHandler"));
    if (set_handler) set_handler(reinterpret_cast<XErrorHandler>(previous_));
    auto set_io_handler = reinterpret_cast<set_io_handler_fn>(SDL_LoadFunction(xlib_, "XSetIOErrorHandler"));
    // display_ is set only by a watch() that found an X window, the one place where the I/O
    // handler is replaced.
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
    // SDL checks this version to know the structure's layout, and the query fails if it is not
    // filled in first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    // First time only: a second pass would get on_io_error back as the previous handler, and the
    // destructor would then leave it installed.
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
    // SDL leaves these events off by default, and seen() depends on them.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

void x11_watch::seen(const SDL_SysWMmsg* msg) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_ || !msg || msg->subsystem != SDL_SYSWM_X11) return;
    const XEvent& ev = msg->msg.x11.event;
    // Catches the loss from the event itself, without waiting for a later request to fail.
    if (watched != 0 && ev.type == DestroyNotify && ev.xdestroywindow.window == watched) destroyed = true;
#else
    (void)msg;
#endif
}

// Copies the picture into a pixmap on the server through an XImage that borrows the surface's
// pixels. While background_ is set, further calls do nothing.
void x11_watch::set_background(const SDL_Surface* picture) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!xlib_ || !display_ || watched == 0 || connection_lost || background_ != 0) return;
    // The pixels go over unconverted, so surface and visual must agree on the masks: 0x00FF8000
    // has to mean red 255, green 128, blue 0 to both.
    if (picture == nullptr || picture->format->BytesPerPixel != 4 || picture->format->Rmask != 0xFF0000 ||
        picture->format->Gmask != 0xFF00 || picture->format->Bmask != 0xFF)
        return;
    auto get_attributes = reinterpret_cast<get_attributes_fn>(SDL_LoadFunction(xlib_, "XGetWindowAttributes"));
    auto create_image = reinterpret_cast<create_image_fn>(SDL_LoadFunction(xlib_, "XCreateImage"));
    auto create_pixmap = reinterpret_cast<create_pixmap_fn>(SDL_LoadFunction(xlib_, "XCreatePixmap"));
    auto free_pixmap = reinterpret_cast<free_pixmap_fn>(SDL_LoadFunction(xlib_, "XFreePixmap"));
    auto create_gc = reinterpret_cast<create_gc_fn>(SDL_LoadFunction(xlib_, "XCreateGC"));
    auto free_gc = reinterpret_cast<free_gc_fn>(SDL_LoadFunction(xlib_, "XFreeGC"));
    auto put_image = reinterpret_cast<put_image_fn>(SDL_LoadFunction(xlib_, "XPutImage"));
    auto set_background = reinterpret_cast<set_background_fn>(SDL_LoadFunction(xlib_, "XSetWindowBackgroundPixmap"));
    auto free_data = reinterpret_cast<free_fn>(SDL_LoadFunction(xlib_, "XFree"));
    if (!get_attributes || !create_image || !create_pixmap || !free_pixmap || !create_gc || !free_gc || !put_image ||
        !set_background || !free_data)
        return;
    Display* display = static_cast<Display*>(display_);
    XWindowAttributes a;
    // The sizes must be equal too, because the server repeats a smaller background pixmap as
    // tiles.
    if (!get_attributes(display, watched, &a) || a.visual == nullptr || (a.depth != 24 && a.depth != 32) ||
        a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 || a.visual->blue_mask != 0xFF ||
        a.width != picture->w || a.height != picture->h)
        return;
    // The pitch is passed as the bytes per line, so any padding after a row is skipped; 640 pixels
    // fill 2560 bytes.
    XImage* image =
        create_image(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0, static_cast<char*>(picture->pixels),
                     static_cast<unsigned>(picture->w), static_cast<unsigned>(picture->h), 32, picture->pitch);
    if (image == nullptr) return;
    // A server may store depth 24 in three bytes a pixel, which would not match the surface's
    // four.
    if (image->bits_per_pixel == 32) {
        const Pixmap pixmap = create_pixmap(display, watched, static_cast<unsigned>(a.width),
                                            static_cast<unsigned>(a.height), static_cast<unsigned>(a.depth));
        GC gc = create_gc(display, pixmap, 0, nullptr);
        if (gc != nullptr) {
            put_image(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(a.width),
                      static_cast<unsigned>(a.height));
            free_gc(display, gc);
            set_background(display, watched, pixmap);
            background_ = pixmap;
        } else {
            free_pixmap(display, pixmap);
        }
    }
    // The pixels are the surface's, not the image's to free.
    image->data = nullptr;
    // With data cleared, this releases the XImage structure alone.
    free_data(image);
#else
    (void)picture;
#endif
}

void x11_watch::clear_background() {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (background_ == 0) return;
    const unsigned long pixmap = background_;
    // Forgotten before the checks below, so that an early return cannot lead to a second free of
    // the same pixmap.
    background_ = 0;
    if (!xlib_ || !display_ || connection_lost || destroyed) return;
    auto free_pixmap = reinterpret_cast<free_pixmap_fn>(SDL_LoadFunction(xlib_, "XFreePixmap"));
    auto set_background = reinterpret_cast<set_background_fn>(SDL_LoadFunction(xlib_, "XSetWindowBackgroundPixmap"));
    auto flush = reinterpret_cast<flush_fn>(SDL_LoadFunction(xlib_, "XFlush"));
    if (!free_pixmap || !set_background || !flush) return;
    Display* display = static_cast<Display*>(display_);
    set_background(display, watched, None);
    free_pixmap(display, pixmap);
    // Requests wait in Xlib's buffer; this sends them without waiting for an answer.
    flush(display);
#endif
}

// Answers false whenever it cannot tell, so true means the root window was really read and named
// no manager.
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
    // False here has the server create an unknown atom, so the property asked for below is always
    // a valid one.
    const Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item, a window id. A property that is absent still gives Success, with
    // no items.
    const int status = get_property(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &items, &left, &data);
    if (data) free_data(data);
    return status == Success && items == 0;
#else
    return false;
#endif
}

bool x11_watch::gone() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Before watch() has named a window there is nothing to lose, so the flags do not count.
    return xlib_ && watched != 0 && (destroyed || connection_lost);
#else
    return false;
#endif
}

// Runs sdl_call on the calling thread. A jump out of it runs no destructors, hence the rule that
// it may hold nothing that needs them.
bool x11_watch::call(void (*sdl_call)(void*), void* data) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection_lost) return false;
    if (!xlib_ || !display_) {
        sdl_call(data);
        return true;
    }
    // Returns 0 when set up and 1 when on_io_error jumps back. The signal mask is not saved.
    if (sigsetjmp(call_escape, 0) != 0) return false;
    call_thread = pthread_self();
    // Set last, since the handler relies on call_escape and call_thread as soon as it sees this
    // flag.
    in_call = true;
    sdl_call(data);
    in_call = false;
    // The call may return normally although the connection broke, for instance when another thread
    // met the error.
    return !connection_lost;
#else
    sdl_call(data);
    return true;
#endif
}

bool x11_watch::lost() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Unlike gone(), this stays false when just the window was destroyed and the display still
    // answers.
    return xlib_ && display_ && connection_lost;
#else
    return false;
#endif
}

}  // namespace host
