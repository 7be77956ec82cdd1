#include "app/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace app {

namespace {

// The regular file at path, opened without waiting for a writer (a pipe
// with none would hold the open for ever); nullptr with errno when there
// is none there.
std::FILE* open_regular(const std::string& path) {
    // Looked at before it is opened: under node an open waits for a
    // pipe's writer even when told not to.
    struct stat before {};
    if (stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = S_ISDIR(before.st_mode) ? EISDIR : ENODEV;
        return nullptr;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        errno = error;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

}  // namespace

text_file_read read_text_file(const std::string& path, size_t limit, std::string& text, bool regular_only) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(
        regular_only ? open_regular(path) : std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) return text_file_read::not_opened;
    text.clear();
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;) {
        text.append(chunk, got);
        if (text.size() > limit) return text_file_read::too_large;
    }
    return std::ferror(in.get()) ? text_file_read::failed : text_file_read::ok;
}

}  // namespace app
