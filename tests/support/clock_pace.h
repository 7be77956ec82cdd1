// The pace of a real host's tick clock against the wall clock, told from
// keys a test typed: each read by the game after it was sent and before its
// answer was seen, at the tick the frame log gives it. A busy machine only
// widens the span each key may have been read in, so that the verdict
// never blames a right clock; it waits for keys seen soon enough to tell a
// clock some 8 % off.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct typed_key {
    std::chrono::steady_clock::time_point sent;  // just before it was sent
    std::chrono::steady_clock::time_point seen;  // just after its answer showed
};

// Some two keys tell the clock's pace to within 4 %: far enough apart for
// the time each took to show.
bool pace_can_be_told(const std::vector<typed_key>& keys);

// What the ticks of the keys (one each, as the frame log has them) say
// against the wall clock: "" when each two keys are as many ticks apart as
// the time between them allows (1193182/65536 a second, give or take a
// tick), else the first two that are not.
std::string clock_pace_fault(const std::vector<typed_key>& keys, const std::vector<uint32_t>& ticks);

// The ticks of the frame log's lines of that kind ("char", "key"), in order.
std::vector<uint32_t> frame_log_ticks(const std::string& frame_log, const std::string& kind);
