// The terminal host: the 640x200 image drawn as 80x25 characters with
// ncursesw, keys read straight from the terminal and decoded here, the
// PC's tick clock, and the terminal given back on every way out.
#include "host/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <ctime>

#include "host/terminal_cells.h"
#include "host/terminal_keys.h"
#include "host/stop_signals.h"
#include "host/terminal_signals.h"
#include "host/terminal_wait.h"
#include "pc/clock.h"
#include "pc/font.h"
#include "pc/image.h"
#include "pc/text_grid.h"

namespace host {

namespace {

constexpr int COLUMNS = TEXT_COLUMNS;
constexpr int ROWS = TEXT_ROWS;

// A terminfo string without its padding ("$<5>"), or "" when absent.
std::string terminfo_string(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
    std::string out;
    for (const char* p = s; *p != 0; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

void write_all(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(STDOUT_FILENO, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

class terminal_host final : public Host {
public:
    terminal_host(bool unicode, int wake_read) : glyphs_(unicode), wake_read_(wake_read) {}
    ~terminal_host() override;

    bool start(std::string& error);
    void present(const uint8_t* image, const cursor_state& cursor) override;
    void take_keys(std::deque<uint16_t>& queue) override;
    uint32_t now() override { return tick_clock_now(clock_); }
    void sleep(uint32_t until, bool wake_on_key) override;
    void beep() override {
        if (g_active) ::beep();
    }
    void keep_last_screen(const uint8_t* image) override;
    void show_hold_sign(bool shown) override;
    void wake() override {
        woken_ = true;
        wake_the_wait();
    }
    void show_notice(const char* text) override;
    void show_note(const char* text) override;

private:
    std::string notice_;  // the line of a game online, under the picture
    std::atomic<bool> woken_{false};
    void draw_hold_sign();
    void show_last_row_in_title();
    void write_title(const std::string& text);
    std::string row_text(int row) const;  // as shown, without its blanks at the end
    // The rows of the picture the terminal has room for: all 25, or the 24
    // above the last, which then goes to the title.
    int rows_shown() const { return std::min(LINES, ROWS); }
    void redraw_sign();  // the line under the picture drawn again, and the cursor
    void draw_note();
    int64_t elapsed_ns() const { return tick_clock_ns(clock_); }
    void attend_screen();
    void attend_stop();
    void pump();
    void suspend();
    void fit_to_size();
    void draw();

    glyph_table glyphs_;
    int wake_read_;
    SCREEN* screen_ = nullptr;
    TickClock clock_ = tick_clock_start();
    std::string cursor_shape_;  // the blinking block, where the terminal can set it

    std::array<uint8_t, IMAGE_BYTES> image_{};
    bool have_image_ = false;
    std::array<cell_look, COLUMNS * ROWS> looks_{};  // what the image shows
    std::array<cell_look, COLUMNS * ROWS> shown_{};  // what is on the terminal
    bool shown_valid_ = false;
    cursor_state cursor_{};
    int cursor_drawn_ = -1;  // the cursor's visibility as last set, -1 unknown
    int drawn_col_ = -1, drawn_row_ = -1;
    bool too_small_ = false;
    bool holding_ = false;        // a message pause is held until a key
    bool sign_in_title_ = false;  // the sign went to the terminal's title
    std::string title_;           // what the title was last set to by the game
    bool row_in_title_ = false;   // the picture's last row went to the title
    int left_ = 0, top_ = 0;      // where the 80x25 screen stands, centred
    std::string last_screen_;     // put on the ordinary screen once given back
    std::string note_;            // the run's note, where the hold sign goes

    key_decoder decoder_;
    int64_t escape_since_ns_ = 0;
    std::deque<uint16_t> keys_;
    input_end input_ = input_at_start();  // on a terminal, its hang-up, or open for writing only
    std::string said_at_end_;             // on standard error once the terminal is given back
};

bool terminal_host::start(std::string& error) {
    // The terminal's description first: curses cannot give back what it
    // took when it fails to start on an unknown terminal.
    const char* term = std::getenv("TERM");
    const std::string name = term ? term : "";
    int found = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
        error = "the terminal type \"" + name + "\" is not known";
        return false;
    }
    const bool addressable = !terminfo_string("cup").empty();
    del_curterm(cur_term);
    if (!addressable) {
        error = "the terminal \"" + name + "\" cannot place its cursor";
        return false;
    }
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
        error = "the terminal \"" + name + "\" cannot be used";
        return false;
    }
    set_term(screen_);
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keys are decoded here, from the bytes
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    typeahead(-1);  // keys waiting must not hold back the picture

    // The modes of the game: every key at once and unechoed, Enter as
    // 13, Ctrl+S/Q/V/O/\ as keys; Ctrl+C and Ctrl+Z stay signals. A read
    // never blocks (the waits poll).
    termios modes;
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        game_input_modes(modes);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();

    std::string restore =
        terminfo_string("sgr0") + terminfo_string("cnorm") + terminfo_string("Se") + terminfo_string("rmcup");
    set_restore_sequence(restore);
    if (char* ss = tigetstr("Ss"); ss != nullptr && ss != reinterpret_cast<char*>(-1))
        if (char* s = tiparm(ss, 1)) cursor_shape_ = s;
    g_active = 1;

    if (!cursor_shape_.empty()) putp(cursor_shape_.c_str());
    curs_set(0);
    cursor_drawn_ = 0;
    fit_to_size();
    return true;
}

terminal_host::~terminal_host() {
    if (screen_ != nullptr) {
        if (g_active) {
            g_active = 0;
            curs_set(1);
            endwin();
            write_all(terminfo_string("Se"));
            write_all(last_screen_);
        }
        delscreen(screen_);
    }
    uninstall_signal_handlers();
    if (wake_read_ >= 0) close(wake_read_);
    std::fputs(said_at_end_.c_str(), stderr);
}

// Resizing, suspending and resuming: the screen drawn anew.
void terminal_host::attend_screen() {
    char drain[64];
    while (read(wake_read_, drain, sizeof drain) > 0) {}
    if (g_suspend) {
        g_suspend = 0;
        suspend();
    }
    if (g_continued) {  // stopped and continued by someone else
        g_continued = 0;
        reset_prog_mode();
        fit_to_size();
    }
    if (g_resized) {
        g_resized = 0;
        fit_to_size();
    }
}

// Ctrl+C, SIGTERM, SIGHUP, or the terminal gone: the run ends here.
void terminal_host::attend_stop() {
    attend_screen();
    if (g_stop_signal != 0) throw run_end{128 + g_stop_signal};
    if (input_.how == input_end::hung_up) throw run_end{128 + SIGHUP};
}

void terminal_host::suspend() {
    curs_set(1);
    endwin();
    write_all(terminfo_string("Se"));
    g_active = 0;
    stop_until_continued();
    reset_prog_mode();
    if (!cursor_shape_.empty()) putp(cursor_shape_.c_str());
    cursor_drawn_ = -1;
    fit_to_size();
}

// Takes the terminal's size as it is now and draws everything again.
void terminal_host::fit_to_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resizeterm(ws.ws_row, ws.ws_col);
    too_small_ = LINES < ROWS - 1 || COLS < COLUMNS;
    left_ = too_small_ ? 0 : (COLS - COLUMNS) / 2;
    top_ = too_small_ ? 0 : (LINES - ROWS) / 2;
    clearok(curscr, TRUE);
    werase(stdscr);
    shown_valid_ = false;
    drawn_col_ = drawn_row_ = -1;
    if (too_small_) {
        std::string line = "kavotia needs a terminal of " + std::to_string(COLUMNS) + "x" + std::to_string(ROWS - 1) +
                           "; this one is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".";
        mvwaddnstr(stdscr, 0, 0, line.c_str(), COLS);
        // What is typed here goes nowhere: the way out is said.
        if (LINES > 1) mvwaddnstr(stdscr, 1, 0, "Make it larger to go on, or press Ctrl+C to leave.", COLS);
        curs_set(0);
        cursor_drawn_ = 0;
        wrefresh(stdscr);
        return;
    }
    draw();
    draw_hold_sign();
    draw_note();
    wrefresh(stdscr);
}

// The sign of a held pause: on the line under the picture when the
// terminal has one; else the last cell shown in reverse video (drawn by
// draw), and in a terminal of 25 rows its title too, where it has one (a
// terminal of 24 has the picture's last row there).
void terminal_host::draw_hold_sign() {
    static constexpr char SIGN[] = "-- a key goes on --";
    if (too_small_ || !g_active) return;
    if (LINES > ROWS) {
        const int row = top_ + ROWS;
        wmove(stdscr, row, 0);
        wclrtoeol(stdscr);
        if (holding_)
            mvwaddstr(stdscr, row, left_ + (COLUMNS - static_cast<int>(sizeof SIGN - 1)) / 2, SIGN);
        else if (!notice_.empty())
            mvwaddstr(stdscr, row, left_, notice_.substr(0, std::min<size_t>(notice_.size(), COLUMNS)).c_str());
        return;
    }
    if (LINES < ROWS || (!holding_ && !sign_in_title_)) return;
    write_title(holding_ ? "kavotia " + std::string(SIGN) : "kavotia");
    sign_in_title_ = holding_;
}

// The terminal's title, where terminfo says how to set it.
void terminal_host::write_title(const std::string& text) {
    const std::string to_title = terminfo_string("tsl"), from_title = terminfo_string("fsl");
    if (to_title.empty() || from_title.empty() || text == title_) return;
    write_all(to_title + text + from_title);
    title_ = text;
}

// The text of a row as the terminal shows its cells, the blanks at its
// end left off.
std::string terminal_host::row_text(int row) const {
    std::string line;
    size_t kept = 0;
    for (int col = 0; col < COLUMNS; ++col) {
        const char32_t ch = looks_[row * COLUMNS + col].ch;
        if (glyphs_.unicode() || ch < 128)
            append_utf8(ch, line);
        else
            line += '?';
        if (ch != U' ') kept = line.size();
    }
    line.resize(kept);
    return line;
}

// A terminal of 24 rows: the picture's last row in the title.
void terminal_host::show_last_row_in_title() {
    if (too_small_ || !g_active) return;
    if (LINES >= ROWS) {
        // Grown to show it: the title is the game's name again.
        if (row_in_title_ && !sign_in_title_) write_title("kavotia");
        row_in_title_ = false;
        return;
    }
    row_in_title_ = true;
    const std::string text = row_text(ROWS - 1);
    const size_t first = text.find_first_not_of(' ');
    write_title(first == std::string::npos ? "kavotia" : "kavotia - " + text.substr(first));
}

void terminal_host::show_hold_sign(bool shown) {
    if (shown == holding_) return;
    holding_ = shown;
    redraw_sign();
}

void terminal_host::redraw_sign() {
    draw_hold_sign();
    // The cursor goes back where the game has it; the mark drawn or taken
    // away with the cell's own look.
    drawn_col_ = drawn_row_ = -1;
    draw();
    wrefresh(stdscr);
}

void terminal_host::show_notice(const char* text) {
    // Plain printable text only: the line is the server's and the others'.
    std::string line;
    for (const char* c = text; *c != '\0'; ++c) line += static_cast<unsigned char>(*c) < 0x20 ? ' ' : *c;
    if (line == notice_) return;
    notice_ = line;
    redraw_sign();
}

// The run's note (what a listener asked for) where the hold sign goes,
// while no pause is held; an empty one takes it away.
void terminal_host::show_note(const char* text) {
    if (note_.empty() && *text == 0) return;
    note_ = text;
    draw_note();
    drawn_col_ = drawn_row_ = -1;
    draw();
    wrefresh(stdscr);
}

void terminal_host::draw_note() {
    if (too_small_ || !g_active || holding_) return;
    if (LINES > ROWS) {
        const int row = top_ + ROWS;
        wmove(stdscr, row, 0);
        wclrtoeol(stdscr);
        mvwaddnstr(stdscr, row, left_, note_.c_str(), COLS - left_);
        return;
    }
    const std::string to_title = terminfo_string("tsl"), from_title = terminfo_string("fsl");
    if (to_title.empty() || from_title.empty()) return;
    write_all(to_title + (note_.empty() ? "kavotia" : "kavotia - " + note_) + from_title);
}

// Puts on the terminal the cells that differ from what it shows, and the
// cursor; nothing at all when nothing changed.
void terminal_host::draw() {
    if (too_small_ || !g_active) return;
    bool changed = false;
    // Without a line under the picture, a held pause marks the last cell
    // shown: its look in reverse.
    const int rows = rows_shown();
    const int mark = holding_ && LINES <= ROWS ? (rows - 1) * COLUMNS + COLUMNS - 1 : -1;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < COLUMNS; ++col) {
            const int i = row * COLUMNS + col;
            cell_look look = looks_[i];
            if (i == mark) look.reverse = !look.reverse;
            if (shown_valid_ && shown_[i] == look) continue;
            const wchar_t text[2] = {static_cast<wchar_t>(look.ch), 0};
            cchar_t cell;
            setcchar(&cell, text, look.reverse ? A_REVERSE : A_NORMAL, 0, nullptr);
            mvwadd_wch(stdscr, top_ + row, left_ + col, &cell);
            shown_[i] = look;
            changed = true;
        }
    shown_valid_ = true;
    show_last_row_in_title();
    // The terminal's cursor stands where the last refresh left stdscr's.
    const bool visible =
        cursor_.visible && cursor_.col >= 0 && cursor_.col < COLUMNS && cursor_.row >= 0 && cursor_.row < rows;
    bool moved = false;
    if (visible) {
        wmove(stdscr, top_ + cursor_.row, left_ + cursor_.col);
        moved = cursor_.col != drawn_col_ || cursor_.row != drawn_row_;
        drawn_col_ = cursor_.col;
        drawn_row_ = cursor_.row;
    }
    const bool toggled = static_cast<int>(visible) != cursor_drawn_;
    if (toggled) {
        curs_set(visible ? 1 : 0);
        cursor_drawn_ = visible ? 1 : 0;
    }
    if (changed || moved || (toggled && visible)) wrefresh(stdscr);
}

void terminal_host::present(const uint8_t* image, const cursor_state& cursor) {
    attend_screen();
    const bool cursor_changed =
        cursor.visible != cursor_.visible || cursor.col != cursor_.col || cursor.row != cursor_.row;
    if (have_image_ && !cursor_changed && std::memcmp(image, image_.data(), IMAGE_BYTES) == 0) return;
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLUMNS; ++col) {
            uint8_t now[8], before[8];
            cell_rows(image, col, row, now);
            cell_rows(image_.data(), col, row, before);
            if (have_image_ && std::memcmp(now, before, 8) == 0) continue;
            looks_[row * COLUMNS + col] = glyphs_.look(now);
        }
    std::memcpy(image_.data(), image, IMAGE_BYTES);
    have_image_ = true;
    cursor_ = cursor;
    draw();
}

void terminal_host::keep_last_screen(const uint8_t* image) {
    if (g_stop_signal != 0 || input_.how == input_end::hung_up || !g_active) return;
    present(image, cursor_state{});
    // The text rows as the terminal showed them, the blanks at each row's
    // end and the blank rows at the end left off.
    std::string text;
    size_t kept = 0;
    for (int row = 0; row < ROWS; ++row) {
        const std::string line = row_text(row);
        text += line + "\r\n";
        if (!line.empty()) kept = text.size();
    }
    text.resize(kept);
    last_screen_ = text;
}

// Reads the bytes waiting on the terminal into keys; a held-back Esc that
// has waited long enough becomes the Esc key.
void terminal_host::pump() {
    read_input(decoder_, keys_, elapsed_ns(), escape_since_ns_, input_);
    // Behind the size message the game cannot be seen: what is typed
    // there is not meant for it.
    if (too_small_) keys_.clear();
}

void terminal_host::take_keys(std::deque<uint16_t>& queue) {
    attend_stop();
    pump();
    while (!keys_.empty()) {
        queue.push_back(keys_.front());
        keys_.pop_front();
    }
}

void terminal_host::sleep(uint32_t until, bool wake_on_key) {
    for (;;) {
        attend_stop();
        pump();
        attend_stop();
        if (wake_on_key && !keys_.empty()) return;
        if (woken_.exchange(false)) return;
        if (until == FOREVER && keys_.empty() && input_.gone()) throw run_end{end_of_keys(input_, said_at_end_)};
        if (!wait_once(until, elapsed_ns(), decoder_.escape_pending(), escape_since_ns_,
                       input_.gone() ? -1 : STDIN_FILENO, wake_read_))
            return;
    }
}

}  // namespace

std::unique_ptr<Host> open_terminal_host(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    if (g_wake_fd >= 0) {
        error = "the terminal is in use already";
        return nullptr;
    }
    std::setlocale(LC_CTYPE, "");
    const bool unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("no pipe for the waits: ") + std::strerror(errno);
        return nullptr;
    }
    install_signal_handlers(wake[1]);
    auto terminal = std::make_unique<terminal_host>(unicode, wake[0]);
    if (!terminal->start(error)) return nullptr;  // the destructor undoes the rest
    return terminal;
}

}  // namespace host
