/*
 * Runs the game as a separate program and turns what it leaves behind into values that tests can
 * check. play_game writes the roster, runs the binary, and hands the report to parse_report and
 * the screen log to screens; find_seed repeats it until a condition holds. Parsing goes through
 * json_reader, whose position only moves forward: a mismatch clears ok, which ends the loops and
 * becomes the report's valid flag. The key helpers build scripts for such runs.
 */
#include "screens_support.h"

#include <cctype>
#include <sstream>

namespace {

// A reader for the report's plain JSON: objects, arrays, numbers, strings
// and null, nothing more.
struct json_reader {
    // A reference, so the text must outlive the reader.
    const std::string& s;
    size_t i = 0;
    bool ok = true;

    void space() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // A miss consumes nothing but blanks and is no error, which suits optional characters such as
    // a comma; expect is for required ones.
    bool take(char c) {
        space();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) ok = false;
    }
    std::string text() {
        std::string out;
        expect('"');
        while (ok && i < s.size() && s[i] != '"') {
            if (s[i] == '\\' && i + 1 < s.size()) {
                ++i;
                if (s[i] == 'u' && i + 4 < s.size()) {
                    out += static_cast<char>(std::stoi(s.substr(i + 1, 4), nullptr, 16));
                    i += 5;
                    continue;
                }
            }
            out += s[i++];
        }
        expect('"');
        return out;
    }
    long number() {
        space();
        size_t used = 0;
        long v = 0;
        try {
            // used tells how many characters the number took, "12," giving 2; on failure it stays
            // 0 and the position does not move.
            v = std::stol(s.substr(i, 24), &used);
        } catch (...) {
            ok = false;
        }
        i += used;
        return v;
    }
    bool null() {
        space();
        if (s.compare(i, 4, "null") == 0) {
            i += 4;
            return true;
        }
        return false;
    }
    std::vector<long> numbers() {
        std::vector<long> out;
        // null and [] both give an empty list, so a caller cannot tell them apart.
        if (null()) return out;
        expect('[');
        if (take(']')) return out;
        do out.push_back(number());
        while (ok && take(','));
        expect(']');
        return out;
    }
    void candidate(report_view& r) {
        std::map<std::string, long> fields;
        std::string name;
        expect('{');
        do {
            std::string key = text();
            expect(':');
            if (key == "name")
                name = text();
            else
                fields[key] = number();
        } while (ok && take(','));
        expect('}');
        // Pushed together with the name, so one index serves both lists.
        r.candidates.push_back(fields);
        r.names.push_back(name);
    }
};

}  // namespace

report_view parse_report(const std::string& json) {
    report_view r;
    json_reader in{json};
    in.expect('{');
    do {
        std::string key = in.text();
        in.expect(':');
        if (key == "candidates") {
            in.expect('[');
            if (!in.take(']')) {
                do in.candidate(r);
                while (in.ok && in.take(','));
                in.expect(']');
            }
        } else if (key == "survey") {
            r.survey = in.numbers();
        } else if (key == "vote") {
            r.vote = in.numbers();
        } else if (key == "winner") {
            // A null winner leaves has_winner false and no entry in top.
            if (!in.null()) {
                r.has_winner = true;
                r.top[key] = in.number();
            }
        } else {
            r.top[key] = in.number();
        }
    } while (in.ok && in.take(','));
    in.expect('}');
    r.valid = in.ok;
    return r;
}

play_result play_game(const std::string& roster, int seed, const std::string& keys,
                      const std::vector<std::string>& more) {
    const std::string dir = data_dir();
    std::vector<std::string> args{"--seed=" + std::to_string(seed), "--keys=" + keys};
    if (!roster.empty()) {
        // The game runs in dir, so the bare file name is enough.
        write_file(dir + "/r.dat", roster);
        args.push_back("-lr.dat");
    }
    args.insert(args.end(), more.begin(), more.end());
    play_result p;
    p.game = run_game_binary(args, dir);
    p.report = parse_report(p.game.report);
    p.blocks = screens(p.game.screen_log);
    return p;
}

int find_seed(const std::string& roster, const std::string& keys,
              const std::vector<std::string>& more,
              const std::function<bool(const play_result&)>& wanted, int first, int last) {
    // Both ends are included and every seed tried is a whole game run, so keep the range short. -1
    // means that none fitted.
    for (int seed = first; seed <= last; ++seed) {
        if (wanted(play_game(roster, seed, keys, more))) return seed;
    }
    return -1;
}

int find_screen(const std::vector<std::string>& blocks, const std::string& text, int from) {
    for (int i = from < 0 ? 0 : from; i < static_cast<int>(blocks.size()); ++i) {
        if (blocks[i].find(text) != std::string::npos) return i;
    }
    return -1;
}

char screen_cell(const std::string& screen, int col, int row) {
    // A column past the end of the row reads as a blank.
    const std::string line = screen_row(screen, row);
    return col < static_cast<int>(line.size()) ? line[col] : ' ';
}

namespace keys {

// persons must be in ascending order, because the way goes only down: {0, 2} gives
// <Space><Down><Down><Space><Enter>.
std::string setup(const std::vector<int>& persons) {
    std::string out;
    int at = 0;
    for (int p : persons) {
        for (; at < p; ++at) out += "<Down>";
        out += "<Space>";
    }
    return out + "<Enter>";
}

std::string begin(const std::vector<int>& persons) { return START + setup(persons); }

std::string number(int n) { return std::to_string(n) + "<Enter>"; }

}  // namespace keys
