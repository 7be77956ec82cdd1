// The roster file as load_roster holds it open: read a character at a time
// in text mode, carriage returns dropped and Ctrl-Z taken as the end.
#pragma once

#include <cstdio>
#include <memory>

// The most bytes read from a roster file. A roster is a few lines; a file
// without an end (a device such as /dev/zero, named as the roster) must not
// keep the game reading for ever, so what lies past this reads as the end.
constexpr long ROSTER_MAX_BYTES = 1L << 20;

class RosterFile {
public:
    // Takes over an open file (nullptr for none); closes it when done.
    explicit RosterFile(FILE* file) : file_(file, &std::fclose) {}
    bool is_open() const { return file_ != nullptr; }
    // The next character (0..255), or EOF from the end of the file on.
    int next() {
        if (ended_ || !file_) return EOF;
        int c;
        do {
            c = read_ < ROSTER_MAX_BYTES ? getc_unlocked(file_.get()) : EOF;
            ++read_;
        } while (c == '\r');
        if (c == EOF || c == 26) {
            ended_ = true;
            return EOF;
        }
        if (c == '\n') ++line_;
        return c;
    }
    // The line the next character is on (from 1); a newline read counts.
    int line() const { return line_; }

private:
    std::unique_ptr<FILE, decltype(&std::fclose)> file_;
    bool ended_ = false;
    long read_ = 0;  // bytes taken from the file
    int line_ = 1;
};
