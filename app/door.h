// The one door into a game for whoever plays one (the command line and the
// page, the odds tool, a server, the tests): a request (the seed, the game's
// options as values, its data files, the keys, the host) and what was seen
// where the game stopped: at its end, or at a key it waits for. A whole
// run takes a request to what was seen; a session is opened on a request
// and then given one key at a time, each answered with what was seen at
// the next key the game waits for.
//
// The game's state is the thread's own (toolkit/state.h): a whole run
// plays in the caller's thread, and each session's game in a thread of its
// own, so that a process keeps as many sessions open as it likes, each
// waiting at its key read. One game runs at a time: play hands the key to
// the session's thread and waits until the game waits again (a hand-over
// per key, no two games ever running at once), so a key costs the same at
// the 20 000th as at the 100th. A session's memory: its thread's stack,
// SESSION_STACK_BYTES reserved, which holds the thread's own copy of the
// game's state too (22 KB: the display, the campaign, the results, the
// toolkit's); of it 30 KB are in memory at a person's turn, 75 KB when the
// game read its pictures from their file itself (bench/session_bench.cpp
// measures it), and its keys, two bytes each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

struct ToolkitHooks;

namespace app {

// A data file of the game: its bytes held in memory, read by the game
// under its name without the disk; or, without bytes, the file the name
// finds (a bare name in the current folder or the request's folders).
struct door_file {
    std::string name;
    std::shared_ptr<const std::string> bytes;  // nullptr: from the disk
};

// What a game is started with. A session keeps all of it but the keys
// for as long as it is open; keys are its first keys.
struct door_request {
    // The seed the game starts from; none: the clock's, as a game started
    // on the PC takes it.
    std::optional<uint32_t> seed;
    // The game's own options, as -d, -w and -s give them: the campaign's
    // days (1..60, else 30), the wait after a message (0..3, else 2), and
    // whether the computer's actions are shown.
    int days = 30;
    int wait = 1;
    bool show_actions = false;
    // The roster, as -l names it (the start screen shows that name; a
    // message about the roster names it too), and the pictures
    // (kavotia.cg2 to the game, whatever name is given here: the bytes,
    // or the file of that name).
    door_file roster{"kavotia.dat", nullptr};
    door_file pictures{"kavotia.cg2", nullptr};
    // The name the game reads the roster's bytes by, where it is not the
    // roster's own: a recorded game whose roster was typed on the start
    // screen ("" for the roster's own name).
    std::string roster_read_as;
    // Where a bare name is looked for after the current folder, and where
    // relative names start ("" for the current folder).
    std::vector<std::string> data_folders;
    std::string base_folder;
    // The keys the game reads, as key values (pc/keys.h), in order.
    std::vector<uint16_t> keys;
    // The host the game is shown on, the caller's, for as long as the run
    // plays; nullptr for none: nothing shown, no wait takes time, and a key
    // the game waits for past the last one given ends the run as waiting.
    host::Host* host = nullptr;
    // Whether what was seen holds the text screen and its checksum (read
    // from the image's pixels, a tenth of a short campaign's time); without
    // them both are empty.
    bool read_screen = true;
};

// Whose key the game reads next: the start screen's settings, the set-up
// screen, a person's turn (of the current candidate), "PRESS ANY KEY",
// the quit question at the current candidate's turn.
enum class door_reader : int16_t { start, creator, candidate, anyone, quit };

// What each candidate did over the campaign, as the game counts it: each
// action taken, rivals' scandals disclosed, confinements for a bribe that
// came to light. Never shown in the game.
enum door_deed : int { SPEECHES, PERFORMANCES, EMPLOYS, CARS, POSTERS, RESTS, BRIBES, SCANDALS, CONFINEMENTS, DEEDS };

// The most candidates a roster holds.
constexpr int DOOR_MOST_CANDIDATES = 8;

struct door_candidate {
    std::string name;
    bool person = false;  // played by a person at the keyboard, not the computer
    int32_t survey = 0;   // its survey value, once taken
    int32_t vote = 0;     // its tallied vote, once counted
    int16_t did[DEEDS] = {};
};

// How the run ended: the game came to its end; the game ended it itself
// (the person quit, the roster could not be used); the host ended it (no
// more keys, the window closed, a signal); the run failed where the game
// did not end (the roster's file could not be opened, memory ran out):
// never the game's end, the same keys played again may go on.
enum class door_end { game_over, game_exit, host, failed };

// The exit status of a session's run that failed (door_end::failed) on its
// own, not through the game: out of memory, an exception of the host's.
constexpr int EXIT_RUN_FAILED = 5;

// What was seen when the game stopped.
struct door_seen {
    // The game waits for a key past the last one given (and the run's
    // status is then host::NO_MORE_KEYS, as the command line's would be).
    bool waiting = false;
    // The exit status: 0 at the game's end, 1 when the person quit or the
    // roster could not be used, 2 when the options were refused, the
    // host's when it ended the run.
    int status = 0;
    door_end end = door_end::game_over;
    door_reader reads = door_reader::start;  // whose key the game reads (or read last)
    int16_t current = 0;                     // the candidate whose turn it is (roster order)
    int16_t day = 0;
    std::vector<door_candidate> candidates;  // of the roster, in its order
    // The CRC-32 of the text screen as the screen log reads it (the same as
    // run_screen_checksum), and that text, a line a row (0 and "" unless
    // the request reads the screen).
    uint32_t screen_crc = 0;
    std::string screen;
    bool survey_taken = false;
    bool vote_taken = false;
    int16_t winner = -1;     // roster order; -1 until the vote names one
    size_t keys_taken = 0;   // of the keys given, the ones the game read
    // On the door's own host (a request without one): its clock when the
    // game stopped, the ticks every wait of the game took (pc/clock.h).
    uint32_t ticks = 0;
    // Why the roster could not be used, as the program says it after
    // "kavotia: ": its name as the game has it, the line, what was wrong
    // ("broken.dat:3: no income after the attraction"); "" when it could.
    std::string roster_fault;
    // What failed when the run failed (door_end::failed), "" otherwise.
    std::string failure;
};

// The request played whole, from its first key to where the game stops.
door_seen door_run(const door_request& request);
// The same with the run's hooks under the game (the toolkit's, which the
// app alone fills: the command line's screen log, recording and frame log).
door_seen door_run(const door_request& request, const ToolkitHooks& hooks);

// A game played a key at a time. Opening plays the request's keys;
// play gives the game one more key and answers with what was seen at the
// next key it waits for, or at its end. A key given once the game has
// ended is not taken, and what was seen stays as it was. Everything of the
// request but its keys is the session's for as long as it is open (the
// roster's and the pictures' bytes, the caller's host, which its thread
// calls while play waits). The game waits in the session's thread at its
// key read between keys; closing the session (its destructor) ends that
// game where it waits and joins its thread. The web build has no threads:
// there a session plays its keys again from the start at each key, with
// the same answers.
class door_session {
public:
    explicit door_session(door_request request);
    ~door_session();
    door_session(const door_session&) = delete;
    door_session& operator=(const door_session&) = delete;
    const door_seen& seen() const;
    const door_seen& play(uint16_t key);
    // Every key the game has been given, the request's first.
    const std::vector<uint16_t>& keys() const;

