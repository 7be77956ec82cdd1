// Any bytes as the roster file: load_roster must end, keep every candidate
// within the record's rules, and read exactly what the file's plain rules
// give, as worked out here a second way (the whole file at once).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "fuzz_support.h"
#include "app/run.h"

namespace {

struct expected_roster {
    int count = 0;  // what load_roster returns
    std::vector<std::string> names;
    std::vector<std::array<int16_t, 5>> traits;  // intellect, attraction, income, youth, conscience
};

// The file as the reader sees it: carriage returns dropped, Ctrl-Z the end,
// and every comment with its newline taken out.
std::string plain_text(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size && data[i] != 26; ++i)
        if (data[i] != '\r') text += static_cast<char>(data[i]);
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ';') {
            plain += text[i];
            continue;
        }
        size_t newline = text.find('\n', i);
        if (newline == std::string::npos) break;
        i = newline;
    }
    return plain;
}

// A field kept to its first 49 characters, read as text up to any NUL.
std::string kept(const std::string& field, size_t chars) {
    std::string s = field.substr(0, std::min<size_t>(FIELD_CHARS, chars));
    return s.substr(0, s.find('\0'));
}

int16_t number_of(const std::string& field) {
    std::string s = kept(field, FIELD_CHARS);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\v' || s[i] == '\f')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t n = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) n = std::min<int64_t>(n * 10 + (s[i] - '0'), 100000);
    if (negative) n = -n;
    return static_cast<int16_t>(std::clamp<int64_t>(n, INT16_MIN, INT16_MAX));
}

expected_roster expect(const uint8_t* data, size_t size) {
    const std::string s = plain_text(data, size);
    size_t pos = 0;
    // The next field and what ended it: ',', '\n' or 0 for the end.
    auto field = [&](std::string& out) {
        size_t end = s.find_first_of(",\n", pos);
        if (end == std::string::npos) {
            out = s.substr(pos);
            pos = s.size();
            return '\0';
        }
        out = s.substr(pos, end - pos);
        pos = end + 1;
        return s[end];
    };
    expected_roster r;
    for (;;) {
        std::string f;
        char end = field(f);
        if (end == '\n') return expected_roster{};
        if (end == '\0') {
            r.count = static_cast<int>(r.names.size());
            return r;
        }
        r.names.push_back(kept(f, NAME_CHARS));
        std::array<int16_t, 5> t{};
        for (int k = 0; k < 4; ++k) {
            if (field(f) != ',') return expected_roster{};
            t[k] = number_of(f);
        }
        end = field(f);
        if (end == ',') return expected_roster{};
        t[4] = std::clamp<int16_t>(number_of(f), 1, 10);
        r.traits.push_back(t);
        if (r.names.size() == MAX_CANDIDATES || end == '\0') {
            r.count = static_cast<int>(r.names.size());
            return r;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_dir() + "/kavotia.dat";
    fuzz_write(path, data, size);

    static char arg0[] = "kavotia", arg1[] = "--display=none";
    char* argv[] = {arg0, arg1, nullptr};
    std::vector<std::string> game_args;
    FUZZ_CHECK(run_start(2, argv, game_args) == GO_ON);
    std::strcpy(campaign.roster_path, path.c_str());

    static int count;
    run_finish(run_game([] { count = load_roster(); }));

    const expected_roster want = expect(data, size);
    FUZZ_CHECK(count == want.count, "(the number of candidates read)");
    for (int i = 0; i < count; ++i) {
        const Candidate& c = campaign.candidates[i];
        FUZZ_CHECK(std::memchr(c.name, '\0', sizeof c.name) != nullptr, "(a name without its NUL)");
        FUZZ_CHECK(c.name == want.names[i], "(a name)");
        const int16_t traits[5] = {c.intellect, c.attraction, c.income, c.youth, c.conscience};
        for (int k = 0; k < 5; ++k) FUZZ_CHECK(traits[k] == want.traits[i][k], "(a trait)");
        FUZZ_CHECK(c.conscience >= 1 && c.conscience <= 10);
        FUZZ_CHECK(c.money == 100 && c.stamina == 100 && c.cars == 0 && c.campaigners == 0 && c.posters == 0);
        FUZZ_CHECK(c.speech_support == 0 && c.performance_support == 0 && c.poster_support == 0 &&
                   c.bribe_support == 0 && c.is_human == 0 && c.confined_days == 0);
    }
    return 0;
}
