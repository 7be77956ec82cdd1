// The program's side of the seam (host/module.h): a host module loaded
// from its file and its table wrapped as a host::Host, so that the toolkit
// and the game see it as any other host.
#pragma once

#include <functional>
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

// Finds the module file as open_module_host does, loads it and hands its
// entry (the function named entry_name) to fill, which says whether the
// module is one of this program's (why not, in why). False with the
// reason in error when no file found is.
bool fill_from_module(const char* file, const char* entry_name, std::string& error,
                      const std::function<bool(void* entry, std::string& why)>& fill);

}  // namespace host
