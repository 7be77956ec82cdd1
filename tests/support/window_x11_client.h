// A small X client for the window tests: what a window manager does when
// the player clicks the window's close button.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window on the X display (":N"). Returns
// false with the reason in error.
bool send_wm_delete(const std::string& display, unsigned long window, std::string& error);
