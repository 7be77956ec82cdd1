// The settings file, kavotia.conf: the host's choices kept from run to run and the
// game's defaults, one "key = value" a line. Blank lines and lines that
// begin with "#" are left alone. An unknown key or a bad value is reported
// with the file's name and the line's number, and the other lines still
// apply; a later line for the same key wins.
//
//   display = window | terminal | text | none
//   palette = white | green | amber | paper
//   fullscreen = yes | no
//   size = WIDTHxHEIGHT           the window's inner size when it opens
//   scaling = fit | whole | stretch
//   hold = yes | no | all         a person's messages last until a key (all:
//                                 the computer's turns' too)
//   speak = yes | no              what the game says is spoken
//   keep-speaking = yes | no      a key cuts no speech short
//   days = 1 .. 60
//   wait = 0 .. 3
//   show-actions = yes | no
//   roster = PATH
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// Which of the game's message pauses last until a key (--hold, hold =):
// none; those a person reads (a person's turn, the day's events, the
// survey, the vote and the winner), the computer's turns passing at the
// game's pace; or every one.
enum class hold_choice { none, persons, all };

// Reads a hold's value: yes (persons), no (none) or all, and the other
// words of yes and no the settings file takes.
bool parse_hold(const std::string& text, hold_choice& choice);
// The settings file's word for it: "no", "yes" or "all".
const char* hold_word(hold_choice choice);

struct window_size {
    int width = 0;
    int height = 0;
    bool operator==(const window_size&) const = default;
};

// What a settings file set; a key it did not set stays empty.
struct settings {
    std::optional<std::string> display;
    std::optional<std::string> palette;
    std::optional<bool> fullscreen;
    std::optional<window_size> size;
    std::optional<std::string> scaling;
    std::optional<hold_choice> hold;
    std::optional<bool> speak;
    std::optional<bool> keep_speaking;
    std::optional<int> days;
    std::optional<int> wait;
    std::optional<bool> show_actions;
    std::optional<std::string> roster;
};

// The window's sizes a setting or an option may ask for.
constexpr int MIN_WINDOW_WIDTH = 320, MIN_WINDOW_HEIGHT = 240, MAX_WINDOW_SIDE = 16384;

// Reads "WIDTHxHEIGHT" within the window's limits.
bool parse_window_size(const std::string& text, window_size& size);

// The settings in `text`, read from the file `name`. Each complaint is one
// line "NAME:LINE: what is wrong".
settings parse_settings(const std::string& text, const std::string& name, std::vector<std::string>& complaints);

// Reads the file at path, never waiting on a pipe. False, with the reason,
// when it cannot be read whole (a missing file, a folder, a pipe or a
// device, no right to read it, more than 64 KiB); with absent, whether
// that is because there is no file at all.
bool read_settings_file(const std::string& path, std::string& text, std::string& error, bool* absent = nullptr);

// The settings file of this user: $XDG_CONFIG_HOME/kavotia/kavotia.conf,
// else ~/.config/kavotia/kavotia.conf; empty when neither is known.
std::string settings_path(const std::string& home, const std::string& xdg_config_home);

// The text of a settings file with these keys set to these values: a line
// of the old text that sets one of them is replaced (a second one for the
// same key is dropped), every other line is kept as it was, and the keys
// the old text lacks are added at its end.
std::string updated_settings(const std::string& old_text,
                             const std::vector<std::pair<std::string, std::string>>& values);

// Writes the file whole (a new file beside it, renamed over it), making
// its folder when it is missing. False, with the reason, when it cannot
// (a pipe or a device there: "not a regular file", never waited on).
bool write_settings_file(const std::string& path, const std::string& text, std::string& error);

}  // namespace app
