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

void say_output_failed(std::string_view option, std::string_view path, std::string_view reason) {
    const std::string line =
        "kavotia: " + std::string(option) + "=" + escaped(path) + ": " + escaped(reason) + "\n";
    std::fputs(line.c_str(), stderr);
}

bool outputs_clash(const std::vector<named_file>& inputs, const std::vector<named_file>& outputs,
                   std::string& message) {
    for (size_t o = 0; o < outputs.size(); ++o) {
        file_id out;
        if (!identity(outputs[o].path, out)) continue;
        auto clash = [&](const named_file& other, const char* as) {
            file_id id;
            if (!identity(other.path, id) || !(id == out)) return false;
            message = "kavotia: " + outputs[o].what + "=" + escaped(outputs[o].path) + ": is " +
                      as + other.what + " (" + escaped(other.path) + ")";
            return true;
        };
        for (const named_file& in : inputs)
            if (clash(in, "")) return true;
        for (size_t p = o + 1; p < outputs.size(); ++p)
            if (clash(outputs[p], "also ")) return true;
    }
    return false;
}

bool write_stream(std::FILE* stream, std::string_view bytes, std::string& reason, bool flush) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    if ((!flush || std::fflush(stream) == 0) && written && !std::ferror(stream)) return true;
    reason = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool write_file_whole(const std::string& path, std::string_view bytes, std::string& reason) {
    auto fail = [&](int error) {
        reason = std::strerror(error);
        return false;
    };
    // Through a link, the file it leads to is the one replaced.
    std::string target = path;
    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe is written as it is: nothing to rename over.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return fail(errno);
        bool ok = write_stream(f, bytes, reason);
        if (std::fclose(f) != 0 && ok) ok = fail(errno);
        return ok;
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
    std::string temp = folder + (slash == std::string::npos ? "/." : ".") + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail(errno);
    // The permissions a new file would have, or the old file's.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(temp.c_str());
        return fail(error);
    }
    return true;
}

}  // namespace app
