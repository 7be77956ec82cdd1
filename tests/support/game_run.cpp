/*
 * Runs programs in throwaway folders, collects their exit status and output files as strings, and
 * gives tests the means to cut up and compare those strings. run_game_binary chooses a folder,
 * adds options that place the screen log and report in it, and hands over to run_program, which
 * starts a child, waits for it and reads its output back. Folders come from temp_dir, which nests
 * them in one root that lasts as long as the test program. run_play takes another path: start,
 * play and finish happen inside the calling process.
 */
#include "support/game_run.h"

#include "support/process.h"

#include <fcntl.h>
#include <png.h>
#include <zlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every game the tests start sees no settings file and no data folder of
// this machine's (an installed kavotia, a player's own), only what a test
// gives it.
const bool isolated = [] {
    // Set during static initialisation, so programs started later inherit the values through the
    // environment. The last argument, 1, replaces a value that is already set.
    setenv("XDG_CONFIG_HOME", "/nonexistent/kavotia-tests", 1);
    setenv("XDG_DATA_HOME", "/nonexistent/kavotia-tests", 1);
    setenv("XDG_DATA_DIRS", "/nonexistent/kavotia-tests", 1);
    return true;
}();

}  // namespace

temp_folder::temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "kavotia-test-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and pattern holds the
    // real name only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

temp_folder::~temp_folder() {
    // With an error_code, remove_all reports failure there instead of throwing, since an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

namespace {

// The folder that holds every temp_dir() of this test program, removed with
// all it holds when the program ends, whether its tests passed or failed.
const temp_folder& test_root() {
    static const temp_folder root;
    return root;
}

}  // namespace

std::string temp_dir() {
    std::string pattern = test_root().path() + "/XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string data_dir() {
    std::string dir = temp_dir();
    fs::copy_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.dat", dir + "/kavotia.dat");
    fs::copy_file(std::string(KAVOTIA_DATA_DIR) + "/kavotia.cg2", dir + "/kavotia.cg2");
    return dir;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string rosters_dir() {
    std::string dir = data_dir();
    // copy_file throws when its target exists, so a roster must not share a name with either data
    // file already in the folder.
    for (const auto& roster : fs::directory_iterator(fs::path(FIXTURE_DIR) / "rosters"))
        fs::copy_file(roster.path(), dir + "/" + roster.path().filename().string());
    return dir;
}

std::vector<golden_case> golden_cases() {
    std::vector<golden_case> cases;
    std::ifstream in(std::string(FIXTURE_DIR) + "/golden/cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # give no case. In the others tabs separate the
        // fields: a name, then one argument per field, so an argument may contain spaces.
        if (line.empty() || line[0] == '#') continue;
        golden_case c;
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, c.name, '\t');
        while (std::getline(fields, field, '\t')) c.args.push_back(field);
        cases.push_back(c);
    }
    return cases;
}

std::vector<int> report_numbers(const std::string& report, const std::string& key) {
    std::vector<int> out;
    // Both quotes belong to the needle, so the key "day" does not match "days_total". Exactly one
    // space must follow the colon.
    const std::string needle = "\"" + key + "\": ";
    // stoi stops at the first character after the digits, so "day": 12, gives 12. It throws when
    // the value is not a number, such as null.
    for (size_t pos = report.find(needle); pos != std::string::npos; pos = report.find(needle, pos + 1))
        out.push_back(std::stoi(report.substr(pos + needle.size())));
    return out;
}

grey_image read_png_grey(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. With
    // this format libpng delivers one grey byte per pixel, whatever the file holds.
    image.format = PNG_FORMAT_GRAY;
    grey_image out;
    out.grey.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.grey.data(), 0, nullptr)) return {};
    // The size is filled in only after the pixels have been read, so a failure at either step
    // leaves the width at 0.
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

std::string png_picture_crc(const std::string& path) {
    const grey_image shot = read_png_grey(path);
    // A picture of another size also gives "", because the packing below is laid out for exactly
    // these dimensions.
    if (shot.width != 640 || shot.height != 200) return "";
    // One bit per pixel makes 640 / 8 = 80 bytes a row. Pixel (10, 1) goes into byte 1 * 80 + 10 /
    // 8 = 81, with mask 0x80 >> 2 = 0x20.
    std::vector<uint8_t> rows(200 * 80, 0);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.lit(x, y)) rows[static_cast<size_t>(y) * 80 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", ::crc32(0L, rows.data(), static_cast<uInt>(rows.size())));
    return crc;
}

