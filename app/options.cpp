// The host's command-line options.
#include "app/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/key_script.h"
#include "app/outputs.h"
#include "app/settings.h"

namespace app {

namespace {

// A keys file or a recording is read whole, up to a size no script comes
// near, so that a file without an end (a device) cannot hold the game.
constexpr size_t SCRIPT_MAX_BYTES = 16u << 20;

bool read_whole(const std::string& path, std::string& text, std::string& why) {
    std::unique_ptr<FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    text.clear();
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        text.append(chunk, got);
        if (text.size() > SCRIPT_MAX_BYTES) {
            why = "is larger than 16 MiB";
            return false;
        }
    }
    if (std::ferror(in.get())) {
        why = "cannot be read";
        return false;
    }
    return true;
}

bool parse_seed(const std::string& value, uint32_t& seed) {
    if (value.empty() || value.size() > 10) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    unsigned long long n = std::strtoull(value.c_str(), nullptr, 10);
    if (n > 0xFFFFFFFFull) return false;
    seed = static_cast<uint32_t>(n);
    return true;
}

// A recording: "seed=N" on the first line, then the keys in the notation.
bool read_recording(const std::string& path, options& opts, std::string& why) {
    std::string text;
    if (!read_whole(path, text, why)) return false;
    size_t eol = text.find('\n');
    std::string first = text.substr(0, eol);
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.rfind("seed=", 0) != 0 || !parse_seed(first.substr(5), opts.seed)) {
        why = "does not begin with a line seed=N";
        return false;
    }
    opts.seed_given = true;
    std::string keys = eol == std::string::npos ? std::string() : text.substr(eol + 1);
    return parse_key_script(keys, true, opts.keys, why);
}

}  // namespace

parse_result parse_options(std::vector<std::string>& args, options& opts, std::string& error) {
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        auto value_of = [&](const char* name, std::string& value) {
            std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            value = arg.substr(prefix.size());
            return true;
        };
        std::string v;
        auto bad = [&](const std::string& why) {
            error = "kavotia: " + escaped(arg) + ": " + escaped(why);
            return parse_result::usage_error;
        };
        if (arg == "--help") return parse_result::help;
        if (arg == "--version") return parse_result::version;
        if (arg == "--fullscreen") {
            opts.fullscreen = true;
        } else if (arg == "--windowed") {
            opts.fullscreen = false;
        } else if (arg == "--no-config") {
            opts.no_config = true;
        } else if (arg == "--save-settings") {
            opts.save_settings = true;
        } else if (value_of("--config", v)) {
            if (v.empty()) return bad("needs a file name");
            opts.config = v;
        } else if (value_of("--size", v)) {
            window_size size;
            if (!parse_window_size(v, size)) return bad("expected WIDTHxHEIGHT, from 320x240 to 16384x16384");
            opts.width = size.width;
            opts.height = size.height;
        } else if (value_of("--scaling", v)) {
            if (v != "fit" && v != "whole" && v != "stretch") return bad("expected fit, whole or stretch");
            opts.scaling = v;
        } else if (value_of("--display", v)) {
            if (v != "window" && v != "terminal" && v != "none") return bad("expected window, terminal or none");
            opts.display = v;
        } else if (value_of("--seed", v)) {
            if (!parse_seed(v, opts.seed)) return bad("expected a number from 0 to 4294967295");
            opts.seed_given = true;
        } else if (value_of("--keys", v)) {
            std::string why;
            if (!parse_key_script(v, false, opts.keys, why)) return bad(why);
        } else if (value_of("--keys-file", v)) {
            std::string text, why;
            if (!read_whole(v, text, why)) return bad(why);
            if (!parse_key_script(text, true, opts.keys, why)) return bad(why);
            opts.keys_files.push_back(v);
        } else if (value_of("--replay", v)) {
            std::string why;
            if (!read_recording(v, opts, why)) return bad(why);
            opts.replay = v;
        } else if (value_of("--screen-log", v)) {
            if (v.empty()) return bad("needs a file name");
            opts.screen_log = v;
        } else if (value_of("--screenshot", v)) {
            if (v.empty()) return bad("needs a file name");
            opts.screenshot = v;
        } else if (value_of("--report", v)) {
            if (v.empty()) return bad("needs a file name, or - for standard output");
            opts.report = v;
        } else if (value_of("--record", v)) {
            if (v.empty()) return bad("needs a file name");
            opts.record = v;
        } else if (value_of("--palette", v)) {
            if (v != "white" && v != "green" && v != "amber" && v != "paper")
                return bad("expected white, green, amber or paper");
            opts.palette = v;
        } else if (arg == "--display" || arg == "--seed" || arg == "--keys" || arg == "--keys-file" ||
                   arg == "--replay" || arg == "--screen-log" || arg == "--screenshot" ||
                   arg == "--report" || arg == "--record" || arg == "--palette" || arg == "--config" ||
                   arg == "--size" || arg == "--scaling") {
            return bad("needs a value after \"=\"");
        } else {
            rest.push_back(arg);
        }
    }
    args = std::move(rest);
    return parse_result::go_on;
}

