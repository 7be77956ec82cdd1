// A recording of a game: the seed, the game's own arguments and every key
// the game read, in plain text (docs/recording.md), read back by --replay
// and --resume and written a key at a time as the game reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// How the recorded game ended, as far as the file says.
enum class recording_end {
    open,      // no mark: still being played, or cut off (closed, killed, crashed)
    quit,      // the person left it (the quit question, Esc on the start screen)
    finished,  // the game came to its own end
};

// What the game read its roster and its pictures from, as a hash of each
// file's bytes ("-" for a file it could not read).
struct data_hashes {
    std::string roster;
    std::string pictures;
    bool operator==(const data_hashes&) const = default;
};

struct recording {
    int version = 4;  // 1: the old "seed=N" and keys; 2: no folder, no data line; 3: no roster line
    uint32_t seed = 0;
    std::vector<std::string> args;  // the game's own arguments, as given
    std::string folder;             // the folder the game was started in ("": not known)
    bool has_roster = false;        // the roster line is there (version 4)
    std::string roster;             // the roster's bytes, as the game read them
    size_t keys_line = 0;           // the offset of the keys line, where a roster line goes in
    bool has_data = false;          // the data line is there
    data_hashes data;               // the data line's hashes
    size_t keys_before_data = 0;    // the keys before the data line
    std::vector<uint16_t> keys;     // every whole key, in the order read
    std::vector<size_t> key_ends;   // the offset in the file just after each key
    size_t keys_start = 0;          // the offset where the keys begin
    recording_end end = recording_end::open;
    size_t size = 0;  // the bytes read
};

// Reads a recording from its text. A last line cut off in the middle of a
// key loses that key only. Returns false with the reason in error.
bool parse_recording(std::string_view text, recording& rec, std::string& error);

// How much of the recording's file a game resumed keeps: up to the end of
// the last of the `replayed` keys played again.
size_t length_to_keep(const recording& rec, size_t replayed);

// A seed as the options and the recordings write it: 0 to 4294967295 in
// decimal digits.
bool parse_seed(std::string_view text, uint32_t& seed);

// The lines before the keys: the version, the seed, the arguments, the
// folder the game started in.
std::string recording_header(uint32_t seed, const std::vector<std::string>& args, const std::string& folder);

// The line after the folder's that holds the roster the game read, its
// bytes quoted as an argument is.
std::string roster_line(std::string_view roster);

// A recording of version 3 or 4 (its text, as parsed into rec) as a
// version 3 file, for programs before the roster line: the first line says
// 3 and the roster line is left out, so the roster must be found by its
// name again. "" for a recording before version 3.
std::string in_version_3(std::string_view text, const recording& rec);

// The line among the keys that says what the roster and the pictures were,
// written once the game has read the roster.
std::string data_line(const data_hashes& data);

// A hash of these bytes in 16 hex digits, as the data line writes it.
std::string bytes_hash(std::string_view bytes);

// A hash of the bytes of the regular file at path, in 16 hex digits; "-"
// when there is no such file or it cannot be read.
std::string file_hash(const std::string& path);

// What of the data differs from what a recording was played with, in
// words for a warning naming the files ("" when nothing does).
std::string data_changes(const data_hashes& recorded, const data_hashes& now, const std::string& roster,
                         const std::string& pictures);

// Whether a file that begins with these bytes is a recording --resume
// continues (of version 2 or later, and not later than this game's).
bool is_continued_recording(std::string_view head);

// How a recording ended, from its last bytes (a few dozen suffice).
recording_end recording_end_of(std::string_view tail);

// The mark that closes the keys of a game that ended this way ("" for open).
std::string recording_mark(recording_end end);

// One argument between double quotes, with \\, \" and \xHH for any byte
// that is not printable ASCII; and the way back, from the line of that name.
std::string quote_argument(std::string_view arg);
bool unquote_arguments(std::string_view line, std::vector<std::string>& args, std::string& error,
                       std::string_view name = "args");

// A keys line is broken before a key that would take it past this.
constexpr size_t RECORDING_LINE = 76;

}  // namespace app