std::vector<std::string> frame_lines_without_ticks(const std::string& frame_log) {
    std::vector<std::string> lines;
    std::istringstream in(frame_log);
    std::string line;
    // Drops the header line. In the lines that follow, everything up to the first space is cut
    // off; a line without a space stays whole, because npos + 1 wraps to 0.
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line.substr(line.find(' ') + 1));
    return lines;
}

std::string real_frame_log_fault(const std::string& real, const std::string& headless) {
    const std::vector<std::string> got = frame_lines_without_ticks(real), want = frame_lines_without_ticks(headless);
    if (real.rfind("kavotia frame log 1\n", 0) != 0) return "no frame log: " + real.substr(0, 80);
    for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
        const std::string g = i < got.size() ? got[i] : "(none)", w = i < want.size() ? want[i] : "(none)";
        if (g != w) return "line " + std::to_string(i + 2) + " is \"" + g + "\", headless \"" + w + "\"";
    }
    // The second pass starts over on the real log with its ticks, once the lines are known to
    // match.
    std::istringstream in(real);
    std::string line;
    std::getline(in, line);
    uint32_t t_before = 0;
    long waited = -1;  // the ticks the line before waits for, or -1
    for (int number = 2; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        uint32_t t = 0;
        std::string what;
        fields >> t >> what;
        // The unsigned subtraction read as signed stays right when the tick counter wraps: from
        // 4294967290 to 4 is 10 ticks. A line "100 wait 5" followed by one at tick 103 is a fault,
        // since 3 < 5.
        if (waited >= 0 && static_cast<int32_t>(t - t_before) < waited)
            return "line " + std::to_string(number) + " comes " + std::to_string(static_cast<int32_t>(t - t_before)) +
                   " ticks after a wait of " + std::to_string(waited);
        // Cleared each time, so a wait binds only the line directly after it.
        waited = -1;
        if (what == "wait" || what == "pace") fields >> waited;
        t_before = t;
    }
    return "";
}

// A file that cannot be opened reads as an empty string, so a run that left no log or report gives
// empty fields rather than an exception.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

