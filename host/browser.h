// The browser host: the image on the page's canvas, keys from the page,
// the PC's tick from performance.now(). Built only for the web page.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/host.h"

namespace host {

std::unique_ptr<Host> open_browser_host();

// The key value of a keydown as the page gives it: its KeyboardEvent.code
// and its modifier and lock bits (1 Shift, 2 Ctrl, 4 Alt, 8 the system
// key, 16 Caps Lock, 32 Num Lock); 0 when the game gets nothing from it.
uint16_t page_key_value(std::string_view code, int mods);

}  // namespace host
