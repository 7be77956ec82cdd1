// The run's output files: the clash with an input, whole files written
// beside and renamed, and the words for a file that could not be written.
#include "app/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace app {

bool hold_standard_streams() {
    bool out_open = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 1) out_open = false;
        // Standard input open for writing only: a read of it fails as a
        // read of a closed one would, rather than looking like an empty
        // input.
        const int held = open("/dev/null", fd == 0 ? O_WRONLY : O_RDWR);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return out_open;
}

namespace {

// The file a name leads to, as the system knows it: its device and inode,
// or for a file not made yet, its folder's and its name.
struct file_id {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // empty for a file that exists
    bool operator==(const file_id&) const = default;
};

bool identity(const std::string& path, file_id& id) {
    if (path.empty() || path == "-") return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id = {st.st_dev, st.st_ino, ""};
        return true;
    }
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, slash == std::string::npos ? path : path.substr(slash + 1)};
    return true;
}

}  // namespace

void say_output_failed(std::string_view option, std::string_view path, std::string_view error) {
    const std::string line = "kavotia: " + std::string(option) + "=" + escaped(path) + ": " + escaped(error) + "\n";
    std::fputs(line.c_str(), stderr);
}

bool outputs_clash(const std::vector<named_file>& inputs, const std::vector<named_file>& outputs, std::string& error,
                   std::string_view program) {
    for (size_t o = 0; o < outputs.size(); ++o) {
        file_id out;
        if (!identity(outputs[o].path, out)) continue;
        auto clash = [&](const named_file& other, const char* as) {
            file_id id;
            if (!identity(other.path, id) || !(id == out)) return false;
            error = std::string(program) + ": " + outputs[o].what + "=" + escaped(outputs[o].path) + ": is " + as +
                    other.what + " (" + escaped(other.path) + ")";
            return true;
        };
        for (const named_file& in : inputs)
            if (clash(in, "")) return true;
        for (size_t p = o + 1; p < outputs.size(); ++p)
            if (clash(outputs[p], "also ")) return true;
    }
    return false;
}

bool write_stream(std::FILE* stream, std::string_view bytes, std::string& error, bool flush) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if ((!flush || std::fflush(stream) == 0) && written && !std::ferror(stream)) return true;
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool file_beside::open(const std::string& path, std::string& error) {
    abandon();
    error_ = 0;
    auto fail = [&](int errnum) {
        error = std::strerror(errnum);
        return false;
    };
    // Through a link, the file it leads to is the one replaced.
    std::string target = path;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0 || fail(errno);
    }
    if (exists) {
        char* real = realpath(path.c_str(), nullptr);
        if (real != nullptr) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string fresh = folder + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    fd_ = mkostemp(fresh.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(errno);
    // The permissions a new file would have, or the old file's.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    fresh_ = fresh;
    target_ = target;
    return true;
}

bool file_beside::put(std::string_view bytes) {
    while (error_ == 0 && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error_ = n < 0 ? errno : EIO;
        else
            bytes.remove_prefix(static_cast<size_t>(n));
    }
    return error_ == 0;
}

void file_beside::write(std::string_view bytes) {
    // Small pieces are gathered, a large one goes out as it is.
    constexpr size_t PIECE = 1 << 16;
    if (fd_ < 0 || error_ != 0) return;
    if (buffer_.size() + bytes.size() < PIECE) {
        buffer_.append(bytes);
        return;
    }
    put(buffer_);
    buffer_.clear();
    put(bytes);
}

bool file_beside::commit(std::string& error) {
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    put(buffer_);
    buffer_.clear();
    if (error_ == 0 && !fresh_.empty() && fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    if (error_ == 0 && !fresh_.empty() && rename(fresh_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        abandon();
        error = std::strerror(error_);
        return false;
    }
    fresh_.clear();
    return true;
}

void file_beside::abandon() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!fresh_.empty()) unlink(fresh_.c_str());
    fresh_.clear();
    buffer_.clear();
}

bool write_file_whole(const std::string& path, std::string_view bytes, std::string& error) {
    file_beside file;
    if (!file.open(path, error)) return false;
    file.write(bytes);
    return file.commit(error);
}

}  // namespace app
