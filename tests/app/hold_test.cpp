// --hold: a message pause held until a key of the host's own. The keys
// around it, on a host that plays them in as scripted; and whole games
// played in-process on a stand-in window that presses a key at every held
// pause, against the same games headless.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/hold_host.h"
#include "app/options.h"
#include "app/run.h"
#include "app/screen_log.h"
#include "host/headless.h"
#include "pc/keys.h"
#include "support/game_run.h"
#include "toolkit/display.h"

namespace {

constexpr uint16_t ESC = key_value(SCAN_ESC, CH_ESC);

// A host whose keys come in batches: `waiting` before anything is asked,
// then one batch each time it is slept on for a key.
struct scripted_host final : host::Host {
    std::deque<uint16_t> waiting;
    std::deque<std::vector<uint16_t>> batches;
    std::vector<std::string> events;
    uint32_t ticks = 0;

    void present(const uint8_t*, const host::cursor_state&) override {}
    void take_keys(std::deque<uint16_t>& queue) override {
        queue.insert(queue.end(), waiting.begin(), waiting.end());
        waiting.clear();
    }
    uint32_t now() override { return ticks; }
    void sleep(uint32_t until, bool wake_on_key) override {
        if (wake_on_key && until == host::FOREVER) {
            if (batches.empty()) throw host::run_end{host::NO_MORE_KEYS};
            waiting.insert(waiting.end(), batches.front().begin(), batches.front().end());
            batches.pop_front();
            events.push_back("key");
            return;
        }
        ticks = until;
    }
    void show_hold_sign(bool shown) override { events.push_back(shown ? "sign on" : "sign off"); }
};

TEST(Hold, APauseTakesTheFirstKeyAfterItBeganAndLeavesTheOthersToTheGame) {
    struct Case {
        const char* what;
        std::deque<uint16_t> before;
        std::vector<std::vector<uint16_t>> batches;
        std::vector<uint16_t> game_gets;
        int sleeps;  // the sleeps for a key the pause took
    } cases[] = {
        {"nothing typed before: the one key is the host's", {}, {{'a'}}, {}, 1},
        {"typed before the pause: the game's, and the pause still waits", {'a', 'b'}, {{'c'}}, {'a', 'b'}, 1},
        {"two keys at once after it: the second is the game's", {}, {{'a', 'b'}}, {'b'}, 1},
        {"an Esc that goes on is no Esc for the game", {'1'}, {{ESC}, {'z'}}, {'1'}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto real = std::make_unique<scripted_host>();
        scripted_host* seen = real.get();
        real->waiting = c.before;
        real->batches.assign(c.batches.begin(), c.batches.end());
        app::hold_host hold(std::move(real));
        hold.message_pause();
        // A key kept for the game wakes a sleep for keys at once.
        if (!c.game_gets.empty()) hold.sleep(host::FOREVER, true);
        std::vector<std::string> want{"sign on"};
        for (int i = 0; i < c.sleeps; ++i) want.push_back("key");
        want.push_back("sign off");
        EXPECT_EQ(seen->events, want);
        std::deque<uint16_t> got;
        hold.take_keys(got);
        EXPECT_EQ(std::vector<uint16_t>(got.begin(), got.end()), c.game_gets);
    }
}

// The screens a reading_window held, over the run that closed it.
std::vector<std::string> held_screens;

// A window as the run sees one, drawn nowhere, whose player presses Esc
// at every held pause (an Esc the game would take for leaving) and notes
// the screen it read.
struct reading_window final : host::Host {
    std::unique_ptr<host::Host> inner = host::open_headless_host();
    bool held = false, pressed = false;

    void present(const uint8_t* image, const host::cursor_state& cursor) override { inner->present(image, cursor); }
    void take_keys(std::deque<uint16_t>& queue) override {
        if (pressed) queue.push_back(ESC);
        pressed = false;
        inner->take_keys(queue);
    }
    uint32_t now() override { return inner->now(); }
    void sleep(uint32_t until, bool wake_on_key) override {
        if (held && until == host::FOREVER) {
            pressed = true;
            return;
        }
        inner->sleep(until, wake_on_key);
    }
    void show_hold_sign(bool shown) override {
        held = shown;
        if (shown) held_screens.push_back(app::screen_text(display.image));
    }
};

std::unique_ptr<host::Host> open_reading_window(const app::options&, std::string&) {
    held_screens.clear();
    return std::make_unique<reading_window>();
}

struct played {
    int status = -1;
    std::string screen_log, report;
};

played play_in_process(const std::vector<std::string>& options) {
    const std::string dir = data_dir();
    const std::filesystem::path old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<std::string> args{"kavotia", "--no-save", "--no-config", "--screen-log=log", "--report=report"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    app::host_openers hosts;
    hosts.window = open_reading_window;
    played p;
    p.status = kavotia_main(static_cast<int>(args.size()), argv.data(), hosts);
    p.screen_log = read_file(dir + "/log");
    p.report = read_file(dir + "/report");
    std::filesystem::current_path(old_dir);
    return p;
}

TEST(Hold, AHeldGameIsTheGamePlayedWithoutIt) {
    // clang-format off
    struct Case {
        const char* what;
        std::vector<std::string> game;
        const char* must_be_held;
    } cases[] = {
        {"a person resting to a win, seven computer candidates", {"--seed=3", "-d2",
          "--keys=<Enter><Space><Enter><Right><Down><Enter>x<Right><Down><Enter>yz"}, "You are off today..."},
        {"computer candidates alone, their actions shown", {"--seed=11", "-d12", "-s", "--keys=<Enter><Enter>xyz"},
         "--- Survey of public opinion ---"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> held_args{"--display=window", "--hold"}, plain_args{"--display=none"};
        held_args.insert(held_args.end(), c.game.begin(), c.game.end());
        plain_args.insert(plain_args.end(), c.game.begin(), c.game.end());
        const played plain = play_in_process(plain_args);
        ASSERT_EQ(plain.status, 0) << plain.report;
        const played held = play_in_process(held_args);
        EXPECT_EQ(held.status, 0);
        EXPECT_EQ(held.report, plain.report);
        EXPECT_EQ(held.screen_log, plain.screen_log);
        const std::vector<std::string> seen = held_screens;
        ASSERT_FALSE(seen.empty());
        auto shown = [&](const std::string& text) {
            int n = 0;
            for (const std::string& s : seen) n += s.find(text) != std::string::npos;
            return n;
        };
        EXPECT_GT(shown(c.must_be_held), 0);
        EXPECT_GT(shown("--- Voting day has come !! ---"), 0);
        // Not the loader's waits, nor the count's, nor the winner's flash.
        EXPECT_EQ(shown("...OK"), 0);
        EXPECT_EQ(shown("--Votes--"), 0);
        // Without --hold the same window holds nothing.
        held_args.erase(held_args.begin() + 1);
        const played unheld = play_in_process(held_args);
        EXPECT_EQ(unheld.report, plain.report);
        EXPECT_TRUE(held_screens.empty());
    }
}

}  // namespace

namespace {

// The text of a row of a screen as screen_text gives it, a line a row.
std::string row_of(const std::string& screen, int row) {
    size_t start = 0;
    for (int r = 0; r < row && start != std::string::npos; ++r) {
        start = screen.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return screen.substr(start, screen.find('\n', start) - start);
}

// Whether a held screen is a computer candidate's turn: its turn row names
// one of the computer's candidates of the default roster (the first is
// the person's in these games).
bool computers_turn(const std::string& screen, const std::string& person) {
    const std::string turn = row_of(screen, 2);
    return turn.find("'s Turn") != std::string::npos && turn.rfind(person + "'s Turn", 0) != 0;
}

TEST(Hold, APersonsRestTakesThePressesOfThePersonsOwnMessagesAloneUnlessAllAreHeld) {
    // Four days, the first candidate a person who rests on the first day;
    // the game then waits at the person's second turn.
    const std::vector<std::string> game{"--seed=3", "-d4", "--keys=<Enter><Space><Enter><Right><Down><Enter>"};
    struct Case {
        const char* hold;
        int presses_from_the_rest;  // to the person's next turn
        bool computers_held;
    } cases[] = {
        {"--hold", 1, false},
        {"--hold=yes", 1, false},
        {"--hold=all", 8, true},
    };
    const played plain = play_in_process([&] {
        std::vector<std::string> a{"--display=none"};
        a.insert(a.end(), game.begin(), game.end());
        return a;
    }());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hold);
        std::vector<std::string> args{"--display=window", c.hold};
        args.insert(args.end(), game.begin(), game.end());
        const played held = play_in_process(args);
        EXPECT_EQ(held.status, plain.status);
        EXPECT_EQ(held.report, plain.report);
        EXPECT_EQ(held.screen_log, plain.screen_log);
        const std::vector<std::string> seen = held_screens;
        ASSERT_FALSE(seen.empty());
        const std::string person = row_of(seen.front(), 2).substr(0, row_of(seen.front(), 2).find("'s Turn"));
        size_t rest = 0;
        while (rest < seen.size() && seen[rest].find("You are off today...") == std::string::npos) ++rest;
        ASSERT_LT(rest, seen.size()) << "the rest's message was not held";
        int computers = 0;
        for (const std::string& s : seen) computers += computers_turn(s, person);
        std::string from_the_rest;
        for (size_t i = rest; i < seen.size(); ++i) from_the_rest += row_of(seen[i], 2) + " | ";
        EXPECT_EQ(static_cast<int>(seen.size() - rest), c.presses_from_the_rest) << from_the_rest;
        if (c.computers_held)
            EXPECT_EQ(computers, c.presses_from_the_rest - 1) << "every other press is at a computer's turn";
        else
            EXPECT_EQ(computers, 0) << from_the_rest;
    }
}

TEST(Hold, BothHoldTheSameMessagesAPersonReadsTheDaysEventsAmongThem) {
    // Computer candidates alone: every turn is the computer's, and the
    // first day's events come while the first of them is `current`.
    const std::vector<std::string> game{"--seed=4", "-d4", "-s", "--keys=<Enter><Enter>xyz"};
    auto held_with = [&](const char* hold) {
        std::vector<std::string> args{"--display=window", hold};
        args.insert(args.end(), game.begin(), game.end());
        const played p = play_in_process(args);
        EXPECT_EQ(p.status, 0) << hold;
        return held_screens;
    };
    const std::vector<std::string> persons = held_with("--hold"), all = held_with("--hold=all");
    std::vector<std::string> all_but_turns;
    for (const std::string& s : all)
        if (!computers_turn(s, "")) all_but_turns.push_back(s);
    EXPECT_EQ(persons, all_but_turns);
    EXPECT_GT(all.size(), persons.size());
    int events = 0;
    for (const std::string& s : persons)
        events += s.find(" got a cold ...") != std::string::npos || s.find(" got contribution !") != std::string::npos;
    EXPECT_GT(events, 0) << "no day's event held";
    EXPECT_NE(persons.front().find("got"), std::string::npos) << "the first day's events: " << persons.front();
}

TEST(Hold, TheOptionSaysWhichMessagesAreHeld) {
    struct Case {
        std::vector<std::string> args;
        app::hold_choice hold;
        const char* error;  // of a usage error, else ""
    } cases[] = {
        {{}, app::hold_choice::none, ""},
        {{"--hold"}, app::hold_choice::persons, ""},
        {{"--hold=yes"}, app::hold_choice::persons, ""},
        {{"--hold=all"}, app::hold_choice::all, ""},
        {{"--hold=all", "--hold"}, app::hold_choice::persons, ""},
        {{"--hold=all", "--no-hold"}, app::hold_choice::none, ""},
        {{"--hold", "--hold=no"}, app::hold_choice::none, ""},
        {{"--hold=every"}, app::hold_choice::none, "kavotia: --hold=every: expected yes, no or all"},
        {{"--hold="}, app::hold_choice::none, "kavotia: --hold=: expected yes, no or all"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        SCOPED_TRACE(what);
        app::options opts;
        std::string error;
        const app::parse_result r = app::parse_options(c.args, opts, error);
        EXPECT_EQ(r, *c.error ? app::parse_result::usage_error : app::parse_result::go_on);
        EXPECT_EQ(error, c.error);
        if (!*c.error) {
            EXPECT_EQ(opts.hold, c.hold);
        }
    }
}

}  // namespace
