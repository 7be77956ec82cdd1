// The settings file, kavotia.conf.
#include "app/settings.h"

#include "app/outputs.h"
#include "pc/whole_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>

namespace app {

namespace {

// Files over 65536 bytes are refused. The message in read_settings_file spells the limit out as 64
// KiB, so change the two together.
constexpr size_t SETTINGS_MAX_BYTES = 64u << 10;
constexpr size_t ROSTER_PATH_MAX = 255;  // what the game's -l takes

// Counting "\r" as a blank lets a file with CRLF line ends read the same as one with "\n" alone.
// Blanks inside stay: "  a b \r" starts at 2, its last kept character is at 4, and 4 - 2 + 1 gives
// the three of "a b".
std::string trimmed(const std::string& s) {
    const char* blanks = " \t\r";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// A whole decimal number from lo to hi.
bool parse_number(const std::string& text, int lo, int hi, int& n) {
    // Six digits at most keep stoi from overflowing and throwing. A sign or a blank inside is
    // refused too, while leading zeros pass: "007" is 7.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    n = std::stoi(text);
    // n is already overwritten when the range check fails, so a caller may use it only after true.
    return n >= lo && n <= hi;
}

bool one_of(const std::string& text, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (text == n) return true;
    return false;
}

bool parse_yes_no(const std::string& text, bool& value) {
    // value ends up false both for a word of no and for a word of neither kind; only the result
    // tells them apart. Case counts: "Yes" is refused.
    value = one_of(text, {"yes", "true", "on", "1"});
    return value || one_of(text, {"no", "false", "off", "0"});
}

// The key a line sets, or "" for a blank line, a comment or no "=".
std::string key_of(const std::string& line) {
    // Trims and splits at the first "=" as parse_settings does, so that updated_settings finds the
    // same keys a later read will.
    std::string t = trimmed(line);
    if (t.empty() || t[0] == '#') return "";
    size_t eq = t.find('=');
    return eq == std::string::npos ? "" : trimmed(t.substr(0, eq));
}

// Applies one key; false with the reason when the value is not one it takes.
bool apply(settings& s, const std::string& key, const std::string& value, std::string& error, bool& known) {
    // With a false result, known tells the caller which complaint to make: still true means a bad
    // value, false an unknown key. A setting is assigned only after its value passed, so a bad
    // line leaves what an earlier line set.
    known = true;
    int n = 0;
    bool b = false;
    if (key == "display") {
        if (!one_of(value, {"window", "terminal", "text", "none"}))
            return error = "expected window, terminal, text or none", false;
        s.display = value;
    } else if (key == "palette") {
        if (!one_of(value, {"white", "green", "amber", "paper"}))
            return error = "expected white, green, amber or paper", false;
        s.palette = value;
    } else if (key == "fullscreen") {
        if (!parse_yes_no(value, b)) return error = "expected yes or no", false;
        s.fullscreen = b;
    } else if (key == "size") {
        window_size size;
        // Read into a local first, as a good width with a bad height would otherwise leave half a
        // size in the settings.
        if (!parse_window_size(value, size)) return error = "expected WIDTHxHEIGHT, from 320x240 to 16384x16384", false;
        s.size = size;
    } else if (key == "scaling") {
        if (!one_of(value, {"fit", "whole", "stretch"})) return error = "expected fit, whole or stretch", false;
        s.scaling = value;
    } else if (key == "hold") {
        hold_choice h = hold_choice::none;
        if (!parse_hold(value, h)) return error = "expected yes, no or all", false;
        s.hold = h;
    } else if (key == "speak") {
        if (!parse_yes_no(value, b)) return error = "expected yes or no", false;
        s.speak = b;
    } else if (key == "keep-speaking") {
        if (!parse_yes_no(value, b)) return error = "expected yes or no", false;
        s.keep_speaking = b;
    } else if (key == "days") {
        if (!parse_number(value, 1, 60, n)) return error = "expected a number from 1 to 60", false;
        s.days = n;
    } else if (key == "wait") {
        if (!parse_number(value, 0, 3, n)) return error = "expected a number from 0 to 3", false;
        s.wait = n;
    } else if (key == "show-actions") {
        if (!parse_yes_no(value, b)) return error = "expected yes or no", false;
        s.show_actions = b;
    } else if (key == "roster") {
        if (value.empty() || value.size() > ROSTER_PATH_MAX)
            return error = "expected a file name of 1 to 255 characters", false;
        s.roster = value;
    } else {
        known = false;
        return false;
    }
    return true;
}

}  // namespace

// Splits at the first "x": "1024x768" gives 1024 and 768. A second "x" or a blank around it lands
// in one of the halves and fails there as no digit. On false, size may already hold the new width.
bool parse_window_size(const std::string& text, window_size& size) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return parse_number(text.substr(0, x), MIN_WINDOW_WIDTH, MAX_WINDOW_SIDE, size.width) &&
           parse_number(text.substr(x + 1), MIN_WINDOW_HEIGHT, MAX_WINDOW_SIDE, size.height);
}

// On false choice is left as it was.
bool parse_hold(const std::string& text, hold_choice& choice) {
    bool yes = false;
    if (text == "all")
        choice = hold_choice::all;
    else if (parse_yes_no(text, yes))
        choice = yes ? hold_choice::persons : hold_choice::none;
    else
        return false;
    return true;
}

const char* hold_word(hold_choice choice) {
    switch (choice) {
        case hold_choice::none: return "no";
        case hold_choice::persons: return "yes";
        case hold_choice::all: return "all";
    }
    // Reached only by a value that is none of the enumerators.
    return "no";
}

settings parse_settings(const std::string& text, const std::string& name, std::vector<std::string>& complaints) {
    settings s;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // A last line without "\n" ends at the text's end; start then passes the size and the loop
        // stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank lines and comments are skipped, so that complaints give the line's
        // true place in the file.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // Only the first "=" parts key from value, so a roster path may hold others. A "#" after
        // the value is no comment: "days = 5 # short" is refused as a number.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            complaints.push_back(where + "expected key = value");
            continue;
        }
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        std::string error;
        bool known = false;
        if (apply(s, key, value, error, known)) continue;
        if (!known)
            complaints.push_back(where + "unknown key \"" + key + "\"");
        else
            complaints.push_back(where + key + " = " + value + ": " + error);
    }
    return s;
}

