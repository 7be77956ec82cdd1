// The picture tool from the outside: packing PBMs into a picture file,
// listing it, taking pictures back out, and refusing what it cannot read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/game_run.h"

namespace {

const std::string PICTURES = std::string(FIXTURE_DIR) + "/pictures/";

// Runs the tool as a separate process, with the binary's path as argv[0] and args after it. The
// tests here leave dir at its default and pass paths built on temp_dir() or the fixture folder.
game_result cg2tool(const std::vector<std::string>& args, const std::string& dir = "") {
    std::vector<std::string> argv{CG2TOOL_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir);
}

// Built byte by byte, since a string made from a C literal would end at the first zero, and
// picture files are full of zeros. Taking ints lets values above 0x7F, such as 0xFF, stand in the
// braces without a narrowing error.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// A P4 image as rows of '0'/'1' (1 black = lit).
std::vector<std::string> read_p4(const std::string& path) {
    std::string data = read_file(path);
    int width = 0, height = 0, used = 0;
    // %n does not count as a conversion, so a good header gives 2, not 3. It leaves in used the
    // length of the header up to the last digit of the height. A header with a comment in it does
    // not match and gives no rows.
    if (std::sscanf(data.c_str(), "P4 %d %d%n", &width, &height, &used) != 2) return {};
    size_t pos = static_cast<size_t>(used) + 1;  // one whitespace ends the header
    // Rows are padded to whole bytes: 9, 10 and 12 pixels all take 2.
    size_t row_bytes = (static_cast<size_t>(width) + 7) / 8;
    // The size must match exactly, so a short raster or stray bytes after it give an empty result,
    // which then fails the caller's comparison.
    if (data.size() != pos + row_bytes * height) return {};
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            auto byte = static_cast<unsigned char>(data[pos + y * row_bytes + x / 8]);
            // The leftmost pixel is a byte's top bit: x = 9 reads the second byte shifted right by
            // 6.
            row += (byte >> (7 - x % 8)) & 1 ? '1' : '0';
        }
        rows.push_back(row);
    }
    return rows;
}

// Words are 16 bits, low byte first. A row is its width and then one word for each eight pixels
// begun, with the pixels in the low byte and the high byte zero. Ten lit pixels are thus 0A 00, FF
// 00, C0 00, where C0 is the last two. A width of zero ends the picture.
TEST(Cg2tool, PacksRowsAsWidthThenPixelWordsEndedByZero) {
    std::string dir = temp_dir();
    game_result r = cg2tool({"pack", dir + "/out.cg2", PICTURES + "banner.pbm", PICTURES + "checker.pbm"});
    ASSERT_EQ(r.status, 0) << r.err;
    // banner.pbm (P1, with a comment): 10 lit pixels, then pixels 1 and 9.
    // checker.pbm (P4, 9 wide): its padding bits past pixel 8 are set in
    // the file and must not reach the picture.
    std::string expected = bytes({0x0A, 0x00, 0xFF, 0x00, 0xC0, 0x00,  //
                                  0x0A, 0x00, 0x40, 0x00, 0x40, 0x00,  //
                                  0x00, 0x00,                          //
                                  0x09, 0x00, 0xAA, 0x00, 0x80, 0x00,  //
                                  0x09, 0x00, 0x55, 0x00, 0x00, 0x00,  //
                                  0x09, 0x00, 0xFF, 0x00, 0x80, 0x00,  //
                                  0x00, 0x00});
    // Comparing the whole file also shows that there is no header before the first width and
    // nothing after the last end word.
    EXPECT_EQ(read_file(dir + "/out.cg2"), expected);
}

