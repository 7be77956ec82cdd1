// Reading the game's end-of-run report (JSON) and the rules its fields keep
// whatever the roster and the keys were: used by the soak test and by the
// whole-game fuzz target.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace report_check {

// A JSON value: null, a number, a text, an array or an object.
struct value {
    // A boolean has no member of its own: it is kept in num as 1 or 0.
    enum kind_t { null, boolean, number, text, array, object } kind = null;
    double num = 0;
    std::string str;  // a text's bytes (\u00XX read as the byte XX)
    std::vector<value> items;
    std::map<std::string, value> fields;

    // Gives nullptr for an absent key, and also on a value that is not an object, as its fields
    // are empty. The pointer leads into this value and lasts no longer than it does.
    const value* get(const std::string& key) const {
        auto it = fields.find(key);
        return it == fields.end() ? nullptr : &it->second;
    }
};

// A recursive-descent parser over one position, pos_, which moves forward and never back. After a
// failure it stays where parsing stopped, and that is the byte read reports. It is not reset, so a
// reader serves for one read.
class reader {
public:
    explicit reader(const std::string& text) : s_(text) {}

    // The one value of the text, or false with the place where it broke.
    bool read(value& out, std::string& error) {
        // White space may follow the value, but nothing else: "{} x" parses the object, skips the
        // blank and fails at byte 3.
        bool ok = parse(out) && (blanks(), pos_ == s_.size());
        if (!ok) error = "malformed JSON at byte " + std::to_string(pos_);
        return ok;
    }

private:
    void blanks() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r'))
            ++pos_;
    }
    // Skips white space even when c does not follow, so a caller can try one character and then
    // another from the same place.
    bool take(char c) {
        blanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Looks only at the word itself. In "nullx" the x is left over, and the caller's next check
    // refuses it.
    bool word(const char* w) {
        size_t n = std::char_traits<char>::length(w);
        if (s_.compare(pos_, n, w) != 0) return false;
        pos_ += n;
        return true;
    }
    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (pos_ < s_.size()) {
            // Unsigned, so that bytes from 128 up are copied as they are; as negative chars they
            // would fall under the test for control characters below.
            unsigned char c = static_cast<unsigned char>(s_[pos_++]);
            if (c == '"') return true;
            if (c < 32) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"':
                case '\\':
                case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) return false;
                    int v = 0;
                    for (int i = 0; i < 4; ++i) {
                        int h = hex(s_[pos_++]);
                        if (h < 0) return false;
                        v = v * 16 + h;
                    }
                    if (v > 0xFF) return false;  // the report escapes single bytes only
                    out += static_cast<char>(v);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    // The first byte that is not blank decides the kind. In the one-line cases the comma operator
    // sets the kind first and then returns whether the rest could be read. v must come in fresh,
    // since texts and items are appended to it.
    bool parse(value& v) {
        blanks();
        if (pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == 'n') return v.kind = value::null, word("null");
        if (c == 't') return v.kind = value::boolean, v.num = 1, word("true");
        if (c == 'f') return v.kind = value::boolean, v.num = 0, word("false");
        if (c == '"') return v.kind = value::text, string(v.str);
        if (c == '[') {
            ++pos_;
            v.kind = value::array;
            if (take(']')) return true;
            // A comma must be followed by another item: in "[1,]" the second round meets the
            // bracket, finds no digits and fails.
            do {
                v.items.emplace_back();
                if (!parse(v.items.back())) return false;
            } while (take(','));
            return take(']');
        }
        if (c == '{') {
            ++pos_;
            v.kind = value::object;
            if (take('}')) return true;
            do {
                std::string key;
                blanks();
                if (!string(key) || !take(':')) return false;
                // Has to come before the lookup in the next line, which creates the field.
                if (v.fields.count(key) != 0) return false;  // a key twice
                if (!parse(v.fields[key])) return false;
            } while (take(','));
            return take('}');
        }
        // Whole numbers only: of "1.5" this takes the 1, and the point then fails in the caller. A
        // byte that starts no other kind also ends up here and is refused for want of digits.
        size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == start || (pos_ == start + 1 && s_[start] == '-')) return false;
        v.kind = value::number;
        v.num = std::stod(s_.substr(start, pos_ - start));
        return true;
    }

    // A reference and not a copy, so the text must outlive the reader.
    const std::string& s_;
    size_t pos_ = 0;
};

