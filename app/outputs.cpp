// The run's output files: the clash with an input, whole files written
// beside and renamed, and the words for a file that could not be written.
#include "app/outputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    // The name has to be compared too: a folder and a file not made yet inside it share device and
    // inode, and differ only there.
    bool operator==(const file_id&) const = default;
};

// The folder a path names its file in, and the file's name there.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool identity(const std::string& path, file_id& id) {
    if (path.empty() || path == "-") return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        id = {st.st_dev, st.st_ino, ""};
        return true;
    }
    if (stat(folder_of(path).c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino, name_of(path)};
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name the frame log's pictures take: six digits or more, then ".png".
bool picture_name(const std::string& name) {
    const size_t digits = name.size() > 4 ? name.size() - 4 : 0;
    return digits >= 6 && name.compare(digits, 4, ".png") == 0 &&
           std::all_of(name.begin(), name.begin() + static_cast<long>(digits),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Each name a path goes through to its file: the path itself, then where
// each link leads (a link that leads nowhere yet is where a file written
// to the path is made).
std::vector<std::string> names_through(std::string path) {
    std::vector<std::string> names{path};
    struct stat st;
    // As many links as the system itself follows.
    for (int links = 0; links < 40 && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++links) {
        std::string to(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), to.data(), to.size());
        if (n <= 0) break;
        to.resize(static_cast<size_t>(n));
        path = to[0] == '/' ? to : folder_of(path) + "/" + to;
        names.push_back(path);
    }
    return names;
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
        // Starting after o compares each pair of outputs once and never an output with itself.
        for (size_t p = o + 1; p < outputs.size(); ++p)
            if (clash(outputs[p], "also ")) return true;
    }
    return false;
}

bool pictures_folder_clash(const named_file& folder, const std::vector<named_file>& files, std::string& error,
                           std::string_view program) {
    struct stat dir;
    if (folder.path.empty() || stat(folder.path.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return false;
    auto clash = [&](const named_file& file, const char* how) {
        error = std::string(program) + ": " + folder.what + "=" + escaped(folder.path) + ": " + how + file.what + " (" +
                escaped(file.path) + ")";
        return true;
    };
    std::vector<std::pair<const named_file*, struct stat>> there;  // the files that exist, as they are found
    for (const named_file& file : files) {
        if (file.path.empty() || file.path == "-") continue;
        struct stat st;
        if (stat(file.path.c_str(), &st) == 0) {
            if (same_file(st, dir)) return clash(file, "is ");
            there.emplace_back(&file, st);
        }
        // A picture replaces whatever bears its name, link or file.
        for (const std::string& name : names_through(file.path)) {
            struct stat in;
            if (picture_name(name_of(name)) && stat(folder_of(name).c_str(), &in) == 0 && same_file(in, dir))
                return clash(file, "holds ");
        }
    }
    // A second name of a file of the run.
    if (there.empty()) return false;
    DIR* entries = opendir(folder.path.c_str());
    if (entries == nullptr) return false;
    bool found = false;
    for (const dirent* entry; !found && (entry = readdir(entries)) != nullptr;) {
        if (!picture_name(entry->d_name)) continue;
        struct stat st;
        for (const auto& [file, file_st] : there)
            if (entry->d_ino == file_st.st_ino &&
                fstatat(dirfd(entries), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && same_file(st, file_st)) {
                found = clash(*file, "holds ");
                break;
            }
    }
    closedir(entries);
    return found;
}

bool write_stream(std::FILE* stream, std::string_view bytes, std::string& error, bool flush) {
    // Cleared so that an older errno is not given as the reason; a failure that sets none is told
    // as EIO.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if ((!flush || std::fflush(stream) == 0) && written && !std::ferror(stream)) return true;
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool file_beside::open(const std::string& path, std::string& error, existing_name existing) {
    abandon();
    error_ = 0;
    auto fail = [&](int errnum) {
        error = std::strerror(errnum);
        return false;
    };
    // Through a link, the file it leads to is the one replaced; or the
    // link itself, or the pipe or the device of that name.
    const bool replace = existing == existing_name::replace;
    std::string target = path;
    struct stat st;
    const bool exists = (replace ? lstat(path.c_str(), &st) : stat(path.c_str(), &st)) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode) && !replace) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ >= 0 || fail(errno);
    }
    if (exists && !replace) {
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
    fchmod(fd_, exists && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : (0666 & ~mask));
    fresh_ = fresh;
    target_ = target;
    return true;
}

bool file_beside::put(std::string_view bytes) {
    // write() may take only part of the bytes, so the rest is tried again. After a failure nothing
    // more is written, which keeps the first error for commit().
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
    // With 65,000 bytes held, 600 more would reach 65,536, so the held bytes go out first and the
    // new ones after them, in order.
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
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (error_ == 0 && !fresh_.empty() && fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    // Cleared even when close() fails, so that abandon() does not close the same number again.
    fd_ = -1;
    if (error_ == 0 && !fresh_.empty() && rename(fresh_.c_str(), target_.c_str()) != 0) error_ = errno;
    if (error_ != 0) {
        // Removes the fresh file, also after a failed rename; error_ is left alone, so the reason
        // can still be read from it.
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

bool write_file_whole(const std::string& path, std::string_view bytes, std::string& error, existing_name existing) {
    file_beside file;
    if (!file.open(path, error, existing)) return false;
    file.write(bytes);
    return file.commit(error);
}

}  // namespace app
