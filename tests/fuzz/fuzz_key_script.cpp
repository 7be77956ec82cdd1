// Any bytes as a key script: the parser must end with keys or a reason, and
// whatever it reads, the notation written back by format_key reads the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "app/key_script.h"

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
    return 0;
}
