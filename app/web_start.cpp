// What a process of the web build starts with that emscripten leaves out:
// the file mode mask of an ordinary process. Emscripten's own masks every
// permission, so that the screen log, the report and the screenshot would be
// written with no permission at all, unreadable afterwards. Under node the
// mask is node's own; in the page the usual 022.
#include <emscripten.h>
#include <sys/stat.h>

namespace {

// clang-format off
EM_JS(int, process_umask, (), {
    return typeof process !== 'undefined' && process.umask ? process.umask() : 0o022;
});
// clang-format on

__attribute__((constructor)) void ordinary_umask() { umask(static_cast<mode_t>(process_umask())); }

}  // namespace
