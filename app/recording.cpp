// The recording's text: a header of lines, then the keys in the key-script
// notation, then perhaps a mark of how the game ended.
#include "app/recording.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/key_script.h"
#include "pc/dos_file.h"
#include "pc/escape.h"

namespace app {

namespace {

// Turns a recording into text and text back into a recording. recording_header, roster_line,
// data_line and recording_mark make the pieces that are written; parse_recording reads the header
// lines in their fixed order and hands the rest to parse_keys, which takes out whatever is not a
// key before the key-script parser sees it. The offsets kept in the recording count from the start
// of the whole text, so that the file itself can be cut or added to at those places. The hashes in
// the data line let data_changes tell whether the game's files are still the same.
constexpr std::string_view VERSION_PREFIX = "kavotia recording ";
// What recording_header writes. It has to begin with VERSION_PREFIX, by which parse_recording
// tells a recording of an unknown version from a file that is no recording at all.
constexpr std::string_view VERSION_LINE = "kavotia recording 4";
// The recordings before the roster line (3) and before the folder and the
// data line (2), which still replay and go on in their own version.
constexpr std::string_view VERSION_3_LINE = "kavotia recording 3";
constexpr std::string_view VERSION_2_LINE = "kavotia recording 2";
constexpr std::string_view ROSTER_NAME = "roster";

// The version a first line names, of those this game reads; 0 for none.
int version_of(std::string_view line) {
    // The whole line has to match: "kavotia recording 40" gives 0, not 4. The first kind of
    // recording has no such line and is recognized in parse_recording.
    return line == VERSION_LINE ? 4 : line == VERSION_3_LINE ? 3 : line == VERSION_2_LINE ? 2 : 0;
}
// The marks look like named keys in the key script, so parse_keys has to remove them before the
// keys are parsed.
constexpr std::string_view QUIT_MARK = "<quit>";
constexpr std::string_view FINISHED_MARK = "<end>";
constexpr std::string_view DATA_OPEN = "<data ";

// The line that begins at pos, without its line break; pos moves past it.
// False when the text ends before the line does.
bool take_line(std::string_view text, size_t& pos, std::string_view& line) {
    const size_t eol = text.find('\n', pos);
    // pos and line are left as they were, so the caller can still look at the unfinished line.
    if (eol == std::string_view::npos) return false;
    line = text.substr(pos, eol - pos);
    // A file whose lines end in CR LF reads the same as one with LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = eol + 1;
    return true;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Either the "-" that file_hash gives for a file it could not read, or the 16 digits of hash_text.
bool is_hash(std::string_view h) {
    if (h == "-") return true;
    if (h.size() != 16) return false;
    for (char c : h)
        if (hex_digit(c) < 0) return false;
    return true;
}

// A whole data line "<data ROSTER PICTURES>", without its line break.
bool parse_data_line(std::string_view line, data_hashes& data) {
    // The one character more is the closing ">". With it the length taken for inner below cannot
    // go under zero.
    if (line.size() < DATA_OPEN.size() + 1 || line.substr(0, DATA_OPEN.size()) != DATA_OPEN || line.back() != '>')
        return false;
    const std::string_view inner = line.substr(DATA_OPEN.size(), line.size() - DATA_OPEN.size() - 1);
    const size_t blank = inner.find(' ');
    // The split is at the first blank, so a second blank ends up in the second hash and makes it
    // fail. In "<data - 0123456789abcdef>" the blank is at index 1 of inner, with "-" before it
    // and 16 digits after.
    if (blank == std::string_view::npos || !is_hash(inner.substr(0, blank)) || !is_hash(inner.substr(blank + 1)))
        return false;
    data = {std::string(inner.substr(0, blank)), std::string(inner.substr(blank + 1))};
    return true;
}

// The keys from keys_start to the end: a mark of the end, if there is one,
// and a key cut off by the end of the file are taken off first; the data
// line (version 3) is taken out.
bool parse_keys(std::string_view text, recording& rec, std::string& error) {
    // text, and the views made from it, point into this copy once a data line is found, so it has
    // to live until the keys are parsed.
    std::string own;
    if (rec.version >= 3) {
        // The data line's bytes read as line breaks, so that the keys keep
        // their offsets in the file.
        for (size_t pos = rec.keys_start; pos < text.size();) {
            size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos) eol = text.size();
            std::string_view line = text.substr(pos, eol - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // The first data line is the one taken out; a second would stay among the keys and go
            // to the key-script parser.
            if (!rec.has_data && parse_data_line(line, rec.data)) {
                rec.has_data = true;
                own.assign(text);
                // As many line breaks as the line had characters: a line of 40 bytes becomes 40
                // breaks, and a key after it keeps its offset.
                own.replace(pos, line.size(), line.size(), '\n');
                rec.keys_before_data = pos;  // an offset for now: counted in keys below
                break;
            }
            pos = eol + 1;
        }
        if (rec.has_data) text = own;
    }
    std::string_view keys = text.substr(rec.keys_start);
    size_t used = keys.find_last_not_of("\r\n");
    used = used == std::string_view::npos ? 0 : used + 1;
    std::string_view body = keys.substr(0, used);
    rec.end = recording_end_of(body);
    if (rec.end != recording_end::open)
        body.remove_suffix((rec.end == recording_end::quit ? QUIT_MARK : FINISHED_MARK).size());
    // Without a mark the line breaks at the end stay, because the test below needs them to tell a
    // key cut off by the end of the file from one followed by a break.
    keys = rec.end == recording_end::open ? keys : body;
    // A "<" opens a named key; one that the file ends before closing was
    // being written when the game stopped.
    const size_t open = keys.rfind('<');
    // "ab<le" at the end of the file is cut to "ab", and the lost key is no error. "ab<le" with a
    // line break after it is not taken for an unfinished write and goes to the parser whole.
    if (rec.end == recording_end::open && open != std::string_view::npos &&
        keys.find_first_of(">\n", open) == std::string_view::npos)
        keys = keys.substr(0, open);
    std::vector<size_t> ends;
    if (!parse_key_script(keys, true, rec.keys, error, &ends)) return false;
    // The parser counts from the start of the keys; the recording wants offsets in the file.
    for (size_t end : ends) rec.key_ends.push_back(rec.keys_start + end);
    if (rec.has_data) {
        const size_t at = rec.keys_before_data;
        rec.keys_before_data = 0;
        // Turns the offset into a count of the keys that end at or before it. With keys ending at
        // 61, 62 and 70 and the data line at 63, the count is 2.
        while (rec.keys_before_data < rec.key_ends.size() && rec.key_ends[rec.keys_before_data] <= at)
            ++rec.keys_before_data;
    }
    return true;
}

}  // namespace

// True for the versions with a version line, and only when that line is complete; a recording that
// begins with seed=N gives false.
bool is_continued_recording(std::string_view head) {
    const size_t eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return eol != std::string_view::npos && version_of(line) != 0;
}

// Needs only the last bytes of a recording. Line breaks after the mark do not count, so "ab<quit>"
// with CR LF behind it is still quit.
recording_end recording_end_of(std::string_view tail) {
    const size_t used = tail.find_last_not_of("\r\n");
    tail = tail.substr(0, used == std::string_view::npos ? 0 : used + 1);
    for (auto [mark, end] :
         {std::pair{QUIT_MARK, recording_end::quit}, std::pair{FINISHED_MARK, recording_end::finished}})
        if (tail.size() >= mark.size() && tail.substr(tail.size() - mark.size()) == mark) return end;
    return recording_end::open;
}

// The form parse_data_line reads back. An empty hash would not be accepted there, so a file
// without one needs "-".
std::string data_line(const data_hashes& data) {
    return std::string(DATA_OPEN) + data.roster + " " + data.pictures + ">\n";
}

// Empty when both hashes agree, which includes "-" on both sides. The two names are there for the
// message and are not compared.
std::string data_changes(const data_hashes& recorded, const data_hashes& now, const std::string& roster,
                         const std::string& pictures) {
    std::string changed;
    if (recorded.roster != now.roster) changed = "the roster (" + escaped(roster) + ")";
    if (recorded.pictures != now.pictures)
        changed += (changed.empty() ? "" : " and ") + std::string("the pictures (") + escaped(pictures) + ")";
    if (changed.empty()) return "";
    const bool both = recorded.roster != now.roster && recorded.pictures != now.pictures;
    return changed + (both ? " are not those" : " is not the one") +
           " the game was played with, so it may play another game";
}

namespace {

// FNV-1a over 64 bits: a change of the file, not a secret.
constexpr uint64_t HASH_START = 0xcbf29ce484222325ull;

// The hash goes on from the value passed in, so a file read in chunks gives the same result as its
// bytes in one piece.
void hash_more(uint64_t& hash, std::string_view bytes) {
    for (char c : bytes) {
        // Through unsigned char, because a negative char would be widened with ones and change the
        // upper bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
}

std::string hash_text(uint64_t hash) {
    // Sixteen digits and the terminating zero. The format pads with zeros, as is_hash accepts no
    // shorter hash.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

}  // namespace

std::string bytes_hash(std::string_view bytes) {
    uint64_t hash = HASH_START;
    hash_more(hash, bytes);
    return hash_text(hash);
}

std::string file_hash(const std::string& path) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(dos_open_read(path.c_str()), &std::fclose);
    if (!in) return "-";
    uint64_t hash = HASH_START;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;)
        hash_more(hash, std::string_view(chunk, got));
    // fread returns 0 at the end of the file and on an error alike; without this test a file read
    // in part would get a hash as if it were whole.
    if (std::ferror(in.get())) return "-";
    return hash_text(hash);
}

// How many bytes of the file to keep when its first `replayed` keys are played again. With keys
// ending at 61, 62 and 70, two replayed keys keep 62 bytes, and none keeps just the header.
// replayed must not exceed the number of key_ends.
size_t length_to_keep(const recording& rec, size_t replayed) {
    return replayed == 0 ? rec.keys_start : rec.key_ends[replayed - 1];
}

bool parse_seed(std::string_view text, uint32_t& seed) {
    // The largest seed, 4294967295, has ten digits. Ten digits cannot overflow n, so the range can
    // be tested after the loop.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > 0xFFFFFFFFull) return false;
    seed = static_cast<uint32_t>(n);
    return true;
}

// Line breaks and other bytes outside printable ASCII become escapes, so that an argument stays on
// its line whatever it holds. unquote_arguments is the reverse.
std::string quote_argument(std::string_view arg) {
    std::string out = "\"";
    for (char ch : arg) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 32 || c > 126) {
            char buf[8];
            // Two digits each time, since the reader takes exactly two: a digit that follows in
            // the argument is not mistaken for part of the escape.
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Adds to args without emptying it first, and on an error the arguments before the bad one are
// already in it. The error is worded to follow the name of the file, and name is the header line
// it mentions.
bool unquote_arguments(std::string_view line, std::vector<std::string>& args, std::string& error,
                       std::string_view name) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] != '"') {
            error = "has an argument that does not begin with \" at character " + std::to_string(i + 1) + " of its " +
                    std::string(name) + " line";
            return false;
        }
        std::string arg;
        for (++i;; ++i) {
            if (i >= line.size()) {
                error = "has an argument without its closing \" in its " + std::string(name) + " line";
                return false;
            }
            const char c = line[i];
            if (c == '"') break;
            if (c != '\\') {
                arg += c;
                continue;
            }
            if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                // The character after the backslash is taken here, so an escaped quote does not
                // end the argument.
                arg += line[++i];
            } else if (i + 3 < line.size() && line[i + 1] == 'x' && hex_digit(line[i + 2]) >= 0 &&
                       hex_digit(line[i + 3]) >= 0) {
                // For \x41 this is 4 * 16 + 1 = 65, the letter A.
                arg += static_cast<char>(hex_digit(line[i + 2]) * 16 + hex_digit(line[i + 3]));
                // Stops on the second digit; the loop's own step goes past it.
                i += 3;
            } else {
                error = "has an unknown escape at character " + std::to_string(i + 1) + " of its " + std::string(name) +
                        " line";
                return false;
            }
        }
        args.push_back(arg);
        // Past the closing quote, where the inner loop stopped.
        ++i;
    }
    return true;
}

