// Speech through speech-dispatcher's client library, loaded with dlopen.
#include "app/speech.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace app {

namespace {

// Of libspeechd.h: the connection, its mode and the priority of a text.
struct SPDConnection;
constexpr int SPD_MODE_SINGLE = 0;
// Of a message's lines none is discarded for a newer one (a text's are).
constexpr int SPD_MESSAGE = 2;

// How long the game waits for speech-dispatcher to answer before it goes
// on without it.
constexpr auto ANSWER_WAIT = std::chrono::seconds(2);

// The connecting, shared by the game and the thread that connects: a
// server that takes the connection and never answers keeps that thread
// waiting in the library for as long as the program lives.
struct connecting {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
    bool given_up = false;
    SPDConnection* connection = nullptr;
};

}  // namespace

speech::~speech() { close(); }

bool speech::open(std::string& error) {
    library_ = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* dl_error = dlerror();
        error = std::string("speech-dispatcher's library cannot be loaded (") + (dl_error ? dl_error : "") + ")";
        return false;
    }
    using open_fn = SPDConnection* (*)(const char*, const char*, const char*, int);
    auto open_spd = reinterpret_cast<open_fn>(dlsym(library_, "spd_open"));
    say_ = reinterpret_cast<int (*)(void*, int, const char*)>(dlsym(library_, "spd_say"));
    close_ = reinterpret_cast<void (*)(void*)>(dlsym(library_, "spd_close"));
    cancel_ = reinterpret_cast<int (*)(void*)>(dlsym(library_, "spd_cancel"));
    if (open_spd == nullptr || say_ == nullptr || close_ == nullptr || cancel_ == nullptr) {
        error = "speech-dispatcher's library lacks spd_open, spd_say, spd_cancel or spd_close";
        close();
        return false;
    }
    // The library's own connecting has no time limit: it runs in a thread
    // of its own, and the game waits for it a while only.
    auto attempt = std::make_shared<connecting>();
    auto close_spd = close_;
    std::thread([attempt, open_spd, close_spd] {
        SPDConnection* connection = open_spd("kavotia", "main", nullptr, SPD_MODE_SINGLE);
        std::lock_guard<std::mutex> hold(attempt->lock);
        attempt->answered = true;
        if (attempt->given_up) {
            if (connection != nullptr) close_spd(connection);
            return;
        }
        attempt->connection = connection;
        attempt->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->done.wait_for(hold, ANSWER_WAIT, [&] { return attempt->answered; })) {
        attempt->given_up = true;
        // The thread is still in the library: it stays loaded until the
        // program ends.
        library_ = nullptr;
        error = "speech-dispatcher does not answer within 2 seconds";
        return false;
    }
    connection_ = attempt->connection;
    if (connection_ == nullptr) {
        error = "speech-dispatcher does not answer";
        hold.unlock();
        close();
        return false;
    }
    return true;
}

void speech::say(const std::string& line) {
    if (connection_ != nullptr && !line.empty()) say_(connection_, SPD_MESSAGE, line.c_str());
}

void speech::cancel() {
    if (connection_ != nullptr) cancel_(connection_);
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
