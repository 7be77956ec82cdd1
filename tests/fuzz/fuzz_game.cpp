// A whole headless game from fuzzed bytes: the seed, the settings, the
// roster and the keys. Every run must end by itself with one of the game's
// statuses (0 after the vote or an unusable roster, 1 on quitting, 3 when
// the keys run out) and leave a report that keeps its rules.
//
// The input (read as FuzzedDataProvider reads it): the roster from the
// front, a text ended by a backslash and another character; the seed, a
// settings byte and then the keys, one to three bytes each, from the end.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "campaign/campaign.h"
#include "app/report.h"
#include "campaign/report.h"
#include "fuzz_support.h"
#include "app/key_script.h"
#include "pc/keys.h"
#include "support/report_check.h"

namespace {

constexpr size_t MAX_KEYS = 1000;

// The keys the game reads, several times over for the commonest.
// clang-format off
const char* const KEYS[] = {
    "<Enter>", "<Enter>", "<C-Enter>", "<Esc>", "<BS>",   "<Space>", "<Space>", "<Up>",
    "<Down>",  "<Left>",  "<Right>",   "0",     "1",      "2",       "3",       "5",
    "9",       "y",       "Y",         "n",     "<Tab>",  "<F1>",    "<Home>",  "a",
};
// clang-format on
constexpr int KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

// Days from one to sixty, the short campaigns (no bribes up to ten days)
// and the edges of the survey among them.
const int DAYS[16] = {1, 2, 3, 4, 5, 7, 10, 11, 12, 13, 15, 20, 25, 30, 45, 60};

std::string key_script(FuzzedDataProvider& in) {
    std::string script;
    for (size_t n = 0; n < MAX_KEYS && in.remaining_bytes() > 0; ++n) {
        const uint8_t b = in.ConsumeIntegral<uint8_t>();
        if (b < 0xC0) {
            script += KEYS[b % KEY_COUNT];
        } else if (b & 1) {  // any character a US keyboard types
            const int c = 32 + in.ConsumeIntegral<uint8_t>() % 95;
            script += app::format_key(key_for_char(static_cast<unsigned char>(c)));
        } else {  // any key value at all
            script += app::format_key(in.ConsumeIntegral<uint16_t>());
        }
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = fuzz_dir();
    FuzzedDataProvider in(data, size);
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const uint8_t settings = in.ConsumeIntegral<uint8_t>();
    const std::string roster = in.ConsumeRandomLengthString(2048);
    fuzz_write(dir + "/kavotia.dat", reinterpret_cast<const uint8_t*>(roster.data()), roster.size());

    std::vector<std::string> args = {
        "kavotia",
        "--display=none",
        "--seed=" + std::to_string(seed),
        "-d" + std::to_string(DAYS[settings & 15]),
        "-w" + std::to_string(settings >> 4 & 3),
    };
    if (settings & 0x40) args.push_back("-s");
    // The screen log reads every cell back at every wait: kept to short
    // campaigns, where it costs little.
    if (settings & 0x80 && DAYS[settings & 15] <= 5) args.push_back("--screen-log=" + dir + "/screen.log");
    args.push_back("--keys=" + key_script(in));

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The game opens kavotia.dat, kavotia.cg2 and any path typed on the
    // start screen from the current folder: the run's own, for the run.
    static const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const int status = kavotia_main(static_cast<int>(args.size()), argv.data());
    std::filesystem::current_path(home);
    // KAVOTIA_FUZZ_ECHO=1 shows each run as a command line and its roster
    // (bytes outside 32..126 as \xHH), to replay it with the game.
    static const bool echo = std::getenv("KAVOTIA_FUZZ_ECHO") != nullptr;
    if (echo) {
        std::string line, text;
        for (size_t i = 1; i < args.size(); ++i) line += " '" + args[i] + "'";
        for (unsigned char c : roster) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += c >= 32 && c < 127 && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        std::fprintf(stderr, "kavotia%s -> %d\n  kavotia.dat: \"%s\"\n", line.c_str(), status, text.c_str());
    }

    FUZZ_CHECK(status == 0 || status == 1 || status == host::NO_MORE_KEYS, ("(status " + std::to_string(status) + ")").c_str());
    std::string broken;
    for (const std::string& rule : report_check::broken_rules(app::report_json(status), status)) broken += rule + "; ";
    FUZZ_CHECK(broken.empty(), broken.c_str());
    return 0;
}
