// Where the game looks for a data file named by a bare name: the current
// folder first, then the user's data folder, the folder beside the program,
// and the system's data folders, as the run gives them to the toolkit.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/data_files.h"
#include "support/game_run.h"
#include "toolkit/files.h"
#include "toolkit/seam.h"

namespace {

namespace fs = std::filesystem;
using app::data_environment;
using app::data_folders;
using strings = std::vector<std::string>;

TEST(DataFolders, InOrderFromTheEnvironment) {
    // clang-format off
    struct case_ {
        data_environment env;
        strings folders;
    } cases[] = {
        // Nothing set: ~/.local/share and the XDG defaults.
        {{"/home/ann", "", "", ""}, {"/home/ann/.local/share/kavotia", "/usr/local/share/kavotia", "/usr/share/kavotia"}},
        // XDG_DATA_HOME replaces ~/.local/share.
        {{"/home/ann", "/data", "", ""}, {"/data/kavotia", "/usr/local/share/kavotia", "/usr/share/kavotia"}},
        // A relative XDG_DATA_HOME is ignored, and so is a relative entry of XDG_DATA_DIRS.
        {{"/home/ann", "rel", "/opt/share:rel:/usr/share", ""},
         {"/home/ann/.local/share/kavotia", "/opt/share/kavotia", "/usr/share/kavotia"}},
        // The program's folder: bin/../share, under any prefix; /usr/games too.
        {{"/h", "", "/usr/share", "/opt/kv/bin/kavotia"},
         {"/h/.local/share/kavotia", "/opt/kv/share/kavotia", "/usr/share/kavotia"}},
        {{"/h", "", "", "/usr/games/kavotia"},
         {"/h/.local/share/kavotia", "/usr/share/kavotia", "/usr/local/share/kavotia"}},
        // No HOME: no user folder; empty entries and trailing slashes change nothing.
        {{"", "", "::/usr/share/::", ""}, {"/usr/share/kavotia"}},
    };
    // clang-format on
    for (const case_& c : cases) {
        SCOPED_TRACE(c.env.home + " | " + c.env.xdg_data_home + " | " + c.env.xdg_data_dirs + " | " + c.env.program);
        EXPECT_EQ(data_folders(c.env), c.folders);
    }
}

TEST(DataFolders, TheProgramOfThisProcessIsKnown) {
    data_environment env = app::data_environment_now();
    EXPECT_TRUE(fs::path(env.program).is_absolute()) << env.program;
    EXPECT_TRUE(fs::exists(env.program)) << env.program;
}

// A tree of folders, and the test run from inside one of them.
class FindDataFile : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_dir();
        old_ = fs::current_path();
        for (const char* d : {"here", "user/kavotia", "system/kavotia", "other/kavotia"})
            fs::create_directories(root_ + "/" + d);
        fs::current_path(root_ + "/here");
        toolkit_reset(DataFiles{{root_ + "/user/kavotia", root_ + "/system/kavotia", root_ + "/other/kavotia"}, "", {}});
    }
    void TearDown() override {
        toolkit_reset();
        fs::current_path(old_);
        fs::remove_all(root_);
    }
    void put(const std::string& where) { write_file(root_ + "/" + where, "x\n"); }
    std::string in(const std::string& where) { return root_ + "/" + where; }

    static std::string found(const std::string& name) {
        char path[FILE_PATH_CHARS + 1];
        file_find(name.c_str(), path);
        return path;
    }

    std::string root_;
    fs::path old_;
};

TEST_F(FindDataFile, TheCurrentFolderWins) {
    put("here/kavotia.dat");
    put("user/kavotia/kavotia.dat");
    EXPECT_EQ(found("kavotia.dat"), "kavotia.dat");
}

TEST_F(FindDataFile, TheFirstFolderThatHasItWins) {
    put("system/kavotia/kavotia.cg2");
    put("other/kavotia/kavotia.cg2");
    EXPECT_EQ(found("kavotia.cg2"), in("system/kavotia/kavotia.cg2"));
    put("user/kavotia/kavotia.cg2");
    EXPECT_EQ(found("kavotia.cg2"), in("user/kavotia/kavotia.cg2"));
}

TEST_F(FindDataFile, ANameWithAFolderOrNoFileAnywhereStaysAsGiven) {
    put("system/kavotia/kavotia.dat");
    put("system/kavotia/mine.dat");
    for (const char* name : {"./kavotia.dat", "sub/kavotia.dat", "", "missing.dat", "/nowhere/kavotia.dat"})
        EXPECT_EQ(found(name), name);
    EXPECT_EQ(found("mine.dat"), in("system/kavotia/mine.dat"));
}

TEST_F(FindDataFile, AFolderOfTheNameIsNoFile) {
    fs::create_directories(in("here/kavotia.dat"));
    fs::create_directories(in("user/kavotia/kavotia.dat"));
    put("other/kavotia/kavotia.dat");
    EXPECT_EQ(found("kavotia.dat"), in("other/kavotia/kavotia.dat"));
}

}  // namespace
