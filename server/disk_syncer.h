// The syncs of the games' recordings to the disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "owned_fd.h"

namespace server {

// The syncs to the disk, in a thread of their own, so that a slow disk
// never holds up a key. A game written to is handed over once, as a copy
// of its descriptor kept until what was written is on the disk: what it
// writes meanwhile joins the sync already waiting. So the thread holds at
// most one descriptor a game, and a slow disk makes the syncs come later,
// never more of them.
class disk_syncer {
public:
    disk_syncer();
    ~disk_syncer();  // syncs what is left first
    // False when it could not take a copy (out of descriptors).
    bool add(const std::string& game, int fd);

private:
    struct file {
        owned_fd fd;
        bool written = true;  // since its last sync began
    };
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, file> files_;
    bool pending_ = false;  // a file is written
    bool stopping_ = false;
    // A slow disk, for the tests: each sync takes this long at least
    // (KAVOTIA_SERVER_SYNC_DELAY_MS).
    std::chrono::milliseconds delay_{0};
    std::thread thread_;
};

}  // namespace server
