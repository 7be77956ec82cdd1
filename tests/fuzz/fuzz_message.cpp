// Any bytes as a message from a page: the reader must end with a message or
// a reason, never crash or hang; a message it takes holds only what the
// server may act on (a 16-bit key, positions in range, plain text within
// its length, a game id and a token of hex digits), and written again as
// JSON it reads back the same.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "messages.h"

namespace {

using json = nlohmann::json;

size_t characters(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

json written(const server::client_message& m) {
    switch (m.kind) {
        case server::message_kind::hello:
            return {{"t", "hello"},
                    {"build", m.build},
                    {"game", m.game},
                    {"token", m.token ? json(*m.token) : json(nullptr)},
                    {"have", m.have}};
        case server::message_kind::key: return {{"t", "key"}, {"at", m.at}, {"key", m.key}};
        case server::message_kind::chat: return {{"t", "chat"}, {"text", m.text}};
        default: return {{"t", "name"}, {"name", m.text}};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    server::client_message m;
    const std::string wrong = server::read_client_message(text, m);
    if (!wrong.empty()) return 0;
    FUZZ_CHECK(m.at <= server::MAX_POSITION && m.have <= server::MAX_POSITION);
    if (m.kind == server::message_kind::hello) {
        FUZZ_CHECK(m.game.size() == 16 && m.game.find_first_not_of("0123456789abcdef") == std::string::npos);
        FUZZ_CHECK(!m.token ||
                   (m.token->size() == 32 && m.token->find_first_not_of("0123456789abcdef") == std::string::npos));
    }
    if (m.kind == server::message_kind::chat || m.kind == server::message_kind::name) {
        const size_t most = m.kind == server::message_kind::chat ? server::CHAT_CHARS : server::NAME_CHARS;
        FUZZ_CHECK(characters(m.text) <= most, "too long");
        for (const char c : m.text) FUZZ_CHECK(static_cast<uint8_t>(c) >= 0x20 && c != 0x7F, "a control character");
    }
    // Written again (no exception: the text is UTF-8), it reads the same.
    const std::string again = written(m).dump();
    server::client_message back;
    FUZZ_CHECK(server::read_client_message(again, back).empty(), "written again, refused");
    FUZZ_CHECK(back.kind == m.kind && back.build == m.build && back.game == m.game && back.token == m.token &&
                   back.have == m.have && back.at == m.at && back.key == m.key && back.text == m.text,
               "written again, read otherwise");
    return 0;
}
