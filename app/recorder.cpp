// The recording's file, written with a system call per key so that what the
// game has read is in the file even when the program is killed.
#include "app/recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/key_script.h"

namespace app {

// Keeps one file open and locked and appends a recording's text to it. create, or reopen followed
// by go_on_from, supplies the descriptor; the write_ methods make the text and put sends it out,
// except that write_roster inserts its line further up by itself. column_ carries the length of
// the current keys line from call to call, and keys_line_ says where the roster belongs. A failure
// is kept in error_: put then writes nothing more, and close reports it.
recorder::~recorder() {
    std::string ignored;
    close(ignored);
}

recorder& recorder::operator=(recorder&& other) noexcept {
    if (this == &other) return *this;
    std::string ignored;
    close(ignored);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    column_ = other.column_;
    keys_line_ = other.keys_line_;
    header_written_ = other.header_written_;
    durable_ = other.durable_;
    error_ = other.error_;
    // Otherwise the other's destructor would close the descriptor that this one now writes to.
    other.fd_ = -1;
    other.error_ = 0;
    return *this;
}

namespace {

// The file at fd for this one recorder alone: false with the reason when
// another holds it.
bool lock(int fd, std::string& error) {
    // A pipe or a device has nothing to lock, and a file system without
    // locks (or node's) cannot: the file is written all the same.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS ||
        errno == ENOLCK)
        return true;
    error = errno == EWOULDBLOCK ? "the game in it is being played by another kavotia" : std::strerror(errno);
    return false;
}

}  // namespace

bool recorder::create(const std::string& path, bool exclusive, std::string& error) {
    // Read as well as written: the roster line goes in before the keys.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : 0), 0666);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Emptied only once it is this one's.
    bool ok = lock(fd_, error);
    // O_TRUNC in the open would empty a file that another recorder still holds, so the cut waits
    // for the lock. EINVAL passes, as a pipe has no length to cut.
    if (ok && !exclusive && ftruncate(fd_, 0) != 0 && errno != EINVAL) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    return true;
}

// Without O_CREAT a missing file is an error. The position is still at the start of the file, so
// go_on_from has to come before anything is written, and set_keys_line before write_roster.
bool recorder::reopen(const std::string& path, std::string& error) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 || !lock(fd_, error)) {
        if (fd_ < 0) error = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        return false;
    }
    path_ = path;
    header_written_ = true;
    return true;
}

bool recorder::resume(const std::string& path, size_t size, std::string& error) {
    if (!reopen(path, error)) return false;
    if (has_size(size)) return true;
    error = "it changed while it was read";
    std::string ignored;
    close(ignored);
    return false;
}

bool recorder::has_size(size_t size) const {
    struct stat st {};
    return fd_ >= 0 && fstat(fd_, &st) == 0 && static_cast<size_t>(st.st_size) == size;
}

bool recorder::go_on_from(size_t length, std::string& error) {
    // The column of the last keys line kept, for the line breaks to come.
    std::string tail(length < RECORDING_LINE * 2 ? length : RECORDING_LINE * 2, '\0');
    const off_t from = static_cast<off_t>(length - tail.size());
    // The tail is read before the cut. A length beyond the end of the file makes the read short
    // and is refused, where ftruncate alone would have filled the gap with zeros.
    if (pread(fd_, tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size()) ||
        ftruncate(fd_, static_cast<off_t>(length)) != 0 || lseek(fd_, 0, SEEK_END) < 0) {
        error = std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    const size_t eol = tail.rfind('\n');
    // With a tail of 10 bytes whose last line break is at index 6, the column is 10 - 6 - 1 = 3.
    column_ = eol == std::string::npos ? tail.size() : tail.size() - eol - 1;
    return true;
}

void recorder::put(const std::string& bytes, bool key) {
    if (fd_ < 0 || error_ != 0) return;
    size_t done = 0;
    // write may take fewer bytes than it was given, so the rest is offered again from where it
    // stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return;
        }
        done += static_cast<size_t>(n);
    }
    // The header comes with key false and is not synced by itself: the first durable key's
    // fdatasync takes it along.
    if (key && durable_ && fdatasync(fd_) != 0 && errno != EINVAL) error_ = errno;
}

void recorder::write_header(uint32_t seed, const std::vector<std::string>& args, const std::string& folder) {
    header_written_ = true;
    const std::string header = recording_header(seed, args, folder);
    // The header ends with its keys line, so that line begins five bytes before the end. This is a
    // file offset because the header is the first thing in the file.
    keys_line_ = header.size() - std::strlen("keys\n");
    put(header, false);
}

void recorder::write_roster(const std::string& roster, const data_hashes& data) {
    if (fd_ < 0 || error_ != 0) return;
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (end < 0 || static_cast<size_t>(end) < keys_line_) {
        write_data(data);
        return;
    }
    std::string text = roster_line(roster);
    const size_t kept = text.size();
    // With the keys line at 60, the end at 80 and a roster line of 30 bytes, text grows to 50: the
    // roster line, then the 20 bytes now read from 60 on. All of it goes back at 60.
    text.resize(kept + static_cast<size_t>(end) - keys_line_);
    if (pread(fd_, text.data() + kept, text.size() - kept, static_cast<off_t>(keys_line_)) !=
        static_cast<ssize_t>(text.size() - kept)) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    text += column_ > 0 ? "\n" : "";
    text += data_line(data);
    column_ = 0;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(keys_line_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return;
        }
        done += static_cast<size_t>(n);
    }
    // pwrite does not move the file position, which is still at the old end; the next key would
    // overwrite the bytes shifted past it.
    if (lseek(fd_, 0, SEEK_END) < 0) error_ = errno;
    if (durable_ && fdatasync(fd_) != 0 && errno != EINVAL) error_ = errno;
}

void recorder::write_data(const data_hashes& data) {
    std::string text = column_ > 0 ? "\n" : "";
    text += data_line(data);
    column_ = 0;
    put(text, true);
}

void recorder::write_key(uint16_t key) {
    const std::string written = format_key(key);
    std::string text;
    // The break goes before a key, so that a named key is not split over two lines. A key of 4
    // characters still fits at column RECORDING_LINE - 4 and wraps one column later.
    if (column_ > 0 && column_ + written.size() > RECORDING_LINE) {
        text += '\n';
        column_ = 0;
    }
    text += written;
    column_ += written.size();
    put(text, true);
}

void recorder::write_end(recording_end end) {
    std::string text = column_ > 0 ? "\n" : "";
    text += recording_mark(end);
    column_ = 0;
    put(text, true);
}

// After an earlier failure this is false without another try; with no file open and no failure it
// is true.
bool recorder::sync() {
    if (fd_ < 0 || error_ != 0) return error_ == 0;
    if (fdatasync(fd_) != 0 && errno != EINVAL) error_ = errno;
    return error_ == 0;
}

bool recorder::close(std::string& error) {
    if (fd_ < 0) return true;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    // Given up even when the close failed: the number may already belong to another file, so it
    // must not be closed again.
    fd_ = -1;
    if (error_ == 0) return true;
    error = std::strerror(error_);
    return false;
}

// Does nothing once the file is closed, so a recording that was finished with close stays on the
// disk.
void recorder::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

}  // namespace app
