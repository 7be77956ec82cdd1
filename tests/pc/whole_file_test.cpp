// Reading a file whole: a regular file as it is; with regular_only, a
// folder, a pipe or a device refused at once (never waited on), else read
// where it stands; and nothing read past the limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>

#include "pc/whole_file.h"
#include "support/game_run.h"

namespace {

TEST(WholeFile, ReadsWhatIsThereAndRefusesWhatIsNoFileWhenToldTo) {
    const std::string dir = temp_dir();
    write_file(dir + "/roster.dat", std::string("Ambrose,50,50,10,10,5\n\0\xFF", 24));
    write_file(dir + "/empty", "");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    struct read_case {
        std::string path;
        bool regular_only;
        size_t limit;
        whole_file_read want;
        int error;  // errno after not_opened
        std::string bytes;
    };
    const read_case cases[] = {
        {dir + "/roster.dat", true, 1000, whole_file_read::ok, 0, std::string("Ambrose,50,50,10,10,5\n\0\xFF", 24)},
        {dir + "/roster.dat", false, 1000, whole_file_read::ok, 0, std::string("Ambrose,50,50,10,10,5\n\0\xFF", 24)},
        {dir + "/roster.dat", true, 24, whole_file_read::ok, 0, std::string("Ambrose,50,50,10,10,5\n\0\xFF", 24)},
        {dir + "/roster.dat", true, 23, whole_file_read::too_large, 0, ""},
        {dir + "/empty", true, 0, whole_file_read::ok, 0, ""},
        {dir + "/missing", false, 1000, whole_file_read::not_opened, ENOENT, ""},
        {dir + "/missing", true, 1000, whole_file_read::not_opened, ENOENT, ""},
        {dir, true, 1000, whole_file_read::not_opened, EISDIR, ""},
        {dir + "/fifo", true, 1000, whole_file_read::not_opened, ENODEV, ""},
        {"/dev/null", true, 1000, whole_file_read::not_opened, ENODEV, ""},
        {"/dev/null", false, 1000, whole_file_read::ok, 0, ""},
        {"/dev/zero", false, 100000, whole_file_read::too_large, 0, ""},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.path + (c.regular_only ? " (regular only)" : ""));
        std::string bytes = "left over";
        errno = 0;
        const whole_file_read got = read_whole_file(c.path, c.limit, bytes, c.regular_only);
        const int error = errno;
        EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.want));
        if (c.want == whole_file_read::not_opened) {
            EXPECT_EQ(error, c.error);
        }
        if (c.want == whole_file_read::ok) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(WholeFile, APipeNamedAsItIsIsReadWhereItStands) {
    // A keys file given as a pipe: what its writer sends, to its end.
    const std::string dir = temp_dir();
    const std::string fifo = dir + "/keys";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::future<bool> writer = std::async(std::launch::async, [&fifo] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return false;
        const bool written = write(fd, "<Enter><Enter>abc", 17) == 17;
        close(fd);
        return written;
    });
    std::string bytes;
    EXPECT_EQ(static_cast<int>(read_whole_file(fifo, 1000, bytes, false)), static_cast<int>(whole_file_read::ok));
    EXPECT_TRUE(writer.get());
    EXPECT_EQ(bytes, "<Enter><Enter>abc");
}

}  // namespace
