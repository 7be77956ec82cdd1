// The files a run writes besides the game's screen: what they may not be,
// how they are written, and what is said when one cannot be.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pc/escape.h"

namespace app {

// The exit status of a run that would have ended well but lost an output
// (a full disk, a folder, a broken pipe, a file size limit).
constexpr int EXIT_OUTPUT_FAILED = 4;

// Every outside text in a message goes through escaped() (pc/escape.h).
using ::escaped;

// "kavotia: --OPTION=FILE: reason", FILE escaped, on standard error.
void say_output_failed(std::string_view option, std::string_view path, std::string_view error);

// A closed standard stream (0, 1 or 2) is held by /dev/null (standard
// input for writing only, so that it still cannot be read), so that no
// file the program opens takes its number and has the game's lines or
// messages written into it, or is read as its keys. Call first thing in
// main. Returns whether standard output was open.
bool hold_standard_streams();

// A file of the run and what names it: the option ("--report", "-l") or
// what the game reads it as ("the roster"). An empty path or "-" names no
// file.
struct named_file {
    std::string what;
    std::string path;
};

// Whether an output names the same file as an input or as another output,
// compared as files (device and inode: links and "./" count), not as
// strings. On a clash, message holds the usage error's line, said by
// program.
bool outputs_clash(const std::vector<named_file>& inputs, const std::vector<named_file>& outputs, std::string& error,
                   std::string_view program = "kavotia");

// Whether a folder the run fills with pictures named NNNNNN.png (six
// digits or more) holds a file of the run under such a name (its own name
// there, a link from elsewhere to it, or a second name of the same file),
// or is itself a file of the run. On a clash, error holds the usage
// error's line, said by program.
bool pictures_folder_clash(const named_file& folder, const std::vector<named_file>& files, std::string& error,
                           std::string_view program = "kavotia");

// What a write does with what bears its name already: through a link, the
// file it leads to is replaced, and a device or a pipe is written as it is
// (follow); or the name itself is replaced whatever it is, never written
// through (replace: a folder where anyone may have planted a link or a
// pipe).
enum class existing_name { follow, replace };

// A file written into a fresh file beside it and renamed over it once
// whole, so that a failed or abandoned write leaves the older file as it
// was and never half a file. Written a piece at a time, so that a long
// file is never held whole; a failure is kept and said by commit().
class file_beside {
public:
    file_beside() = default;
    file_beside(const file_beside&) = delete;
    file_beside& operator=(const file_beside&) = delete;
    ~file_beside() { abandon(); }

    // Makes the fresh file (or opens the device or the pipe it follows
    // to); false with the reason.
    bool open(const std::string& path, std::string& error, existing_name existing = existing_name::follow);
    void write(std::string_view bytes);
    // Everything written out and the file put in its place; false with the
    // reason of the first failure, the older file left as it was.
    bool commit(std::string& error);
    // The fresh file taken away, the older file left as it was.
    void abandon();
    bool is_open() const { return fd_ >= 0; }
    // The fresh file's path while it is not in place yet (empty for a
    // device), for a handler that must take it away.
    const std::string& fresh_path() const { return fresh_; }

private:
    bool put(std::string_view bytes);
    int fd_ = -1;
    std::string fresh_, target_;
    std::string buffer_;
    int error_ = 0;
};

// Writes a whole file: into a fresh file beside it, then renamed over it,
// so that a failed write leaves the older file as it was and never half a
// file. Returns false with the reason.
bool write_file_whole(const std::string& path, std::string_view bytes, std::string& error,
                      existing_name existing = existing_name::follow);

// Writes the bytes to an open stream and, unless told not to, flushes
// them; false with the reason (errno's words) when any of it could not be
// written. Unflushed, a failure shows once the stream's buffer goes out.
bool write_stream(std::FILE* stream, std::string_view bytes, std::string& error, bool flush = true);

}  // namespace app