std::string help_text() {
    return R"(Usage: kavotia [game options] [host options]

An election campaign for one to eight candidates, each played by a person
at the keyboard or by the computer.

Game options:
  -s              announce the computer candidates' actions
  -lPATH          the roster file (default kavotia.dat)
  -wN             the Wait setting, 0 to 3 (default 1)
  -dN             the length of the campaign, 1 to 60 days (default 30)
                  (each also with "/" and in upper case: /S, -L, ...)

Host options:
  --display=window|terminal|none
                  where to play (default: a window when there is a desktop,
                  else the terminal, else none)
  --fullscreen    open the window full screen (Alt+Enter or F11 toggle it)
  --windowed      open it in a window, whatever the settings file says
  --size=WxH      the window's inner size when it opens (320x240 and up)
  --scaling=fit|whole|stretch
                  the largest 4:3 picture (default), the largest whole
                  multiple of 640x480, or the whole window
  --palette=white|green|amber|paper
                  the window's phosphor (default white)
  --seed=N        seed the game with N (0 to 4294967295)
  --keys=SCRIPT   type these keys before the game starts
  --keys-file=FILE
                  the same, from a file (line breaks are ignored)
  --record=FILE   write the seed and every key read, for --replay
  --replay=FILE   play a recording back (its seed and its keys)
  --screen-log=FILE
                  write the text screen at every key read and wait
  --screenshot=FILE
                  write the image at the end of the run as a PNG
  --report=FILE   write the state at the end of the run as JSON (- for stdout)
  --config=FILE   read the settings from FILE
  --no-config     read no settings file
  --save-settings write this run's display, palette, fullscreen, size and
                  scaling into the settings file, keeping its other lines
  --help, --version

Files: a roster or picture file named by a bare name (kavotia.dat,
kavotia.cg2) is taken from the current folder, else from the first of
$XDG_DATA_HOME/kavotia (~/.local/share/kavotia), ../share/kavotia beside
the program, and kavotia/ in each folder of $XDG_DATA_DIRS (/usr/local/share,
/usr/share). A name with a folder in it is taken as it is.
Settings: $XDG_CONFIG_HOME/kavotia/kavotia.conf (~/.config/kavotia/), lines
key = value for display, palette, fullscreen, size, scaling, days, wait,
show-actions and roster; the command line beats them. A run with
--display=none reads none unless --config names one. See kavotia(6).

Key scripts: a character types itself; <Enter> <C-Enter> <Esc> <BS> <Tab>
<Space> <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>
<F1>..<F10>, <lt> for "<", <xHHHH> for any key value (scan code << 8 | char).

Exit status: 0 after the vote or when the roster cannot be used, 1 when the
player quits, 2 on a usage error, 3 when a headless run runs out of keys, 4
when an output could not be written, 128 + N after signal N.
)";
}

}  // namespace app
