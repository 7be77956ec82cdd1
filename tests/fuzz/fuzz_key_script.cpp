// Any bytes as a key script: the parser must end with keys or a reason, and
// whatever it reads, the notation written back by format_key reads the same.
// The same bytes as the keys of a recording: read, they give each key's end
// in order, and a recording written of them reads back as they were.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "app/key_script.h"
#include "app/recording.h"

namespace {

std::string formatted(const std::vector<uint16_t>& keys, bool in_file) {
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        text += app::format_key(keys[i]);
        if (in_file && i % 7 == 6) text += i % 2 ? "\n" : "\r\n";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool in_file = data[0] & 1;
    const std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<uint16_t> keys;
    std::string error;
    if (app::parse_key_script(script, in_file, keys, error)) {
        FUZZ_CHECK(keys.size() <= script.size(), "(more keys than characters)");
        std::vector<uint16_t> again;
        FUZZ_CHECK(app::parse_key_script(formatted(keys, in_file), in_file, again, error), "(written back)");
        FUZZ_CHECK(again == keys, "(read back)");
    } else {
        FUZZ_CHECK(!error.empty(), "(a refusal without a reason)");
    }

    // The same bytes as key values: each one's notation reads back as itself.
    std::vector<uint16_t> values;
    for (size_t i = 0; i + 1 < size; i += 2) values.push_back(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
    std::vector<uint16_t> back;
    FUZZ_CHECK(app::parse_key_script(formatted(values, false), false, back, error), "(key values written)");
    FUZZ_CHECK(back == values, "(key values read back)");
    // As a recording's keys, behind a header of arguments made of the bytes.
    const std::vector<std::string> args{std::string(script.substr(0, script.size() / 2)), ""};
    const std::string folder(script.substr(script.size() / 2));
    const std::string text = app::recording_header(size, args, folder) + std::string(script);
    app::recording rec;
    if (app::parse_recording(text, rec, error)) {
        FUZZ_CHECK(rec.args == args, "(the arguments read back)");
        FUZZ_CHECK(rec.folder == folder, "(the folder read back)");
        FUZZ_CHECK(rec.key_ends.size() == rec.keys.size(), "(an end for every key)");
        for (size_t i = 0; i < rec.key_ends.size(); ++i)
            FUZZ_CHECK(rec.key_ends[i] > (i ? rec.key_ends[i - 1] : rec.keys_start) && rec.key_ends[i] <= text.size(),
                       "(the keys' ends in order)");
        app::recording again;
        const std::string written = app::recording_header(rec.seed, rec.args, rec.folder) + formatted(rec.keys, true) +
                                    "\n" + app::recording_mark(rec.end);
        FUZZ_CHECK(app::parse_recording(written, again, error), "(a recording written back)");
        FUZZ_CHECK(again.keys == rec.keys && again.end == rec.end, "(a recording read back)");
    } else {
        FUZZ_CHECK(!error.empty(), "(a recording refused without a reason)");
    }
    return 0;
}
