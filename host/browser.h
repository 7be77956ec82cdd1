// The browser host: the image on the page's canvas, keys from the page,
// the PC's tick from performance.now(). Built only for the web page.
#pragma once

#include <memory>

#include "host/host.h"

namespace host {

std::unique_ptr<Host> open_browser_host();

}  // namespace host
