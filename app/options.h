// The host's part of the command line, taken out before the game sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/recording.h"
#include "app/settings.h"

namespace app {

struct options {
    std::string display;  // "window", "terminal", "none", or "" for the default
    bool seed_given = false;
    uint32_t seed = 0;
    std::vector<uint16_t> keys;           // type-ahead from --keys and --keys-file
    std::vector<std::string> keys_files;  // --keys-file=FILE, each given
    std::string screen_log;               // --screen-log=FILE
    std::string screenshot;               // --screenshot=FILE
    std::string frame_log;                // --frame-log=FILE
    std::string frame_images;             // --frame-images=FOLDER
    std::string report;                   // --report=FILE ("-" for standard output)
    std::string record;                   // --record=FILE
    std::string replay;                   // --replay=FILE
    std::string resume;                   // --resume=FILE, or the save --resume chose
    std::string join;                     // --join=LINK: a game online
    std::string host_online;              // --host-online=URL: a game made on that server, then joined
    int persons = 1;                      // --persons=N: its seats
    int seat = 0;                         // --seat=K: the seat joined after the set-up (1 first; 0: none)
    bool resume_latest = false;           // --resume alone: the save chosen is said
    // --resume alone found no game to go on with: none unfinished, or the
    // last one saved cannot be continued (the usage error says why). A
    // window, where nobody reads standard error, may begin a new one, and
    // says this of it.
    bool nothing_to_resume = false;
    std::string nothing_to_resume_note;
    bool no_save = false;  // --no-save
    // --hold[=yes|all]: the messages a person reads last until a key, or
    // every one (--no-hold, --hold=no: none)
    hold_choice hold = hold_choice::none;
    bool speak = false;    // --speak: the transcript spoken through speech-dispatcher
    // --keep-speaking: a key leaves what is still to be said of the screen
    // before it to be said (by default a key cuts it short).
    bool keep_speaking = false;
    // The recording of --replay or --resume: its keys are played before
    // the type-ahead, its seed and its arguments decide the game.
    recording recorded;
    // The game's own arguments, as given here or as the recording holds them.
    std::vector<std::string> game_args;
    bool fullscreen = false;        // --fullscreen (--windowed: false)
    std::string palette = "white";  // --palette=white|green|amber|paper
    int width = 0, height = 0;      // --size=WxH (0: as the desktop allows)
    std::string scaling = "fit";    // --scaling=fit|whole|stretch
    std::string config;             // --config=FILE
    bool no_config = false;         // --no-config
    bool save_settings = false;     // --save-settings
};

// Result of parse_options.
enum class parse_result { go_on, usage_error, help, version };

// Reads every host option into opts and the game's own arguments into
// opts.game_args (with --replay or --resume, the recording's). On a usage
// error, error holds one line naming the argument.
parse_result parse_options(const std::vector<std::string>& args, options& opts, std::string& error);

// The save --resume alone chose is not gone on with: the options of a new
// game in its place (those of the command line), and the note that says
// why. last_game_refused words the note for a save that cannot be
// continued, and why.
void resume_nothing(options& opts, const std::string& note);
std::string last_game_refused(const std::string& save, const std::string& why);

// Whether the game's arguments are the recording's (of --replay or
// --resume; the first recordings held none).
bool game_args_recorded(const options& opts);

// The folder the recording of --replay or --resume was played in, when it
// says and that folder is there; else "".
std::string recorded_folder(const options& opts);

// The keys of opts.recorded that are played again: all of them, but with
// --resume not the key that answered a quit.
size_t keys_to_replay(const options& opts);

// The text of --help.
std::string help_text();

}  // namespace app
