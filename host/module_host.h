// The program's side of the seam (host/module.h): a host module loaded
// from its file and its table wrapped as a host::Host, so that the toolkit
// and the game see it as any other host.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/module.h"

namespace host {

// Loads the module file (kavotia-window.so, ...) from beside the program,
// or from ../lib/kavotia beside it (installed), once for the process, and
// opens its host with options. nullptr with the reason in error when the
// module cannot be found or loaded, or its host cannot be opened.
std::unique_ptr<Host> open_module_host(const char* file, const host_module_options& options, std::string& error);

}  // namespace host