// Every rule of the report that a run breaks, one line each; empty when the
// report keeps them all. status is the exit status the run gave.
inline std::vector<std::string> broken_rules(const std::string& json, int status) {
    // Broken rules are collected and the checks go on; only a text that cannot be parsed, or that
    // is not an object, ends them early.
    std::vector<std::string> broken;
    auto rule = [&broken](bool holds, const std::string& what) {
        if (!holds) broken.push_back(what);
    };
    value r;
    std::string error;
    if (!reader(json).read(r, error)) return {error};
    if (r.kind != value::object) return {"the report is not an object"};

    // A field that is missing, of another kind or out of range adds one line and counts as 0, so
    // the later checks can still run. One fault can therefore give two lines: without days_total,
    // day is held to 1..1.
    auto integer = [&](const value* v, const std::string& what, double lo, double hi) {
        bool ok =
            v != nullptr && v->kind == value::number && v->num >= lo && v->num <= hi && v->num == std::floor(v->num);
        rule(ok, what + " is a whole number in " + std::to_string(static_cast<int64_t>(lo)) + ".." +
                     std::to_string(static_cast<int64_t>(hi)));
        return ok ? static_cast<int64_t>(v->num) : int64_t{0};
    };
    // The upper bound is 2^32 - 1, which a double holds exactly.
    integer(r.get("seed"), "seed", 0, 4294967295.0);
    const int64_t exit_status = integer(r.get("exit_status"), "exit_status", 0, 255);
    rule(exit_status == status, "exit_status is the run's status " + std::to_string(status));
    rule(status == 0 || status == 1 || status == host::NO_MORE_KEYS, "the status is 0, 1 or 3");
    const int64_t days_total = integer(r.get("days_total"), "days_total", 1, 60);
    // One past the last day is allowed, for voting day: with days_total 30, day may be 31.
    const int64_t day = integer(r.get("day"), "day", 1, days_total + 1);
    integer(r.get("weather"), "weather", 0, 3);

    const value* cands = r.get("candidates");
    // Stays 0 when there is no candidates array; survey and vote are then expected to be null or
    // empty.
    int count = 0;
    if (cands == nullptr || cands->kind != value::array) {
        rule(false, "candidates is an array");
    } else {
        count = static_cast<int>(cands->items.size());
        rule(count <= 8, "at most 8 candidates");
        for (int i = 0; i < count; ++i) {
            const value& c = cands->items[i];
            const std::string who = "candidate " + std::to_string(i) + " ";
            if (c.kind != value::object) {
                rule(false, who + "is an object");
                continue;
            }
            const value* name = c.get("name");
            rule(name != nullptr && name->kind == value::text && name->str.size() <= 19 &&
                     name->str.find('\0') == std::string::npos,
                 who + "has a name of at most 19 characters");
            // The range of a signed 16-bit integer.
            for (const char* f : {"money", "intellect", "stamina", "income", "attraction", "youth", "speech_support",
                                  "performance_support", "poster_support", "bribe_support"})
                integer(c.get(f), who + f, -32768, 32767);
            for (const char* f : {"cars", "campaigners", "posters"}) integer(c.get(f), who + f, 0, 999);
            integer(c.get("conscience"), who + "conscience", 1, 10);
            integer(c.get("is_human"), who + "is_human", 0, 1);
            integer(c.get("confined_days"), who + "confined_days", 0, 7);
            // The name, the ten fields of the first loop, the three of the second and the three
            // single ones make 17. Since the fields named above must all be there, a count of 17
            // rules out extra ones; a field added to the report needs a check here and a new
            // count.
            rule(c.fields.size() == 17, who + "has the 17 fields of a candidate");
        }
    }
    // Tells whether the list was given at all: null is allowed and returns false without a broken
    // rule, while a missing key breaks one. True does not mean that the contents passed.
    auto per_candidate = [&](const char* key) {
        const value* v = r.get(key);
        if (v == nullptr) {
            rule(false, std::string(key) + " is there");
            return false;
        }
        if (v->kind == value::null) return false;
        rule(v->kind == value::array && static_cast<int>(v->items.size()) == count,
             std::string(key) + " has one value per candidate");
        for (const value& x : v->items) rule(x.kind == value::number, std::string(key) + " holds numbers");
        return true;
    };
    per_candidate("survey");
    const bool voted = per_candidate("vote");
    const value* winner = r.get("winner");
    rule(winner != nullptr, "winner is there");
    if (winner != nullptr && winner->kind != value::null) {
        // The winner is an index into candidates. With no candidates the range is 0..-1, which no
        // number meets, so any winner breaks the rule.
        integer(winner, "winner", 0, count - 1);
        rule(voted, "a winner only after the vote");
    }
    // A run that ends by itself after the roster was read has voted.
    if (status == 0 && count > 0) {
        rule(voted && winner != nullptr && winner->kind == value::number, "an ended campaign has its vote and winner");
        rule(day == days_total + 1, "an ended campaign stands on voting day");
    }
    return broken;
}

}  // namespace report_check
