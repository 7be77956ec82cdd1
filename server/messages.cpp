#include "messages.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

using json = nlohmann::json;

// A whole number from 0 to max: a JSON integer, not a fraction or a string.
bool whole(const json& v, uint64_t max, uint64_t& out) {
    if (v.is_number_unsigned()) {
        out = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
        // The parser stores a number without a minus sign as unsigned, so a parsed value gets here
        // only with one. Integers too big for 64 bits become floating point and are refused below.
        const int64_t n = v.get<int64_t>();
        if (n < 0) return false;
        out = static_cast<uint64_t>(n);
    } else {
        return false;
    }
    return out <= max;
}

const json* member(const json& object, const char* name) {
    // The pointer leads into the parsed document and lasts no longer than it. A member whose value
    // is null still gives a pointer, which is how hello tells a null token from a missing one.
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// Digits a-f and 0-9 only, of this many: a game id or a token.
bool hex_of(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// What no name or chat line shows: control characters, the line and
// paragraph separators, the marks and overrides of text direction (one
// name would turn the text after it around) and the characters of no
// width (two names that look the same).
bool dropped(uint32_t code) {
    // clang-format off
    return code < 0x20 || (code >= 0x7F && code < 0xA0)
        || code == 0x061C                       // Arabic letter mark
        || code == 0x180E                       // Mongolian vowel separator
        || (code >= 0x200B && code <= 0x200F)   // zero width space, joiners, LRM, RLM
        || (code >= 0x2028 && code <= 0x202E)   // separators, embeddings, overrides
        || (code >= 0x2060 && code <= 0x2069)   // word joiner, invisible operators, isolates
        || code == 0xFEFF;                      // zero width no-break space
    // clang-format on
}

}  // namespace

bool plain_text(std::string_view bytes, size_t chars, std::string& out) {
    out.clear();
    size_t count = 0;
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        size_t length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        uint32_t code = length == 1 ? b : b & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c >> 6) != 2) return false;
            code = code << 6 | (c & 0x3F);
        }
        // Overlong forms, surrogates and past the last code point are not UTF-8.
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
        if (!dropped(code)) {
            if (++count > chars) return false;
            out.append(bytes.substr(i, length));
        }
        i += length;
    }
    return true;
}

std::string read_client_message(std::string_view text, client_message& msg) {
    const json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return "not JSON";
    if (!j.is_object()) return "not a JSON object";
    const json* t = member(j, "t");
    if (t == nullptr || !t->is_string()) return "no \"t\"";
    const std::string& kind = t->get_ref<const std::string&>();
    msg = client_message{};
    if (kind == "hello") {
        msg.kind = message_kind::hello;
        const json* build = member(j, "build");
        const json* game = member(j, "game");
        const json* token = member(j, "token");
        const json* have = member(j, "have");
        if (build == nullptr || !build->is_string() || build->get_ref<const std::string&>().size() > 100)
            return "hello: \"build\" is not a string";
        if (game == nullptr || !game->is_string()) return "hello: \"game\" is not a string";
        if (token == nullptr || !(token->is_null() || token->is_string()))
            return "hello: \"token\" is neither a string nor null";
        if (have == nullptr || !whole(*have, MAX_POSITION, msg.have)) return "hello: \"have\" is not a count of keys";
        if (const json* take = member(j, "take")) {
            if (!take->is_boolean()) return "hello: \"take\" is neither true nor false";
            msg.take = take->get<bool>();
        }
        msg.build = build->get<std::string>();
        msg.game = game->get<std::string>();
        if (!hex_of(msg.game, 16)) return "hello: \"game\" is not a game id";
        if (token->is_string()) {
            msg.token = token->get<std::string>();
            if (!hex_of(*msg.token, 32)) return "hello: \"token\" is not a token";
        }
        return "";
    }
    if (kind == "key") {
        msg.kind = message_kind::key;
        const json* at = member(j, "at");
        const json* key = member(j, "key");
        uint64_t value = 0;
        if (at == nullptr || !whole(*at, MAX_POSITION, msg.at)) return "key: \"at\" is not a position";
        if (key == nullptr || !whole(*key, 0xFFFF, value)) return "key: \"key\" is not a 16-bit key value";
        msg.key = static_cast<uint16_t>(value);
        return "";
    }
    if (kind == "chat" || kind == "name") {
        const bool chat = kind == "chat";
        msg.kind = chat ? message_kind::chat : message_kind::name;
        const json* value = member(j, chat ? "text" : "name");
        if (value == nullptr || !value->is_string()) return kind + ": not a string";
        if (!plain_text(value->get_ref<const std::string&>(), chat ? CHAT_CHARS : NAME_CHARS, msg.text))
            return kind + ": too long";
        return "";
    }
    return "no such message";
}

}  // namespace server
