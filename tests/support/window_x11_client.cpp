#include "support/window_x11_client.h"

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace {

// libX11 is taken at run time, as SDL takes it, so that the tests link
// against nothing more than the game does.
struct xlib {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    ~xlib() {
        if (lib) dlclose(lib);
    }
    template <class F>
    F get(const char* name) const {
        return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
    }
};

}  // namespace

bool send_wm_delete(const std::string& display, unsigned long window, std::string& error) {
    xlib x;
    auto open_display = x.get<Display* (*)(const char*)>("XOpenDisplay");
    auto intern_atom = x.get<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send_event = x.get<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto sync = x.get<int (*)(Display*, Bool)>("XSync");
    auto close_display = x.get<int (*)(Display*)>("XCloseDisplay");
    if (!open_display || !intern_atom || !send_event || !sync || !close_display) {
        error = "libX11.so.6 cannot be loaded";
        return false;
    }
    Display* d = open_display(display.c_str());
    if (!d) {
        error = "cannot open display " + display;
        return false;
    }
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = intern_atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(intern_atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = send_event(d, window, False, NoEventMask, &ev);
    sync(d, False);
    close_display(d);
    if (!sent) error = "XSendEvent failed";
    return sent != 0;
}
