/*
 * Callers of add mark a game as written and wake one worker thread, which collects the marked
 * games under mutex_, syncs them unlocked, then locks again to drop those not written meanwhile.
 * That mutex guards files_, pending_ and stopping_. The destructor sets stopping_ and joins; run
 * returns only from a round that finds nothing due.
 */
#include "disk_syncer.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace server {

disk_syncer::disk_syncer() {
    if (const char* delay = std::getenv("KAVOTIA_SERVER_SYNC_DELAY_MS"); delay != nullptr)
        delay_ = std::chrono::milliseconds(std::atoi(delay));
    // Started after delay_ is set, since run reads it without the lock.
    thread_ = std::thread([this] { run(); });
}

disk_syncer::~disk_syncer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool disk_syncer::add(const std::string& game, int fd) {
    // Nothing to sync counts as done, so hall::sync clears the room's unsynced mark.
    if (fd < 0) return true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = files_.find(game);
        if (it != files_.end()) {
            it->second.written = true;
        } else {
            owned_fd copy(::dup(fd));
            if (!copy) return false;
            files_.emplace(game, file{std::move(copy), true});
        }
        pending_ = true;
    }
    wake_.notify_one();
    return true;
}

void disk_syncer::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pending_; });
        pending_ = false;
        // Only this thread takes files out, so their descriptors stay
        // while it syncs them unlocked.
        std::vector<std::pair<std::string, int>> due;
        for (auto& [game, f] : files_)
            if (f.written) {
                // Cleared before the sync: an add during it sets this again, and the entry stays
                // for another round.
                f.written = false;
                due.emplace_back(game, f.fd.get());
            }
        if (due.empty() && stopping_) return;
        lock.unlock();
        for (const auto& [game, fd] : due) {
            if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
            ::fdatasync(fd);
        }
        lock.lock();
        for (const auto& [game, fd] : due)
            if (const auto it = files_.find(game); it != files_.end() && !it->second.written) files_.erase(it);
    }
}

}  // namespace server
