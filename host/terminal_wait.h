// The wait of the terminal's hosts: on standard input, the pipe the signal
// handlers write to, and the time a sleep ends or a held-back Esc becomes
// the Esc key.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>

#include "host/terminal_keys.h"

namespace host {

// The modes of the game on a terminal's input: every key at once and
// unechoed, Enter as 13, Ctrl+S/Q/V/O/\ as keys; Ctrl+C and Ctrl+Z stay
// signals. A read never blocks (the waits poll).
void game_input_modes(termios& modes);

// Ctrl+Z: the process stopped until the shell continues it, then the
// terminal marked as the game's again (g_active).
void stop_until_continued();

// Why standard input gives no more keys: the terminal hung up, the input
// (a pipe, a file, /dev/null) ended, or it cannot be read at all (open only
// for writing, a folder), with errno's value.
struct input_end {
    enum { none, hung_up, ended, unreadable } how = none;
    int error = 0;
    bool gone() const { return how != none; }
};

// Standard input as it is found: none (to be read), or unreadable when it
// is open for writing only or is a folder.
input_end input_at_start();

// The game waits for a key, every key read has been given to it, and end
// says none can come: the status to end the run with, and the line to say
// on standard error once the terminal is given back. A terminal that hung
// up ends it as SIGHUP does, with nothing to say; an input that ended or
// cannot be read is a key script used up, as headless (status 3).
int end_of_keys(const input_end& end, std::string& line);

// Reads the bytes waiting on standard input into keys through decoder; a
// held-back Esc is noted at now_ns, and once it has waited long enough (or
// the input is gone) becomes the Esc key. Sets end once nothing more can
// come: on a terminal, a hang-up; elsewhere, the end of the input or an
// error.
void read_input(key_decoder& decoder, std::deque<uint16_t>& keys, int64_t now_ns, int64_t& escape_since_ns,
                input_end& end);

// How long an Esc waits for the rest of a sequence before it counts as
// the Esc key: short enough not to be felt, long enough for a terminal's
// sequence to arrive in one piece.
constexpr int64_t ESCAPE_WAIT_NS = 25000000;  // 25 ms

// One wait of a sleep until the tick `until` (FOREVER: none), at now_ns on
// the host's clock; with escape_pending, until the held-back Esc since
// escape_since_ns is due too. Returns false, without waiting, once `until`
// has come; else waits for input on input_fd (none when below 0), for
// wake_fd, for a signal, or for the time, and returns true.
bool wait_once(uint32_t until, int64_t now_ns, bool escape_pending, int64_t escape_since_ns, int input_fd, int wake_fd);

}  // namespace host