TEST(Cg2tool, ListsAndUnpacksWhatItPacked) {
    std::string dir = temp_dir();
    std::string cg2 = dir + "/two.cg2";
    ASSERT_EQ(cg2tool({"pack", cg2, PICTURES + "banner.pbm", PICTURES + "checker.pbm"}).status, 0);

    game_result list = cg2tool({"list", cg2});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "0: 2 rows, widest 10\n1: 3 rows, widest 9\n");

    ASSERT_EQ(cg2tool({"unpack", cg2, "0", dir + "/p0.pbm"}).status, 0);
    EXPECT_EQ(read_p4(dir + "/p0.pbm"), (std::vector<std::string>{"1111111111", "0100000001"}));
    ASSERT_EQ(cg2tool({"unpack", cg2, "1", dir + "/p1.pbm"}).status, 0);
    EXPECT_EQ(read_p4(dir + "/p1.pbm"), (std::vector<std::string>{"101010101", "010101010", "111111111"}));

    // Unpacked and packed again, the file comes out the same.
    ASSERT_EQ(cg2tool({"pack", dir + "/again.cg2", dir + "/p0.pbm", dir + "/p1.pbm"}).status, 0);
    // This holds because the rows of each picture are equally wide. A PBM has a single width, so a
    // picture with ragged rows would come back with all its rows at the widest.
    EXPECT_EQ(read_file(dir + "/again.cg2"), read_file(cg2));
}

TEST(Cg2tool, UnpacksToPngWithLitPixelsWhite) {
    std::string dir = temp_dir();
    std::string cg2 = dir + "/one.cg2";
    ASSERT_EQ(cg2tool({"pack", cg2, PICTURES + "banner.pbm"}).status, 0);
    // The upper-case ending shows that the output format is chosen without regard to case.
    game_result r = cg2tool({"unpack", cg2, "0", dir + "/p0.PNG"});
    ASSERT_EQ(r.status, 0) << r.err;
    grey_image png = read_png_grey(dir + "/p0.PNG");
    // The sizes are asserted before the loops read pixels by coordinate.
    ASSERT_EQ(png.width, 10);
    ASSERT_EQ(png.height, 2);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(png.at(x, 0), 255) << x;
    for (int x = 0; x < 10; ++x) EXPECT_EQ(png.at(x, 1), x == 1 || x == 9 ? 255 : 0) << x;
}

TEST(Cg2tool, UnpacksRowsOfDifferentWidthsAtTheWidest) {
    // Rows of 3, 12 and 1 pixels; high bytes and bits past a row's width set.
    std::string dir = temp_dir();
    // The row of 12 takes 81 whole, 10000001, and the top four bits of FF, giving 100000011111.
    // The high bytes 12 and 34 are dropped. The row of 3 keeps three bits of its FF and is filled
    // with dark pixels up to 12.
    write_file(dir + "/ragged.cg2", bytes({0x03, 0x00, 0xFF, 0xFF,              //
                                           0x0C, 0x00, 0x81, 0x12, 0xFF, 0x34,  //
                                           0x01, 0x00, 0x80, 0x7F,              //
                                           0x00, 0x00}));
    game_result list = cg2tool({"list", dir + "/ragged.cg2"});
    EXPECT_EQ(list.out, "0: 3 rows, widest 12\n");
    ASSERT_EQ(cg2tool({"unpack", dir + "/ragged.cg2", "0", dir + "/r.pbm"}).status, 0);
    EXPECT_EQ(read_p4(dir + "/r.pbm"), (std::vector<std::string>{"111000000000",  //
                                                                 "100000011111",  //
                                                                 "100000000000"}));
}

