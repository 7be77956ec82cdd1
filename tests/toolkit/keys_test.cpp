// The key queue and its readers, and waits on the virtual clock, through
// runs of the headless host in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_run.h"
#include "toolkit/keyboard.h"
#include "toolkit/timer.h"

namespace {

std::vector<int> got;

void read_four_with_getch() {
    for (int i = 0; i < 4; ++i) got.push_back(static_cast<unsigned char>(kbd_getch()));
}

void read_four_with_read() {
    for (int i = 0; i < 4; ++i) got.push_back(kbd_read());
}

void mixed_readers() {
    got.push_back(kbd_read());
    got.push_back(static_cast<unsigned char>(kbd_getch()));
    got.push_back(kbd_read());
}

TEST(Keys, GetchGivesCharactersAndTheScanCodesOfKeysWithout) {
    struct Case {
        const char* script;
        std::vector<int> want;
        int status;
    } cases[] = {
        {"<Up><Down><Left><Right>", {72, 80, 75, 77}, 0},
        {"aZ<Enter><Esc>", {'a', 'Z', 13, 27}, 0},
        {"<F1><BS><C-Enter><Space>", {59, 8, 10, 32}, 0},
        // A key of value 0 gives nothing at all and is swallowed whole; a
        // character from 128 up comes out as it is. The fourth read finds
        // the script used up.
        {"<x0000>q<xE982><x0100>", {'q', 0x82, 1}, 3},
    };
    for (const Case& c : cases) {
        got.clear();
        EXPECT_EQ(run_play({"--keys=" + std::string(c.script)}, read_four_with_getch), c.status) << c.script;
        EXPECT_EQ(got, c.want) << c.script;
    }
}

TEST(Keys, ReadGivesTheWholeKeyPress) {
    got.clear();
    EXPECT_EQ(run_play({"--keys=<Up>a<Enter><x1234>"}, read_four_with_read), 0);
    EXPECT_EQ(got, (std::vector<int>{72 << 8, 30 << 8 | 'a', 28 << 8 | 13, 0x1234}));
}

TEST(Keys, BothReadersTakeFromTheOneQueueInOrder) {
    got.clear();
    EXPECT_EQ(run_play({"--keys=x<Down>y"}, mixed_readers), 0);
    EXPECT_EQ(got, (std::vector<int>{45 << 8 | 'x', 80, 21 << 8 | 'y'}));
}

TEST(Keys, AUsedUpScriptEndsTheRunWithStatus3) {
    got.clear();
    testing::internal::CaptureStderr();
    int status = run_play({"--keys=ab"}, read_four_with_read);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(err, "kavotia: no more keys\n");
    EXPECT_EQ(got.size(), 2u);
}

std::vector<unsigned> ticks;

void wait_and_watch() {
    ticks.push_back(tick_count());
    wait_ticks(1);
    ticks.push_back(tick_count());
    wait_ticks(16);
    ticks.push_back(tick_count());
    wait_ticks(65535);
    ticks.push_back(tick_count());
}

TEST(Timer, WaitsAdvanceTheVirtualClockAtOnce) {
    ticks.clear();
    EXPECT_EQ(run_play({}, wait_and_watch), 0);
    EXPECT_EQ(ticks, (std::vector<unsigned>{0, 1, 17, (17 + 65535) & 0xFFFF}));
}

}  // namespace
