// The window on an X display: notices when the window is taken away from
// under the game (destroyed by another client, or the connection to the X
// server broken), which Xlib would otherwise answer by ending the process
// from inside its error handlers, before the run could write its files.
#pragma once

#include <SDL.h>

namespace host {

class x11_watch {
public:
    // Set up before SDL opens the display, so that SDL's own error handler
    // passes on to this one, and taken down after SDL has closed it.
    x11_watch();
    ~x11_watch();
    x11_watch(const x11_watch&) = delete;
    x11_watch& operator=(const x11_watch&) = delete;

    // Watches this window when it lives on an X display (nothing on any
    // other video driver). Call again when the window may have been
    // replaced.
    void watch(SDL_Window* window);
    // Looks at a raw window-system event (SDL_SYSWMEVENT).
    void seen(const SDL_SysWMmsg* msg);
    // The window was destroyed by someone else, or its display is lost.
    bool gone() const;
    // The connection to the X server broke (the client killed, the server
    // ended): nothing may ask the display for anything any more.
    bool lost() const;
    // Makes an SDL call that may wait on the X server (for an event, for
    // the window to be mapped): false when the connection is lost, before
    // or while it waits, and then the call is left where it was, since SDL
    // would otherwise wait for ever on the dead connection. The call may
    // hold nothing that must be destroyed.
    bool call(void (*sdl_call)(void*), void* data);
    // Makes the picture (32-bit xRGB, the window's size) the window's
    // background, so that the X server paints it the moment it maps the
    // window: the first thing the window shows is the game's picture, not
    // the black, or whatever lay beneath, of a window waiting for its first
    // frame. Nothing happens off X or on a visual of another kind.
    void set_background(const SDL_Surface* picture);
    // The window without a background again (as SDL made it), once its
    // own pictures are on it, so that a larger window never shows a tiled
    // copy of an old one.
    void clear_background();
    // The window is on an X display without a window manager, where a
    // request for fullscreen finds nobody to carry it out.
    bool unmanaged() const;

private:
    void* xlib_ = nullptr;
    void* previous_ = nullptr;      // the error handler before ours
    void* previous_io_ = nullptr;   // the I/O error handler before ours, once watched
    void* display_ = nullptr;       // the window's X display, once watched
    unsigned long background_ = 0;  // the pixmap behind the window, if any
};

}  // namespace host
