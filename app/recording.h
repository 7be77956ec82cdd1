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

struct recording {
    int version = 2;                 // 1: the old "seed=N" and keys, nothing else
    uint32_t seed = 0;
    std::vector<std::string> args;   // the game's own arguments, as given
    std::vector<uint16_t> keys;      // every whole key, in the order read
    std::vector<size_t> key_ends;    // the offset in the file just after each key
    size_t keys_start = 0;           // the offset where the keys begin
    recording_end end = recording_end::open;
};

// Reads a recording from its text. A last line cut off in the middle of a
// key loses that key only. Returns false with a reason in why.
bool parse_recording(std::string_view text, recording& rec, std::string& why);

// A seed as the options and the recordings write it: 0 to 4294967295 in
// decimal digits.
bool parse_seed(std::string_view text, uint32_t& seed);

// The lines before the keys: the version, the seed, the arguments.
std::string recording_header(uint32_t seed, const std::vector<std::string>& args);

// The mark that closes the keys of a game that ended this way ("" for open).
std::string recording_mark(recording_end end);

// One argument between double quotes, with \\, \" and \xHH for any byte
// that is not printable ASCII; and the way back.
std::string quote_argument(std::string_view arg);
bool unquote_arguments(std::string_view line, std::vector<std::string>& args, std::string& why);

// A keys line is broken before a key that would take it past this.
constexpr size_t RECORDING_LINE = 76;

}  // namespace app
