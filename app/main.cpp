// The kavotia program. The window and the terminal are modules, loaded
// only when the run chooses one: kavotia-window.so and kavotia-terminal.so
// beside the program (the build folder) or in ../lib/kavotia (installed).
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "app/run.h"

#ifdef KAVOTIA_HAVE_WINDOW
#include "host/window.h"
#endif

namespace {

#if defined(KAVOTIA_HAVE_WINDOW) || defined(KAVOTIA_HAVE_TERMINAL)
// The entry of a module, opened once and kept for the rest of the process
// (the host it makes runs its code); nullptr with the reason in error.
void* module_entry(const char* file, const char* entry, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = std::string("cannot find ") + file + ": " + ec.message();
        return nullptr;
    }
    std::string why;
    for (const fs::path& path : {self.parent_path() / file, self.parent_path() / ".." / "lib" / "kavotia" / file}) {
        if (!fs::exists(path, ec)) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            why = dlerror();
            continue;
        }
        if (void* f = dlsym(module, entry)) return f;
        why = dlerror();
    }
    error = why.empty() ? std::string("cannot find ") + file + " beside the program or in ../lib/kavotia"
                        : std::string("cannot load ") + file + ": " + why;
    return nullptr;
}
#endif

#ifdef KAVOTIA_HAVE_WINDOW
std::unique_ptr<host::Host> open_window(const app::options& opts, std::string& error) {
    using open_fn = host::Host* (*)(const host::window_options*, std::string*);
    auto open = reinterpret_cast<open_fn>(module_entry("kavotia-window.so", "kavotia_open_window_host", error));
    if (open == nullptr) return nullptr;
    const host::window_options w{opts.fullscreen, opts.palette, opts.width, opts.height, opts.scaling};
    return std::unique_ptr<host::Host>(open(&w, &error));
}
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
std::unique_ptr<host::Host> open_terminal(const app::options&, std::string& error) {
    using open_fn = host::Host* (*)(std::string*);
    auto open = reinterpret_cast<open_fn>(module_entry("kavotia-terminal.so", "kavotia_open_terminal_host", error));
    if (open == nullptr) return nullptr;
    return std::unique_ptr<host::Host>(open(&error));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    app::host_openers hosts;
#ifdef KAVOTIA_HAVE_WINDOW
    hosts.window = open_window;
#endif
#ifdef KAVOTIA_HAVE_TERMINAL
    hosts.terminal = open_terminal;
#endif
    return kavotia_main(argc, argv, hosts);
}
