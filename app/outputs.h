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
void say_output_failed(std::string_view option, std::string_view path, std::string_view reason);

// A file of the run and what names it: the option ("--report", "-l") or
// what the game reads it as ("the roster"). An empty path or "-" names no
// file.
struct named_file {
    std::string what;
    std::string path;
};

// Whether an output names the same file as an input or as another output,
// compared as files (device and inode: links and "./" count), not as
// strings. On a clash, message holds the usage error's line.
bool outputs_clash(const std::vector<named_file>& inputs, const std::vector<named_file>& outputs,
                   std::string& message);

// Writes a whole file: into a fresh file beside it, then renamed over it,
// so that a failed write leaves the older file as it was and never half a
// file. Returns false with the reason.
bool write_file_whole(const std::string& path, std::string_view bytes, std::string& reason);

// Writes the bytes to an open stream and, unless told not to, flushes
// them; false with the reason (errno's words) when any of it could not be
// written. Unflushed, a failure shows once the stream's buffer goes out.
bool write_stream(std::FILE* stream, std::string_view bytes, std::string& reason, bool flush = true);

}  // namespace app
