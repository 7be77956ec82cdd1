// Speech through speech-dispatcher's client library, loaded with dlopen.
#include "app/speech.h"

#include <dlfcn.h>

namespace app {

namespace {

// Of libspeechd.h: the connection, its mode and the priority of a text.
struct SPDConnection;
// These are passed as plain ints through looked-up pointers, so the compiler cannot check them
// against the library's own header.
constexpr int SPD_MODE_SINGLE = 0;
constexpr int SPD_TEXT = 3;

}  // namespace

speech::~speech() { close(); }

bool speech::open(std::string& error) {
    // RTLD_NOW resolves the library's functions at once, so one that is missing fails here and not
    // in the middle of speaking.
    library_ = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        // Kept in a variable because dlerror clears its message once read, and a null one must not
        // reach the string.
        const char* dl_error = dlerror();
        error = std::string("speech-dispatcher's library cannot be loaded (") + (dl_error ? dl_error : "") + ")";
        return false;
    }
    using open_fn = SPDConnection* (*)(const char*, const char*, const char*, int);
    auto open_spd = reinterpret_cast<open_fn>(dlsym(library_, "spd_open"));
    say_ = reinterpret_cast<int (*)(void*, int, const char*)>(dlsym(library_, "spd_say"));
    close_ = reinterpret_cast<void (*)(void*)>(dlsym(library_, "spd_close"));
    if (open_spd == nullptr || say_ == nullptr || close_ == nullptr) {
        error = "speech-dispatcher's library lacks spd_open, spd_say or spd_close";
        // No connection exists yet, so close() only unloads the library and never calls close_,
        // which may be null here.
        close();
        return false;
    }
    connection_ = open_spd("kavotia", "main", nullptr, SPD_MODE_SINGLE);
    if (connection_ == nullptr) {
        error = "speech-dispatcher does not answer";
        close();
        return false;
    }
    return true;
}

void speech::say(const std::string& line) {
    // say_ was checked before any connection was made, so testing connection_ is enough.
    if (connection_ != nullptr && !line.empty()) say_(connection_, SPD_TEXT, line.c_str());
}

void speech::close() {
    // The connection goes first, since close_ points into the library unloaded below. Both
    // pointers are then cleared, so the destructor does nothing after an earlier close().
    if (connection_ != nullptr) close_(connection_);
    connection_ = nullptr;
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
}

}  // namespace app
