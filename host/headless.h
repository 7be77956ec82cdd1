// The headless host: the screen in memory, a virtual clock from tick 0 that
// a wait advances at once, keys only from the type-ahead.
#pragma once

#include <memory>

#include "host/host.h"

namespace host {

std::unique_ptr<Host> open_headless_host();

}  // namespace host