game_result run_program(const std::vector<std::string>& argv, const std::string& where) {
    game_result r;
    r.dir = where.empty() ? temp_dir() : where;
    std::string out_path = r.dir + "/.stdout", err_path = r.dir + "/.stderr";
    child c;
    // Only a failed fork throws here. A program that cannot be executed shows up as exit status
    // 127 instead.
    if (!c.start(argv, r.dir, out_path, err_path)) throw std::runtime_error("fork failed");
    // No run of the game takes anywhere near this long; a hang is a failure.
    r.status = c.wait(std::chrono::seconds(120));
    // A negative status means the time ran out with the child still running. It is killed before
    // its output is read, and the result is reported as 128 + 9 = 137, like any other death by
    // SIGKILL.
    if (r.status < 0) {
        c.stop();
        r.status = 128 + SIGKILL;
    }
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

game_result run_game_binary(const std::vector<std::string>& args, const std::string& where) {
    // The folder is settled here rather than in run_program, because the log and report paths in
    // the arguments need its name.
    std::string dir = where.empty() ? data_dir() : where;
    std::vector<std::string> argv{KAVOTIA_BIN, "--display=none", "--screen-log=" + dir + "/.screen.log",
                                  "--report=" + dir + "/.report.json"};
    argv.insert(argv.end(), args.begin(), args.end());
    game_result r = run_program(argv, dir);
    r.screen_log = read_file(dir + "/.screen.log");
    r.report = read_file(dir + "/.report.json");
    return r;
}

std::vector<std::string> screens(const std::string& log) {
    std::vector<std::string> blocks;
    size_t pos = 0;
    // A block is the text between the end of one marker line and the next marker: "--- screen 1
    // ---\nA\n--- screen 2 ---\nB\n" gives "A\n" and "B\n". A marker whose line has no newline
    // yields no block.
    while ((pos = log.find("--- screen ", pos)) != std::string::npos) {
        size_t start = log.find('\n', pos);
        if (start == std::string::npos) break;
        ++start;
        size_t next = log.find("--- screen ", start);
        blocks.push_back(log.substr(start, next == std::string::npos ? std::string::npos : next - start));
        pos = start;
    }
    return blocks;
}

std::string last_screen(const std::string& log) {
    std::vector<std::string> all = screens(log);
    return all.empty() ? std::string() : all.back();
}

std::string screen_row(const std::string& screen, int row) {
    std::istringstream in(screen);
    std::string line;
    // A row past the end of the block gives an empty string, the same as an empty row.
    for (int i = 0; std::getline(in, line); ++i)
        if (i == row) return line;
    return std::string();
}

#include "app/run.h"

int run_play(const std::vector<std::string>& args, void (*play)()) {
    std::vector<std::string> all{"kavotia"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of all, which must therefore stay unchanged until the
    // run is over.
    for (std::string& a : all) argv.push_back(a.data());
    std::vector<std::string> game_args;
    int status = run_start(static_cast<int>(argv.size()), argv.data(), game_args);
    // Any status but GO_ON is already the final one: neither play nor run_finish is called.
    if (status != GO_ON) return status;
    return run_finish(run_game(play));
}

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A newline at the very end adds no empty line, so "a\nb\n" and "a\nb" both give two lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string text_difference(const std::string& want, const std::string& got) {
    if (want == got) return "";
    // A zero byte in either string makes this a comparison of bytes, with an offset counted from 0
    // instead of a diff.
    const bool text = want.find('\0') == std::string::npos && got.find('\0') == std::string::npos;
    if (!text) {
        size_t at = 0;
        while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
        return "the first byte that differs is at " + std::to_string(at) + " (" + std::to_string(want.size()) +
               " bytes wanted, " + std::to_string(got.size()) + " got)\n";
    }
    const std::vector<std::string> a = lines_of(want), b = lines_of(got);
    size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    // Where the two meet again (within a few lines): the place from which
    // the most lines run alike, the nearer of two alike; else a few of each.
    constexpr size_t CONTEXT = 2, MOST = 6;
    // The fallback when no common line turns up: at most MOST lines of each side are shown.
    size_t end_a = std::min(a.size(), first + MOST), end_b = std::min(b.size(), first + MOST);
    size_t best_run = 0;
    // Tries each pair of nearby lines as the meeting point. With A B C D wanted and A X C D got,
    // first is 1; the pair (2, 2) runs alike for C and D, so the diff shows B removed and X added.
    for (size_t i = first; i < std::min(a.size(), first + MOST); ++i) {
        for (size_t j = first; j < std::min(b.size(), first + MOST); ++j) {
            // These two lines are already known to differ.
            if (i == first && j == first) continue;
            size_t run = 0;
            while (i + run < a.size() && j + run < b.size() && a[i + run] == b[j + run] && run < 2 * MOST) ++run;
            // Runs are counted up to 2 * MOST = 12 lines, so long ones tie, and then the smaller i
            // + j wins, which keeps the diff short.
            if (run > best_run || (run == best_run && run > 0 && i + j < end_a + end_b)) {
                best_run = run;
                end_a = i;
                end_b = j;
            }
        }
    }
    auto line = [](const std::vector<std::string>& lines, size_t i) {
        return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("(no more lines)");
    };
    std::string out = "the first line that differs is line " + std::to_string(first + 1) + ": " + line(a, first) +
                      " wanted, " + line(b, first) + " got\n";
    for (size_t i = first > CONTEXT ? first - CONTEXT : 0; i < first; ++i) out += "  " + a[i] + "\n";
    for (size_t i = first; i < end_a; ++i) out += "- " + a[i] + "\n";
    for (size_t j = first; j < end_b; ++j) out += "+ " + b[j] + "\n";
    for (size_t i = end_a; i < std::min(a.size(), end_a + CONTEXT); ++i) out += "  " + a[i] + "\n";
    if (end_a == first && end_b == first)
        out +=
            "(one ends there: " + std::to_string(a.size()) + " lines wanted, " + std::to_string(b.size()) + " got)\n";
    return out;
}
