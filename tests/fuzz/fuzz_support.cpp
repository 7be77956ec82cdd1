// The fuzz targets' own folder and their failure report.
#include "fuzz_support.h"

#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::string make_dir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so from then on
    // pattern is itself the path of the new folder.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kavotia-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("kavotia fuzz: mkdtemp");
        std::abort();
    }
    std::error_code ec;
    // The error_code overload reports a failed copy without throwing, so a missing picture file
    // costs a warning and the folder is still returned.
    std::filesystem::copy_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.cg2", pattern + "/kavotia.cg2", ec);
    if (ec) std::fprintf(stderr, "kavotia fuzz: no picture file to copy (%s)\n", ec.message().c_str());
    return pattern;
}

}  // namespace

const std::string& fuzz_dir() {
    static const std::string dir = make_dir();
    // Runs once, on the first call. dir is complete before atexit is called, so the handler runs
    // before dir is destroyed and can still read the path.
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

void fuzz_write(const std::string& path, const uint8_t* data, size_t size) {
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
    // With no bytes the write is skipped and fopen alone leaves an empty file, so data may then be
    // null.
    if (!f || (size > 0 && std::fwrite(data, 1, size, f.get()) != size)) {
        std::perror(path.c_str());
        std::abort();
    }
}

void fuzz_fail(const char* file, int line, const char* cond, const char* what) {
    // Standard error may be closed (-close_fd_mask=2): the summary goes where
    // the sanitizers report.
    char text[512];
    // A text longer than the buffer is cut and still ends in NUL.
    std::snprintf(text, sizeof text, "%s:%d: rule broken: %s %s", file, line, cond, what);
    std::fprintf(stderr, "\n%s\n", text);
    std::fflush(stderr);
    __sanitizer_report_error_summary(text);
    std::abort();
}