// The order of the lines is the one parse_recording demands. "keys" has to stay last, as
// recorder::write_header counts back from the end to find where that line begins.
std::string recording_header(uint32_t seed, const std::vector<std::string>& args, const std::string& folder) {
    std::string out(VERSION_LINE);
    out += "\nseed ";
    out += std::to_string(seed);
    out += "\nargs";
    for (const std::string& arg : args) {
        out += ' ';
        out += quote_argument(arg);
    }
    out += "\nfolder";
    // An empty folder leaves the bare name, which reads back as no folder.
    if (!folder.empty()) out += ' ' + quote_argument(folder);
    out += "\nkeys\n";
    return out;
}

std::string roster_line(std::string_view roster) {
    return std::string(ROSTER_NAME) + " " + quote_argument(roster) + "\n";
}

// text has to be the one rec was parsed from, as its offsets are used to cut it. The version line
// is replaced and the roster line left out; everything else is copied byte for byte. Version 2 and
// older have no folder line and give an empty string.
std::string in_version_3(std::string_view text, const recording& rec) {
    if (rec.version < 3) return "";
    const size_t second_line = text.find('\n') + 1;
    size_t keys_line = rec.keys_line;
    // With a roster, rec.keys_line is where the roster line begins, so the real keys line is one
    // line further on.
    if (rec.has_roster) keys_line = text.find('\n', rec.keys_line) + 1;
    std::string out(VERSION_3_LINE);
    out += "\n";
    out += text.substr(second_line, rec.keys_line - second_line);
    out += text.substr(keys_line);
    return out;
}

