// Running the game binary headless from the tests, and reading what it left.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct game_result {
    int status = -1;         // exit status (128 + signal when killed)
    std::string screen_log;  // --screen-log
    std::string report;      // --report (JSON)
    std::string err;         // standard error
    std::string out;         // standard output
    std::string dir;         // where it ran
};

// Runs the built kavotia with --display=none, a screen log and a report, in
// `dir` (default: a fresh folder holding copies of the built kavotia.dat and
// kavotia.cg2), with standard input from /dev/null.
game_result run_game_binary(const std::vector<std::string>& args, const std::string& dir = "");

// Runs any program with these arguments in dir; fills status, out and err.
game_result run_program(const std::vector<std::string>& argv, const std::string& dir = "");

// The text of every "--- screen N ---" block, and of the last one.
std::vector<std::string> screens(const std::string& screen_log);
std::string last_screen(const std::string& screen_log);

// One row (0..24) of a screen block.
std::string screen_row(const std::string& screen, int row);

// A fresh empty folder in the temporary folder, removed with everything in
// it when the object goes, also when a test fails.
class temp_folder {
public:
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A fresh empty folder, and a fresh folder with the game's data files; both
// inside one temp_folder of the test program, removed when it ends.
std::string temp_dir();
std::string data_dir();

// A fresh folder with the game's data files and every roster of
// tests/fixtures/rosters, which the runs of the golden table use.
std::string rosters_dir();

// A headless run of the golden table: its name and the game's arguments.
struct golden_case {
    std::string name;
    std::vector<std::string> args;
};
inline void PrintTo(const golden_case& c, std::ostream* os) { *os << c.name; }
// The runs of tests/fixtures/golden/cases.txt, in order.
std::vector<golden_case> golden_cases();

// The value of every "key": n in a report, in order.
std::vector<int> report_numbers(const std::string& report, const std::string& key);

// A PNG as grey levels 0..255, row by row; width 0 when it cannot be read.
struct grey_image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> grey;
    int at(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
    bool lit(int x, int y) const { return at(x, y) >= 128; }
};
grey_image read_png_grey(const std::string& path);

// The CRC-32 (zlib's) of a 640x200 PNG's pixels row by row from the top,
// 80 bytes a row, the leftmost pixel in the top bit, 1 lit: as the frame log
// writes it, eight lower-case hex digits ("" when it cannot be read).
std::string png_picture_crc(const std::string& path);

// A frame log's lines after its first, each without its tick.
std::vector<std::string> frame_lines_without_ticks(const std::string& frame_log);

// What is wrong with the frame log of a game played on a real host, held
// against the headless one's for the same seed and keys: the same lines
// apart from their ticks, and after each timed wait or pace of N ticks at
// least N ticks before the next line. "" when nothing is.
std::string real_frame_log_fault(const std::string& real, const std::string& headless);

// How got differs from want, for a failing test to print: the first line
// that differs (or the first byte, for bytes that are not lines of text),
// then a short diff of the lines around it, "-" want's and "+" got's.
// Empty when they are the same.
std::string text_difference(const std::string& want, const std::string& got);

void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// Runs a play function in this process as the game would run: the host's
// options from args (after a program name), then run_game and run_finish.
// Returns the exit status.
int run_play(const std::vector<std::string>& args, void (*play)());
