/*
 * Holds tick counts against wall-clock spans, one pair of keys at a time. frame_log_ticks extracts
 * the ticks, which clock_pace_fault matches to the keys by index; pace_can_be_told says whether
 * some pair is far enough apart for that verdict to be sharp. Nothing is kept between calls.
 */
#include "support/clock_pace.h"

#include <sstream>

namespace {

using seconds = std::chrono::duration<double>;

// The PC's timer, written out here rather than taken from the game.
constexpr double TICK = 65536.0 / 1193182.0;

double took(const typed_key& k) { return seconds(k.seen - k.sent).count(); }

}  // namespace

bool pace_can_be_told(const std::vector<typed_key>& keys) {
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t k = i + 1; k < keys.size(); ++k) {
            const double apart = seconds(keys[k].sent - keys[i].sent).count();
            // Keys 5 s apart allow 0.2 s of doubt: two ticks take 0.11, leaving 0.09 for both
            // delays.
            if (apart >= 3.0 && took(keys[i]) + took(keys[k]) + 2 * TICK <= 0.04 * apart) return true;
        }
    return false;
}

std::string clock_pace_fault(const std::vector<typed_key>& keys, const std::vector<uint32_t>& ticks) {
    if (ticks.size() != keys.size())
        return std::to_string(ticks.size()) + " ticks for " + std::to_string(keys.size()) + " keys";
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t k = i + 1; k < keys.size(); ++k) {
            // Unsigned subtraction keeps the count right across a wrap of the tick; a tick that
            // goes back becomes a huge count and fails.
            const double counted = static_cast<uint32_t>(ticks[k] - ticks[i]) * TICK;
            const double least = seconds(keys[k].sent - keys[i].seen).count() - TICK;
            const double most = seconds(keys[k].seen - keys[i].sent).count() + TICK;
            if (counted >= least && counted <= most) continue;
            std::ostringstream s;
            s << "keys " << i << " and " << k << ": " << ticks[k] - ticks[i] << " ticks, " << counted
              << " s, where the wall clock gives " << least << " to " << most << " s";
            return s.str();
        }
    return "";
}

std::vector<uint32_t> frame_log_ticks(const std::string& frame_log, const std::string& kind) {
    std::vector<uint32_t> out;
    std::istringstream in(frame_log);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        uint32_t tick = 0;
        std::string what;
        // A line that does not start with a number fails the extraction and is skipped.
        if (fields >> tick >> what && what == kind) out.push_back(tick);
    }
    return out;
}