TEST(Cg2tool, EmptyPictureIsListedButHasNoImage) {
    std::string dir = temp_dir();
    // The first word is already an end word, so picture 0 has no rows. Picture 1 follows with a
    // single row of one pixel.
    write_file(dir + "/e.cg2", bytes({0x00, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00}));
    game_result list = cg2tool({"list", dir + "/e.cg2"});
    EXPECT_EQ(list.status, 0);
    // The count is worded "1 row" but "0 rows"; the listing of the game's pictures below is parsed
    // by that wording.
    EXPECT_EQ(list.out, "0: 0 rows, widest 0\n1: 1 row, widest 1\n");
    game_result r = cg2tool({"unpack", dir + "/e.cg2", "0", dir + "/e.pbm"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no rows"), std::string::npos) << r.err;
}

// Malformed or missing picture files: status 1, a message naming the file,
// nothing written.
TEST(Cg2tool, RefusesMalformedPictureFiles) {
    struct bad_file {
        const char* name;
        std::string content;  // none: the file does not exist
        bool exists;
        // Given to unpack as text. The value "0" also marks the cases in which list must fail too.
        const char* index;
    };
    // Nine pixels need two words and eight need one, so both "inside" cases stop early. 81 02 is
    // 0x0281, or 641, one more than the widest row accepted. The skipped picture is 16 wide but
    // has one word of its two, so reaching picture 1 must fail on the way through picture 0. The
    // last file holds two empty pictures, numbered 0 and 1, so 2 is past the end.
    const std::vector<bad_file> cases = {
        {"missing", "", false, "0"},
        {"ends_in_width_word", bytes({0x01, 0x00, 0x80, 0x00, 0x08}), true, "0"},
        {"ends_before_end_word", bytes({0x01, 0x00, 0x80, 0x00}), true, "0"},
        {"ends_inside_pixels", bytes({0x09, 0x00, 0xFF, 0x00}), true, "0"},
        {"ends_inside_pixel_word", bytes({0x08, 0x00, 0xFF}), true, "0"},
        {"width_641", bytes({0x81, 0x02, 0xFF, 0x00}), true, "0"},
        {"width_65535", bytes({0xFF, 0xFF, 0xFF, 0x00}), true, "0"},
        {"skipped_picture_cut_short", bytes({0x10, 0x00, 0xFF, 0x00}), true, "1"},
        {"index_past_the_end", bytes({0x00, 0x00, 0x00, 0x00}), true, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = temp_dir();
        std::string path = dir + "/" + c.name + ".cg2";
        if (c.exists) write_file(path, c.content);
        game_result unpack = cg2tool({"unpack", path, c.index, dir + "/out.png"});
        EXPECT_EQ(unpack.status, 1);
        // rfind with position 0 can match at the start alone, so this tests for a prefix.
        EXPECT_EQ(unpack.err.rfind("cg2tool: " + path, 0), 0u) << unpack.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.png"));
        // The last case is a well-formed file with a bad index, which list has no reason to
        // refuse.
        if (std::string(c.index) == "0") {
            game_result list = cg2tool({"list", path});
            EXPECT_EQ(list.status, 1);
            EXPECT_EQ(list.err.rfind("cg2tool: " + path, 0), 0u) << list.err;
        }
    }
}

TEST(Cg2tool, ListStopsAtTheFaultAfterTheGoodPictures) {
    std::string dir = temp_dir();
    // One complete picture, then a row of width 5 with no pixels after it.
    write_file(dir + "/tail.cg2", bytes({0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x05, 0x00}));
    game_result list = cg2tool({"list", dir + "/tail.cg2"});
    EXPECT_EQ(list.status, 1);
    // What was listed before the fault stays on standard output, while the message on standard
    // error gives the number of the broken picture.
    EXPECT_EQ(list.out, "0: 1 row, widest 1\n");
    EXPECT_NE(list.err.find("picture 1"), std::string::npos) << list.err;
}

// PBMs that cannot be packed: status 1, a message naming the file, and no
// picture file written (the build must not go on with half a file).
TEST(Cg2tool, RefusesBadPbms) {
    // clang-format off
    const std::vector<std::string> cases = {
        "missing.pbm",    "not_a_pbm.pbm",    "zero_width.pbm", "too_wide.pbm",  "too_tall.pbm",
        "bad_pixel.pbm",  "short_plain.pbm",  "short_raster.pbm",
    };
    // clang-format on
    for (const auto& name : cases) {
        SCOPED_TRACE(name);
        std::string dir = temp_dir();
        // The good picture comes first, so a tool that wrote each picture as it read it would
        // leave an output file behind.
        game_result r = cg2tool({"pack", dir + "/out.cg2", PICTURES + "banner.pbm", PICTURES + name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("cg2tool: " + PICTURES + name + ": ", 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.cg2"));
    }
}

// A write that fails leaves what was there: a link to a device is written
// through and kept, never taken away (nor the device).
TEST(Cg2tool, AFailedWriteLeavesWhatWasThere) {
    // On Linux this device fails each write with "no space left", which stands in for a full disk.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string dir = temp_dir();
    const std::string cg2 = dir + "/in.cg2";
    ASSERT_EQ(cg2tool({"pack", cg2, PICTURES + "banner.pbm"}).status, 0);
    // The output last, a link to a full disk.
    const std::vector<std::vector<std::string>> cases = {
        {"pack", dir + "/out.cg2", PICTURES + "banner.pbm"},
        {"unpack", cg2, "0", dir + "/out.pbm"},
        {"unpack", cg2, "0", dir + "/out.png"},
    };
    for (const std::vector<std::string>& args : cases) {
        // The output is pack's first argument after the command, but unpack's last.
        const std::string out = args[0] == "pack" ? args[1] : args.back();
        SCOPED_TRACE(out);
        std::filesystem::create_symlink("/dev/full", out);
        const game_result r = cg2tool(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "cg2tool: " + out + ": No space left on device\n");
        // is_symlink looks at the link itself, so a regular file put in its place would fail here
        // as well.
        EXPECT_TRUE(std::filesystem::is_symlink(out)) << "the link was taken away";
        EXPECT_TRUE(std::filesystem::exists("/dev/full"));
    }
}

TEST(Cg2tool, AcceptsTheWidestRowTheScreenHas) {
    std::string dir = temp_dir();
    write_file(dir + "/w640.pbm", "P1\n640 1\n" + std::string(640, '1') + "\n");
    ASSERT_EQ(cg2tool({"pack", dir + "/w.cg2", dir + "/w640.pbm"}).status, 0);
    std::string packed = read_file(dir + "/w.cg2");
    // Two bytes of width, 640 / 8 = 80 pixel words of two bytes, and two bytes of end word: 164.
    ASSERT_EQ(packed.size(), 2u + 80 * 2 + 2);
    EXPECT_EQ(packed.substr(0, 2), bytes({0x80, 0x02}));
    EXPECT_EQ(cg2tool({"list", dir + "/w.cg2"}).out, "0: 1 row, widest 640\n");
}

TEST(Cg2tool, UsageErrorsExitWithTwo) {
    std::string dir = temp_dir();
    std::string cg2 = dir + "/one.cg2";
    ASSERT_EQ(cg2tool({"pack", cg2, PICTURES + "banner.pbm"}).status, 0);
    // The picture file is good and exists, so each refusal must come from the arguments: a missing
    // or unknown command, too few or too many arguments, an index that is not a plain number, or
    // an output ending that is not a known format. These give 2, where a bad file gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"explode"},
        {"pack"},
        {"pack", dir + "/only-output.cg2"},
        {"list"},
        {"list", cg2, "extra"},
        {"unpack", cg2, "0"},
        {"unpack", cg2, "x", dir + "/o.png"},
        {"unpack", cg2, "-1", dir + "/o.png"},
        {"unpack", cg2, "0", dir + "/o.gif"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        game_result r = cg2tool(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: cg2tool"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/only-output.cg2"));
}

TEST(Cg2tool, HelpSaysWhichColourLightsUp) {
    game_result r = cg2tool({"--help"});
    EXPECT_EQ(r.status, 0);
    // The two formats differ in sense: a lit pixel is black in a PBM but white in a PNG, so the
    // help must state both.
    EXPECT_NE(r.out.find("black pixels (1) become lit pixels"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("white on black"), std::string::npos) << r.out;
}

// The game's own picture file: the title fits above the settings lines at
// (150, 30), the winner's picture inside the frames at (10, 50).
TEST(Cg2tool, TheGamesPicturesFitWhereTheyAreShown) {
    game_result list = cg2tool({"list", std::string(KAVOTIA_DATA_DIR) + "/kavotia.cg2"});
    ASSERT_EQ(list.status, 0) << list.err;
    int index[2], rows[2], widest[2];
    // All six numbers must be read. The literal "rows" would not match a picture of one row, which
    // is listed as "1 row".
    ASSERT_EQ(std::sscanf(list.out.c_str(), "%d: %d rows, widest %d\n%d: %d rows, widest %d\n", &index[0], &rows[0],
                          &widest[0], &index[1], &rows[1], &widest[1]),
              6)
        << list.out;
    // sscanf ignores whatever follows its match, so the line count is what rules out a third
    // picture.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 2) << list.out;
    EXPECT_GT(rows[0], 0);
    // From y 30, 128 rows end at y 157.
    EXPECT_LE(rows[0], 128);  // ends above text row 20 (y 160)
    // From x 150 to the right edge of a 640-pixel screen.
    EXPECT_LE(widest[0], 490);
    EXPECT_GT(rows[1], 0);
    // The inner frame's far sides are at x 328 and y 158. From (10, 50), 108 rows end at y 157 and
    // 318 columns at x 327, just inside them.
    EXPECT_LE(rows[1], 108);
    EXPECT_LE(widest[1], 318);
}

}  // namespace