bool read_settings_file(const std::string& path, std::string& text, std::string& error, bool* absent) {
    if (absent != nullptr) *absent = false;
    switch (read_whole_file(path, SETTINGS_MAX_BYTES, text, true)) {
        case whole_file_read::ok: return true;
        case whole_file_read::not_opened:
            // errno is still that of the failed open here, so it has to be looked at before any
            // other call can change it.
            if (absent != nullptr) *absent = errno == ENOENT;
            error = errno == ENODEV ? "not a regular file" : std::strerror(errno);
            return false;
        case whole_file_read::too_large: error = "larger than 64 KiB"; return false;
        case whole_file_read::failed: error = "cannot be read"; return false;
    }
    return false;
}

std::string settings_path(const std::string& home, const std::string& xdg_config_home) {
    // A relative XDG_CONFIG_HOME is passed over: "cfg" with home "/home/u" gives
    // "/home/u/.config/kavotia/kavotia.conf".
    if (!xdg_config_home.empty() && xdg_config_home[0] == '/') return xdg_config_home + "/kavotia/kavotia.conf";
    if (!home.empty()) return home + "/.config/kavotia/kavotia.conf";
    return "";
}

// Keys and values are written unchecked, so the caller must pass ones parse_settings takes. With
// days set to 9, "days = 5", "# x", "days = 7" becomes "days = 9", "# x": were the second days
// line kept, it would win at the next read.
std::string updated_settings(const std::string& old_text,
                             const std::vector<std::pair<std::string, std::string>>& values) {
    std::string out;
    std::vector<bool> written(values.size(), false);
    for (size_t start = 0; start < old_text.size();) {
        size_t end = old_text.find('\n', start);
        if (end == std::string::npos) end = old_text.size();
        const std::string line = old_text.substr(start, end - start);
        start = end + 1;
        const std::string key = key_of(line);
        size_t i = 0;
        while (i < values.size() && values[i].first != key) ++i;
        // Blank lines, comments and lines without a key come through here too. Each gets a "\n",
        // even a last line that had none, so that a key added at the end starts on its own line.
        if (key.empty() || i == values.size()) {
            out += line + "\n";
        } else if (!written[i]) {
            out += values[i].first + " = " + values[i].second + "\n";
            written[i] = true;
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (!written[i]) out += values[i].first + " = " + values[i].second + "\n";
    return out;
}

bool write_settings_file(const std::string& path, const std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    // The error code is tested, not the call's result, which is false also when the folder already
    // exists.
    if (ec) return error = ec.message(), false;
    // As when it is read: a pipe or a device there is no settings file,
    // and a pipe would hold the write until something read it.
    struct stat st;
    // A failed stat, as for a file not there yet, goes on to the write, and so does a folder,
    // whose outcome is left to write_file_whole.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return error = "not a regular file", false;
    return write_file_whole(path, text, error);
}

}  // namespace app