std::string recording_mark(recording_end end) {
    switch (end) {
        case recording_end::quit: return std::string(QUIT_MARK) + "\n";
        case recording_end::finished: return std::string(FINISHED_MARK) + "\n";
        case recording_end::open: break;
    }
    return "";
}

// rec is emptied first and filled on the way, so after a failure it holds whatever was read up to
// then.
bool parse_recording(std::string_view text, recording& rec, std::string& error) {
    rec = recording{};
    rec.size = text.size();
    size_t pos = 0;
    std::string_view line;
    const bool whole_first_line = take_line(text, pos, line);
    // A first line without a line break is still looked at, so "seed=7" alone is a recording
    // without keys. For an empty text find_last_not_of gives npos, and npos + 1 is 0.
    if (!whole_first_line) line = text.substr(0, text.find_last_not_of("\r") + 1);
    if (line.rfind("seed=", 0) == 0) {
        // The first kind: "seed=N", then the keys.
        rec.version = 1;
        if (!parse_seed(line.substr(5), rec.seed)) {
            error = "does not begin with a line seed=N";
            return false;
        }
        rec.keys_start = whole_first_line ? pos : text.size();
        return parse_keys(text, rec, error);
    }
    rec.version = version_of(line);
    if (line.rfind(VERSION_PREFIX, 0) == 0 && rec.version == 0) {
        error = "is a recording of another kavotia (" + std::string(line) + ")";
        return false;
    }
    if (rec.version == 0) {
        error = "is no recording: it begins with neither \"" + std::string(VERSION_LINE) + "\" nor seed=N";
        return false;
    }
    // Takes the next line and requires it to be `name`, alone or with a blank and a value. pos
    // moves with each call, so the calls below have to be in the order of the lines in the file.
    // value points into text.
    auto header_line = [&](std::string_view name, std::string_view& value) {
        if (!take_line(text, pos, line)) {
            error = "is cut off before its keys";
            return false;
        }
        if (line == name) {
            value = {};
            return true;
        }
        if (line.rfind(std::string(name) + " ", 0) != 0) {
            error =
                "has \"" + std::string(line.substr(0, 40)) + "\" where its " + std::string(name) + " line should be";
            return false;
        }
        value = line.substr(name.size() + 1);
        return true;
    };
    std::string_view value;
    if (!header_line("seed", value)) return false;
    if (!parse_seed(value, rec.seed)) {
        error = "has no seed from 0 to 4294967295 in its seed line";
        return false;
    }
    if (!header_line("args", value) || !unquote_arguments(value, rec.args, error)) return false;
    // Version 2 goes straight from args to keys.
    if (rec.version >= 3) {
        std::vector<std::string> folder;
        if (!header_line("folder", value) || !unquote_arguments(value, folder, error, "folder")) return false;
        if (folder.size() > 1) {
            error = "has more than one folder in its folder line";
            return false;
        }
        if (!folder.empty()) rec.folder = folder.front();
    }
    // Set before the roster is looked for, so this is the place where a roster line stands or
    // would be inserted.
    rec.keys_line = pos;
    // The roster line, once the game has read its roster: the line before
    // the keys line.
    const size_t eol = text.find('\n', pos);
    // In an older version a roster line is not expected, and the keys check below refuses it.
    if (rec.version >= 4 && eol != std::string_view::npos &&
        text.substr(pos, ROSTER_NAME.size() + 1) == std::string(ROSTER_NAME) + " ") {
        std::vector<std::string> roster;
        if (!header_line(ROSTER_NAME, value) || !unquote_arguments(value, roster, error, ROSTER_NAME)) return false;
        // An empty roster is still one argument, a pair of quotes; has_roster tells it from a
        // recording without the line.
        if (roster.size() != 1) {
            error = "has other than one roster in its roster line";
            return false;
        }
        rec.has_roster = true;
        rec.roster = std::move(roster.front());
    }
    if (!header_line("keys", value)) return false;
    if (!value.empty()) {
        error = "has more than \"keys\" on its keys line";
        return false;
    }
    rec.keys_start = pos;
    return parse_keys(text, rec, error);
}

}  // namespace app
