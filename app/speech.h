// --speak: the transcript's lines spoken through speech-dispatcher. Its
// client library (libspeechd.so.2) is loaded only when speech is asked for,
// so that the game needs none of it otherwise.
#pragma once

#include <string>

namespace app {

class speech {
public:
    speech() = default;
    ~speech();
    speech(const speech&) = delete;
    speech& operator=(const speech&) = delete;

    // Connects to speech-dispatcher. False, with the reason, when the
    // library or the server cannot be had, or the server has not answered
    // within 2 seconds: then the thread that connects is left waiting, and
    // the library loaded, until the program ends.
    bool open(std::string& error);
    bool is_open() const { return connection_ != nullptr; }
    // Queues a line to be said after those before it, at a priority whose
    // lines are never discarded for newer ones.
    void say(const std::string& line);
    // Stops what is being said and drops the lines still queued.
    void cancel();
    void close();

private:
    void* library_ = nullptr;
    void* connection_ = nullptr;
    int (*say_)(void*, int, const char*) = nullptr;
    void (*close_)(void*) = nullptr;
    int (*cancel_)(void*) = nullptr;
};

}  // namespace app
