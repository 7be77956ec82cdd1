// Screenshots where there is no libpng (the web build): the stored PNG.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/png.h"

namespace host {

bool write_png(const std::string& path, const uint8_t* image, std::string& error) {
    const std::vector<uint8_t> file = stored_png(image);
    std::unique_ptr<FILE, decltype(&std::fclose)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out || std::fwrite(file.data(), 1, file.size(), out.get()) != file.size() ||
        std::fflush(out.get()) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace host
