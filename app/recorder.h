// Writing a recording as the game goes: the header once the seed is known,
// each key as soon as the game has read it, the mark of the end last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/recording.h"

namespace app {

class recorder {
public:
    recorder() = default;
    ~recorder();
    recorder(const recorder&) = delete;
    recorder& operator=(const recorder&) = delete;
    // Closes this one's file and takes the other's.
    recorder& operator=(recorder&& other) noexcept;

    // A new recording at path: made, or emptied when it is there (with
    // exclusive, one that is there is refused). The file is locked while
    // this one has it: a file another game is recorded in is refused, and
    // left as it was.
    bool create(const std::string& path, bool exclusive, std::string& error);
    // An existing recording to go on with, locked as create does; nothing
    // in it changes until go_on_from.
    bool reopen(const std::string& path, std::string& error);
    // The same for the recording read from path as `size` bytes, refused
    // when it is no longer those.
    bool resume(const std::string& path, size_t size, std::string& error);
    // The reopened recording cut to its first `length` bytes (what follows
    // the last key that is played again), keys appended from there.
    bool go_on_from(size_t length, std::string& error);
    // Whether the reopened file is still the `size` bytes that were read.
    bool has_size(size_t size) const;
    // Each key also on the disk, not only handed to the system, before the
    // game goes on (a person's keys: a power cut loses none).
    void set_durable(bool durable) { durable_ = durable; }

    bool is_open() const { return fd_ >= 0; }
    // The open file (-1 for none), for one that syncs it elsewhere.
    int descriptor() const { return fd_; }
    // Nothing written to it has failed so far.
    bool ok() const { return error_ == 0; }
    bool has_header() const { return header_written_; }
    const std::string& path() const { return path_; }

    void write_header(uint32_t seed, const std::vector<std::string>& args, const std::string& folder);
    void write_data(const data_hashes& data);
    // The roster the game read, in its line before the keys line, and the
    // data line after the keys so far: both in one write, so that a game
    // killed at any time leaves either or neither. A file that cannot be
    // written in the middle (a pipe) gets the data line alone.
    void write_roster(const std::string& roster, const data_hashes& data);
    // Where the keys line of a reopened recording begins.
    void set_keys_line(size_t offset) { keys_line_ = offset; }
    void write_key(uint16_t key);
    void write_end(recording_end end);
    // What was written, on the disk (a server syncs its games' keys in
    // groups). False when that failed.
    bool sync();
    // Closes the file. False with the reason when anything written to it
    // was lost (the first failure).
    bool close(std::string& error);
    // Closes and removes the file.
    void discard();

private:
    void put(const std::string& bytes, bool key);

    int fd_ = -1;
    std::string path_;
    size_t column_ = 0;     // characters on the keys line so far
    size_t keys_line_ = 0;  // the offset of the keys line
    bool header_written_ = false;
    bool durable_ = false;
    int error_ = 0;  // the errno of the first failed write
};

}  // namespace app
