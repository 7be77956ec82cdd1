// A small X client for the window tests: what a window manager does when
// the player clicks the window's close button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Sends WM_DELETE_WINDOW to the window on the X display (":N"). Returns
// false with the reason in error.
bool send_wm_delete(const std::string& display, unsigned long window, std::string& error);

// The window's pixels as the X server has them, read in this process (a
// small part of the time a program takes to read them): 0xRRGGBB each,
// row by row, w x h. Returns false with the reason in error.
bool read_window_pixels(const std::string& display, unsigned long window, int& w, int& h, std::vector<uint32_t>& px,
                        std::string& error);

// Watches a display for the next window put on it (mapped on the root),
// from the moment it is made.
class first_sight {
public:
    explicit first_sight(const std::string& display);
    ~first_sight();
    first_sight(const first_sight&) = delete;
    first_sight& operator=(const first_sight&) = delete;

    // Waits up to timeout_ms for a window to be mapped and reads what it
    // shows at that moment, the server held so that no client draws in
    // between: the number of lit pixels (any colour channel from 128 up),
    // or -1 with the reason in error.
    long lit_pixels_when_mapped(int timeout_ms, std::string& error);

private:
    struct state;
    state* s_;
};
