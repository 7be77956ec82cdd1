// The icon the window shows in the desktop's task bar and title: the game's
// ballot box, white on black, as the installed icon.
#pragma once

struct SDL_Window;

namespace host {

void set_window_icon(SDL_Window* window);

}  // namespace host