    struct live;

private:
    std::unique_ptr<live> live_;
};

// The stack of a session's thread.
constexpr size_t SESSION_STACK_BYTES = 512 * 1024;

// How long one of the game's message pauses holds, in ticks (pc/clock.h),
// at the wait option given (-w).
uint16_t door_message_pause_ticks(int16_t wait);

// What the door says of a key before it is played, from what was seen at
// the key read alone (no trial run): the game is not waiting; the key
// would end the game (Y at the quit question, as kbd_getch reads it); the
// key would leave the set-up screen with another number of persons marked
// than the seats the caller has; else the game may take it. Whose key it
// is, the caller compares: reads, and at a person's turn or quit question
// the seat (the person's place among the candidates a person plays, in
// roster order). At the start screen the door judges no key: it is the
// caller's to pass.
enum class door_verdict { taken, not_waiting, ends_game, persons };
struct door_judgement {
    door_verdict verdict = door_verdict::taken;
    door_reader reads = door_reader::start;
    int16_t seat = -1;     // at a person's turn or its quit question
    int16_t persons = 0;   // candidates marked as played by a person
};
door_judgement door_judge(const door_seen& seen, uint16_t key, int seats);

// A request from the game's arguments as the command line takes them (the
// settings file's game options first, the game's own -l -d -w -s read by
// the game's own reader, --seed, --keys and --keys-file, the data folders
// of the environment), with the files as the game would open them.
// Returns GO_ON (app/run.h), or the exit status after a usage error, said
// on standard error.
struct door_found {
    std::string roster;    // the roster's file, as the game finds its name
    std::string pictures;  // the pictures' file
};
int door_request_from_args(const std::vector<std::string>& args, door_request& request, door_found& found);

// Whether the game of this thread shows a computer candidate's turn now
// (its message pauses are the computer's, not a person's to read).
bool door_at_computers_turn();

}  // namespace app
