/*
 * Reads a file, or what is left of an open stream, into a string chunk by chunk, giving up once
 * the total passes the caller's limit.
 */
#include "pc/whole_file.h"

#include <cstdio>
#include <memory>

#include "pc/dos_file.h"

whole_file_read read_whole_file(const std::string& path, size_t limit, std::string& bytes, bool regular_only) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(
        regular_only ? dos_open_read(path.c_str()) : std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) return whole_file_read::not_opened;
    return read_whole_stream(in.get(), limit, bytes);
}

whole_file_read read_whole_stream(std::FILE* in, size_t limit, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) {
        bytes.append(chunk, got);
        // Tested after the append, so exactly limit bytes still pass, and a refused read leaves
        // bytes longer than limit.
        if (bytes.size() > limit) return whole_file_read::too_large;
    }
    return std::ferror(in) ? whole_file_read::failed : whole_file_read::ok;
}
