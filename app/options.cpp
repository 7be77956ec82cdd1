// The host's command-line options.
#include "app/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/key_script.h"
#include "app/outputs.h"
#include "app/saves.h"
#include "app/settings.h"

namespace app {

namespace {

// Reads the command line into options in two steps. parse_options first goes through the arguments
// in order and stops at the first it refuses; then it finds the save for a bare --resume and calls
// take_recording, because what a recording rules out depends on the whole line. The recording
// supplies the seed and, from version 2 on, the game's options. The small functions after it
// answer questions about opts.recorded and are of use only once parse_options has filled it.
bool read_recording(const std::string& path, recording& rec, std::string& error) {
    std::string text;
    // The reason in error comes from whichever step failed; text that could not be read is not
    // parsed.
    return read_script_file(path, text, error) && parse_recording(text, rec, error);
}

// The options that take a value after "=".
// clang-format off
constexpr const char* VALUE_OPTIONS[] = {"--display", "--seed",   "--keys",   "--keys-file", "--replay",
                                         "--resume",  "--screen-log", "--screenshot", "--report", "--frame-log", "--frame-images",
                                         "--record",  "--palette", "--config", "--size", "--scaling", "--join",
                                         "--host-online", "--persons", "--seat"};
// clang-format on

// After the arguments: what --replay and --resume bring, and what they
// cannot go with.
// The fault of the recording's own file (not of the command line's other
// options) goes into file_fault as well.
parse_result take_recording(options& opts, bool seed_option, std::string& error, std::string& file_fault) {
    // A conflict on the command line: file_fault stays empty, which is how parse_options tells it
    // from a fault of the file.
    auto bad = [&](const std::string& line) {
        error = "kavotia: " + escaped(line);
        return parse_result::usage_error;
    };
    // If both are given, --resume is picked here, but the pair is refused below before any file is
    // read.
    const std::string& path = !opts.resume.empty() ? opts.resume : opts.replay;
    // Sets file_fault as well as error. Each use of it comes before the seed or game_args are
    // changed, so after such a fault opts still holds the command line's own seed and game
    // options.
    auto bad_file = [&](const std::string& why) {
        file_fault = why;
        return bad((!opts.resume.empty() ? "--resume=" : "--replay=") + path + ": " + why);
    };
    const bool resuming = !opts.resume.empty();
    if (!resuming && opts.replay.empty()) return parse_result::go_on;
    const std::string option = resuming ? "--resume=" + opts.resume : "--replay=" + opts.replay;
    // The conflicts that need nothing from the recording are refused before the file is opened.
    if (resuming && !opts.replay.empty()) return bad("--resume and --replay cannot go together");
    if (resuming && !opts.record.empty())
        return bad("--record=" + opts.record + ": a resumed game goes on in its own file, " + opts.resume);
    std::string recording_error;
    if (!read_recording(path, opts.recorded, recording_error)) return bad_file(recording_error);
    const recording& rec = opts.recorded;
    // Tests the --seed option itself and not opts.seed_given, which is also set below for a
    // recorded seed.
    if (seed_option) return bad("--seed: the seed comes from the recording of " + option);
    // Only --resume is refused here; a finished game can still be replayed.
    if (resuming && rec.end == recording_end::finished)
        return bad_file("the game was played to its end and cannot be continued; --replay=" + opts.resume +
                        " shows it again");
    if (rec.version == 1) {
        // The first recordings held no game options: those on the command
        // line are the game's, as when it was recorded.
        if (resuming)
            return bad_file("a recording without the game's options can be replayed (with them) but not continued");
    } else {
        // One game option is enough to refuse the line, and the first of them is named in the
        // message.
        if (!opts.game_args.empty())
            return bad(opts.game_args.front() + ": the game's options come from the recording of " + option +
                       "; leave them out");
        // game_args is empty at this point, so the recorded options replace nothing the person
        // typed.
        opts.game_args = rec.args;
    }
    // A recorded seed counts as given, even when it is 0.
    opts.seed_given = true;
    opts.seed = rec.seed;
    return parse_result::go_on;
}

}  // namespace

// False for a version 1 recording, whose game options are still those of the command line. The
// paths are tested too, as opts.recorded means something only when a recording was asked for.
bool game_args_recorded(const options& opts) {
    return (!opts.replay.empty() || !opts.resume.empty()) && opts.recorded.version >= 2;
}

// Gives "" when there is no recording or its folder cannot be used now, so the caller needs no
// check of its own.
std::string recorded_folder(const options& opts) {
    if (opts.replay.empty() && opts.resume.empty()) return "";
    const std::string& folder = opts.recorded.folder;
    struct stat st {};
    // The test for empty must come before folder[0] is looked at, and S_ISDIR counts only after
    // stat has succeeded. A relative path is refused because it would name another place when run
    // from another folder.
    if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
    return folder;
}

size_t keys_to_replay(const options& opts) {
    const size_t n = opts.recorded.keys.size();
    // A game that was quit ends with the key that confirmed it; playing that key again would quit
    // the resumed game at once. With 120 recorded keys --resume plays 119, while --replay plays
    // all 120. Testing n > 0 keeps n - 1 from wrapping round to a huge size.
    const bool drop_answer = !opts.resume.empty() && opts.recorded.end == recording_end::quit && n > 0;
    return drop_answer ? n - 1 : n;
}

// Options not on the line keep the values opts came with. --help and --version return as soon as
// they are met, so a bad argument before them still gives a usage error, and one after them is not
// looked at.
parse_result parse_options(const std::vector<std::string>& args, options& opts, std::string& error) {
    bool seed_option = false, resume_latest = false;
    for (const std::string& arg : args) {
        // Matches only at the start of the argument and with the "=" included, so --keys= does not
        // take --keys-file=. The value may be empty or hold more "=" signs: --record=a=b gives
        // "a=b".
        auto value_of = [&](const char* name, std::string& value) {
            std::string prefix = std::string(name) + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            value = arg.substr(prefix.size());
            return true;
        };
        std::string v;
        // The reason is escaped as well as the argument, since it can quote a key name out of a
        // script.
        auto bad = [&](const std::string& what) {
            error = "kavotia: " + escaped(arg) + ": " + escaped(what);
            return parse_result::usage_error;
        };
        // Works on v as value_of has just filled it. An empty value has to be refused, because an
        // empty string in these fields means that the option was not given: --resume= would
        // otherwise pass for no --resume at all.
        auto needs_file = [&](std::string& into) {
            if (v.empty()) return false;
            into = v;
            return true;
        };
        if (arg == "--help") return parse_result::help;
        if (arg == "--version") return parse_result::version;
        if (arg == "--fullscreen") {
            opts.fullscreen = true;
        } else if (arg == "--no-save") {
            opts.no_save = true;
        } else if (arg == "--speak") {
            opts.speak = true;
        } else if (arg == "--no-speak") {
            opts.speak = false;
        } else if (arg == "--keep-speaking") {
            opts.keep_speaking = true;
        } else if (arg == "--no-keep-speaking") {
            opts.keep_speaking = false;
        } else if (arg == "--hold") {
            // A bare --hold is the same as holding for persons; the form with a value is read by
            // parse_hold in the next branch.
            opts.hold = hold_choice::persons;
        } else if (value_of("--hold", v)) {
            if (!parse_hold(v, opts.hold)) return bad("expected yes, no or all");
        } else if (arg == "--no-hold") {
            opts.hold = hold_choice::none;
        } else if (arg == "--resume") {
            // Only noted here. The save is looked for after the loop, so a clash with
            // --resume=FILE is found in either order, and a later --help is answered without
            // searching the saves.
            resume_latest = true;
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
            // Read into a local first, so width and height change together or not at all.
            if (!parse_window_size(v, size)) return bad("expected WIDTHxHEIGHT, from 320x240 to 16384x16384");
            opts.width = size.width;
            opts.height = size.height;
        } else if (value_of("--scaling", v)) {
            if (v != "fit" && v != "whole" && v != "stretch") return bad("expected fit, whole or stretch");
            opts.scaling = v;
        } else if (value_of("--display", v)) {
            if (v != "window" && v != "terminal" && v != "text" && v != "none")
                return bad("expected window, terminal, text or none");
            opts.display = v;
        } else if (value_of("--seed", v)) {
            if (!parse_seed(v, opts.seed)) return bad("expected a number from 0 to 4294967295");
            // seed_option stays local to this parse and tells take_recording that --seed was
            // typed.
            opts.seed_given = seed_option = true;
        } else if (value_of("--keys", v)) {
            std::string keys_error;
            // Keys are appended, so --keys and --keys-file add up in the order of the command
            // line: --keys=ab --keys=c types abc. With false for in_file, a line break in the
            // argument is refused.
            if (!parse_key_script(v, false, opts.keys, keys_error)) return bad(keys_error);
        } else if (value_of("--keys-file", v)) {
            std::string text, keys_error;
            if (!read_script_file(v, text, keys_error)) return bad(keys_error);
            // With true for in_file, the line breaks of the file are skipped, so a script can be
            // spread over several lines.
            if (!parse_key_script(text, true, opts.keys, keys_error)) return bad(keys_error);
            opts.keys_files.push_back(v);
        } else if (value_of("--join", v)) {
            if (!needs_file(opts.join)) return bad("needs a game's link");
        } else if (value_of("--host-online", v)) {
            if (!needs_file(opts.host_online)) return bad("needs the address of a kavotia-server");
        } else if (value_of("--persons", v)) {
            // Exactly one digit: "0", "9", "08" and "10" are all refused, and the subtraction
            // below gives 1 to 8.
            if (v.size() != 1 || v[0] < '1' || v[0] > '8') return bad("expected 1 to 8");
            opts.persons = v[0] - '0';
        } else if (value_of("--seat", v)) {
            if (v.size() != 1 || v[0] < '1' || v[0] > '8') return bad("expected 1 to 8");
            opts.seat = v[0] - '0';
        } else if (value_of("--replay", v)) {
            if (!needs_file(opts.replay)) return bad("needs a file name");
        } else if (value_of("--resume", v)) {
            if (!needs_file(opts.resume)) return bad("needs a file name, or none for the last game saved");
        } else if (value_of("--screen-log", v)) {
            if (!needs_file(opts.screen_log)) return bad("needs a file name");
        } else if (value_of("--frame-log", v)) {
            if (!needs_file(opts.frame_log)) return bad("needs a file name");
        } else if (value_of("--frame-images", v)) {
            if (!needs_file(opts.frame_images)) return bad("needs a folder");
        } else if (value_of("--screenshot", v)) {
            if (!needs_file(opts.screenshot)) return bad("needs a file name");
        } else if (value_of("--report", v)) {
            if (!needs_file(opts.report)) return bad("needs a file name, or - for standard output");
        } else if (value_of("--record", v)) {
            if (!needs_file(opts.record)) return bad("needs a file name");
        } else if (value_of("--palette", v)) {
            if (v != "white" && v != "green" && v != "amber" && v != "paper")
                return bad("expected white, green, amber or paper");
            opts.palette = v;
        } else if (std::find(std::begin(VALUE_OPTIONS), std::end(VALUE_OPTIONS), arg) != std::end(VALUE_OPTIONS)) {
            // Reached only without the "=", since the branches above take the forms with it. It
            // tells a person who typed --seed that a value is needed, where the next branch would
            // call the option unknown.
            return bad("needs a value after \"=\"");
        } else if (arg.rfind("--", 0) == 0) {
            // No game option begins with two dashes: a typing error.
            error = "kavotia: unknown option " + escaped(arg) + "; see --help";
            return parse_result::usage_error;
        } else {
            // Everything else is kept in order and unchecked, a bare word too; what it means to
            // the game is not decided here.
            opts.game_args.push_back(arg);
        }
    }
    if (resume_latest) {
        if (!opts.resume.empty()) {
            // Both forms were typed, and neither is preferred to the other.
            error = "kavotia: --resume: give it a file, or none for the last game saved, not both";
            return parse_result::usage_error;
        }
        std::string saves_error;
        const std::string dir = saves_folder(saves_error);
        // Without a saves folder the path stays empty, and the check below reports both cases.
        opts.resume = dir.empty() ? "" : latest_unfinished_save(dir);
        // Marks the save as chosen by the program and not named by the person, which decides below
        // what a fault in it leads to.
        opts.resume_latest = true;
        if (opts.resume.empty()) {
            // The message gives the reason there is no folder, or else the folder that was
            // searched.
            error = "kavotia: --resume: no unfinished game is saved" +
                    (dir.empty() ? " (" + saves_error + ")" : " in " + escaped(dir));
            // The result is still a usage error, but nothing_to_resume and its note let the caller
            // tell this case from a mistyped line.
            resume_nothing(opts, "no unfinished game to continue");
            return parse_result::usage_error;
        }
    }
    std::string file_fault;
    const parse_result taken = take_recording(opts, seed_option, error, file_fault);
    // Only for a save the program chose itself; a file named with --resume=FILE stays a plain
    // error. The note is built from opts.resume before resume_nothing clears it, so the path must
    // not be cleared earlier.
    if (opts.resume_latest && !file_fault.empty()) resume_nothing(opts, last_game_refused(opts.resume, file_fault));
    return taken;
}

std::string last_game_refused(const std::string& save, const std::string& why) {
    // Shows the file's name without its folder: "/saves/g1" becomes "g1". With no slash, rfind
    // gives npos, and adding 1 wraps it to 0, so the whole name is kept.
    return "the last game cannot be continued (" + escaped(save.substr(save.rfind('/') + 1)) + ": " + escaped(why) +
           ")";
}

// Undoes a --resume so that opts reads as if none had been asked for, apart from the note. Any
// caller that still needs the save's path must use it first.
void resume_nothing(options& opts, const std::string& note) {
    opts.resume.clear();
    // take_recording may already have filled this; emptied, it leaves keys_to_replay with no keys
    // to give.
    opts.recorded = recording{};
    opts.resume_latest = false;
    // Not set when --replay was typed as well, as the person then asked for a recording to be
    // shown and not just for the last game.
    opts.nothing_to_resume = opts.replay.empty();
    opts.nothing_to_resume_note = note;
}

std::string help_text() {
    // A raw string, printed with its line breaks and spaces as they stand; a closing parenthesis
    // straight before a double quote would end it early. The list is kept by hand: a new option
    // that takes a value needs its branch in parse_options, its entry in VALUE_OPTIONS and its
    // lines here.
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
  --display=window|terminal|text|none
                  where to play (default: a window when there is a desktop,
                  else the terminal, else none); text: what the game says
                  as lines of plain text, for screen readers and braille
  --speak         say what the game says through speech-dispatcher, every
                  line in order; a key cuts short what is still to be said
                  of the screen before it
  --no-speak      say nothing, whatever the settings file says
  --keep-speaking with --speak, a key cuts nothing short: every line is said
  --no-keep-speaking
                  a key cuts it short (the default)
  --fullscreen    open the window full screen (Alt+Enter or F11 toggle it)
  --windowed      open it in a window, whatever the settings file says
  --size=WxH      the window's inner size when it opens (320x240 and up)
  --scaling=fit|whole|stretch
                  the largest 4:3 picture (default), the largest whole
                  multiple of 640x480, or the whole window
  --palette=white|green|amber|paper
                  the window's phosphor (default white)
  --hold[=all]    every message a person reads stays until a key, which
                  goes to no question: a person's turn, the day's events,
                  the survey, the vote and the winner; the computer's
                  turns pass at the game's pace, unless =all (in the
                  window and the terminal)
  --no-hold       the messages pass at the game's own pace (the default)
  --seed=N        seed the game with N (0 to 4294967295)
  --keys=SCRIPT   type these keys before the game starts
  --keys-file=FILE
                  the same, from a file (line breaks are ignored)
  --record=FILE   record the game (its seed, its options, every key read)
  --replay=FILE   play a recording back as it was played, in any host
  --resume[=FILE] continue a recorded game: played again at once, then
                  from the keyboard, recorded on in the same file (without
                  FILE: the unfinished game saved last)
  --join=LINK     take the seat of a server's link in its game online (its
                  watch link: watch it); --keys are this seat's, each sent
                  when the game waits for one of its keys; never saved
  --host-online=URL
                  make a game on the kavotia-server at URL with the game
                  options given (-l sends that roster file) and
                  --persons=N seats (default 1), print its links, one a
                  line, and join it as its creator for the set-up, then
                  as seat K with --seat=K
  --no-save       do not save the game (a game in the window or the
                  terminal is saved in $XDG_STATE_HOME/kavotia, by default
                  ~/.local/state/kavotia)
  --screen-log=FILE
                  write the text screen at every key read and wait
  --screenshot=FILE
                  write the image at the end of the run as a PNG
  --frame-log=FILE
                  write a line for every wait, pace, key read, bell and the
                  end: the tick, the picture's CRC-32 and the cursor
  --frame-images=FOLDER
                  write the picture of each line of the frame log there, as
                  NNNNNN.png after the line's number
  --report=FILE   write the state at the end of the run as JSON (- for stdout)
  --config=FILE   read the settings from FILE
  --no-config     read no settings file
  --save-settings write this run's display, palette, fullscreen, size,
                  scaling, hold, speak and keep-speaking into the settings
                  file, keeping its other lines
  --help, --version

Keys the game never sees, never recorded (the window, the terminal, the
text display; F2, F4 and F8 on the page too):
  F1              how to play over the game, its clock stopped; Esc goes back
  F2              say the last message again
  F4              say the whole screen again
  F8              say the status: the day, money, stamina, campaigners,
                  cars and posters

Files: a roster or picture file named by a bare name (kavotia.dat,
kavotia.cg2) is taken from the current folder, else from the first of
$XDG_DATA_HOME/kavotia (~/.local/share/kavotia), ../share/kavotia beside
the program, and kavotia/ in each folder of $XDG_DATA_DIRS (/usr/local/share,
/usr/share). A name with a folder in it is taken as it is.
Settings: $XDG_CONFIG_HOME/kavotia/kavotia.conf (~/.config/kavotia/), lines
key = value for display, palette, fullscreen, size, scaling, hold (yes, no, all), speak,
keep-speaking, days, wait, show-actions and roster; the command line beats them. A run with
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
