#include "app/text_file.h"

#include <cstdio>
#include <memory>

namespace app {

text_file_read read_text_file(const std::string& path, size_t limit, std::string& text) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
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
