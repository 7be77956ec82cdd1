// The recording's text: a header of lines, then the keys in the key-script
// notation, then perhaps a mark of how the game ended.
#include "app/recording.h"

#include <cstdio>
#include <cstdlib>

#include "app/key_script.h"

namespace app {

namespace {

constexpr std::string_view VERSION_LINE = "kavotia recording 2";
constexpr std::string_view QUIT_MARK = "<quit>";
constexpr std::string_view FINISHED_MARK = "<end>";

// The line that begins at pos, without its line break; pos moves past it.
// False when the text ends before the line does.
bool take_line(std::string_view text, size_t& pos, std::string_view& line) {
    const size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return false;
    line = text.substr(pos, eol - pos);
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

// The keys from keys_start to the end: a mark of the end, if there is one,
// and a key cut off by the end of the file are taken off first.
bool parse_keys(std::string_view text, recording& rec, std::string& why) {
    std::string_view keys = text.substr(rec.keys_start);
    size_t used = keys.find_last_not_of("\r\n");
    used = used == std::string_view::npos ? 0 : used + 1;
    std::string_view body = keys.substr(0, used);
    for (auto [mark, end] : {std::pair{QUIT_MARK, recording_end::quit},
                             std::pair{FINISHED_MARK, recording_end::finished}}) {
        if (body.size() >= mark.size() && body.substr(body.size() - mark.size()) == mark) {
            rec.end = end;
            keys = body.substr(0, body.size() - mark.size());
            break;
        }
    }
    // A "<" opens a named key; one that the file ends before closing was
    // being written when the game stopped.
    const size_t open = keys.rfind('<');
    if (rec.end == recording_end::open && open != std::string_view::npos &&
        keys.find_first_of(">\n", open) == std::string_view::npos)
        keys = keys.substr(0, open);
    std::vector<size_t> ends;
    if (!parse_key_script(keys, true, rec.keys, why, &ends)) return false;
    for (size_t end : ends) rec.key_ends.push_back(rec.keys_start + end);
    return true;
}

}  // namespace

bool parse_seed(std::string_view text, uint32_t& seed) {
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

std::string quote_argument(std::string_view arg) {
    std::string out = "\"";
    for (char ch : arg) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

bool unquote_arguments(std::string_view line, std::vector<std::string>& args, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        if (line[i] != '"') {
            why = "has an argument that does not begin with \" at character " + std::to_string(i + 1) +
                  " of its args line";
            return false;
        }
        std::string arg;
        for (++i;; ++i) {
            if (i >= line.size()) {
                why = "has an argument without its closing \" in its args line";
                return false;
            }
            const char c = line[i];
            if (c == '"') break;
            if (c != '\\') {
                arg += c;
                continue;
            }
            if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                arg += line[++i];
            } else if (i + 3 < line.size() && line[i + 1] == 'x' && hex_digit(line[i + 2]) >= 0 &&
                       hex_digit(line[i + 3]) >= 0) {
                arg += static_cast<char>(hex_digit(line[i + 2]) * 16 + hex_digit(line[i + 3]));
                i += 3;
            } else {
                why = "has an unknown escape at character " + std::to_string(i + 1) + " of its args line";
                return false;
            }
        }
        args.push_back(arg);
        ++i;
    }
    return true;
}

std::string recording_header(uint32_t seed, const std::vector<std::string>& args) {
    std::string out(VERSION_LINE);
    out += "\nseed ";
    out += std::to_string(seed);
    out += "\nargs";
    for (const std::string& arg : args) {
        out += ' ';
        out += quote_argument(arg);
    }
    out += "\nkeys\n";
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

bool parse_recording(std::string_view text, recording& rec, std::string& why) {
    rec = recording{};
    size_t pos = 0;
    std::string_view line;
    const bool whole_first_line = take_line(text, pos, line);
    if (!whole_first_line) line = text.substr(0, text.find_last_not_of("\r") + 1);
    if (line.rfind("seed=", 0) == 0) {
        // The first kind: "seed=N", then the keys.
        rec.version = 1;
        if (!parse_seed(line.substr(5), rec.seed)) {
            why = "does not begin with a line seed=N";
            return false;
        }
        rec.keys_start = whole_first_line ? pos : text.size();
        return parse_keys(text, rec, why);
    }
    if (line.rfind("kavotia recording ", 0) == 0 && line != VERSION_LINE) {
        why = "is a recording of another kavotia (" + std::string(line) + ")";
        return false;
    }
    if (line != VERSION_LINE) {
        why = "is no recording: it begins with neither \"kavotia recording 2\" nor seed=N";
        return false;
    }
    auto header_line = [&](std::string_view name, std::string_view& value) {
        if (!take_line(text, pos, line)) {
            why = "is cut off before its keys";
            return false;
        }
        if (line == name) {
            value = {};
            return true;
        }
        if (line.rfind(std::string(name) + " ", 0) != 0) {
            why = "has \"" + std::string(line.substr(0, 40)) + "\" where its " + std::string(name) +
                  " line should be";
            return false;
        }
        value = line.substr(name.size() + 1);
        return true;
    };
    std::string_view value;
    if (!header_line("seed", value)) return false;
    if (!parse_seed(value, rec.seed)) {
        why = "has no seed from 0 to 4294967295 in its seed line";
        return false;
    }
    if (!header_line("args", value) || !unquote_arguments(value, rec.args, why)) return false;
    if (!header_line("keys", value)) return false;
    if (!value.empty()) {
        why = "has more than \"keys\" on its keys line";
        return false;
    }
    rec.keys_start = pos;
    return parse_keys(text, rec, why);
}

}  // namespace app
