// The roster file: one candidate a line, name, intellect, attraction,
// income, youth and conscience separated by commas; ";" starts a comment
// that runs to the end of its line.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/report.h"
#include "campaign/roster_file.h"
#include "toolkit/files.h"
#include "toolkit/screen.h"
#include "toolkit/timer.h"

// Reads one field into buffer (FIELD_CHARS + 1 bytes). Returns 1 when it
// ended with a comma, 0 with a newline, -1 with the end of the file. A field
// keeps its first FIELD_CHARS characters; the rest is read and dropped.
int read_field(RosterFile& file, char* buffer) {
    // The field starts empty.
    int count = 0;
    for (;;) {
        // The next byte of the file.
        int c = file.next();
        // A comment, up to and including its newline.
        while (c == ';') {
            do {
                c = file.next();
            } while (c != '\n' && c != EOF);
            if (c != EOF) c = file.next();
        }
        // The three ends of a field.
        if (c == ',' || c == '\n' || c == EOF) {
            buffer[count] = '\0';
            return c == ',' ? 1 : c == '\n' ? 0 : -1;
        }
        // Any other byte belongs to the field, as far as it has room.
        if (count < FIELD_CHARS) buffer[count++] = static_cast<char>(c);
    }
}

// A decimal integer read the ordinary way: leading white space, an optional
// sign, the digits up to the first other character; no digits read as 0. A
// number beyond 16 bits is read as the nearest bound.
int16_t roster_number(const char* field) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(field);
    while (std::isspace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 32768) n = 32768;
    }
    return sat16(negative ? -n : n);
}

namespace {

// The end of load_roster on a broken record: what was wrong, on the line
// it was found on, kept for the run to say.
int read_error(const char* fault, int line) {
    results.roster_fault = fault;
    results.roster_line = static_cast<int16_t>(line);
    scr_printf("File Read Error\n");
    return 0;
}

// The line a field ended on: the one before, when a newline ended it.
int end_line(const RosterFile& file, int end) { return end == 0 ? file.line() - 1 : file.line(); }

// The field that a record lacks after field `read` (0: the name, 1 to 4:
// the traits) ended its line.
constexpr const char* MISSING[5] = {"no intellect after the name", "no attraction after the intellect",
                                    "no income after the attraction", "no youth after the income",
                                    "no conscience after the youth"};

}  // namespace

const char* const ROSTER_NOT_FOUND = "the roster can't be found";

int load_roster() {
    // Without the file the game cannot start. A bare name may be found in
    // the game's data folders, or held by the run; the message names the
    // file as it was given.
    RosterFile file(file_open_read(campaign.roster_path));
    if (!file.is_open()) {
        scr_printf("\nError: %s can't be found.", campaign.roster_path);
        results.roster_fault = ROSTER_NOT_FOUND;
        results.roster_line = 0;
        return 0;
    }
    char field[FIELD_CHARS + 1];
    int filled = 0;
    for (;;) {
        // A slot starts with 100 money, 100 stamina and nothing else.
        Candidate& c = campaign.candidates[filled];
        c.money = 100;
        c.cars = 0;
        c.campaigners = 0;
        c.posters = 0;
        c.stamina = 100;
        // The name.
        int end = read_field(file, field);
        if (end == 0) return read_error(MISSING[0], end_line(file, end));
        if (end == -1) {
            if (filled == 0) {
                results.roster_fault = "no candidate in it";
                results.roster_line = 0;
            }
            return filled;
        }
        // A name keeps its first NAME_CHARS characters.
        size_t length = std::strlen(field);
        if (length > NAME_CHARS) length = NAME_CHARS;
        std::memcpy(c.name, field, length);
        c.name[length] = '\0';
        // The traits that end with a comma.
        int16_t* traits[4] = {&c.intellect, &c.attraction, &c.income, &c.youth};
        for (int i = 0; i < 4; ++i) {
            const int trait_end = read_field(file, field);
            if (trait_end != 1) return read_error(MISSING[i + 1], end_line(file, trait_end));
            *traits[i] = roster_number(field);
        }
        // The conscience ends the record; it is held to 1..10.
        end = read_field(file, field);
        if (end == 1) return read_error("more than five fields after the name", file.line());
        c.conscience = roster_number(field);
        if (c.conscience < 1) c.conscience = 1;
        if (c.conscience > 10) c.conscience = 10;
        // The candidate announced.
        scr_printf("%s...OK\n", c.name);
        wait_ticks(5);
        // The next slot; the ninth record is never read.
        ++filled;
        if (filled == MAX_CANDIDATES) return filled;
        if (end == -1) return filled;
    }
}
