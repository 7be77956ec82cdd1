// The messages a page sends on its WebSocket (docs/online.md), read and
// checked before anything acts on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

enum class message_kind { hello, key, chat, name };

struct client_message {
    message_kind kind = message_kind::hello;
    // hello
    std::string build;
    std::string game;
    std::optional<std::string> token;  // none: a watcher
    uint64_t have = 0;
    bool take = true;  // false: a seat open on another page is only asked about
    // key
    uint64_t at = 0;
    uint16_t key = 0;
    // chat, name: plain text, control characters taken out
    std::string text;
};

// The most characters of a chat line and of a seat's name.
constexpr size_t CHAT_CHARS = 200;
constexpr size_t NAME_CHARS = 24;
// The most a position or a count of keys can be.
constexpr uint64_t MAX_POSITION = 1u << 30;

// Reads one message. Returns "" with the message filled in, or a sentence
// saying what is wrong with it (the connection is closed as malformed).
std::string read_client_message(std::string_view text, client_message& msg);

// Text as the game's pages show it: valid UTF-8 with every control
// character, direction mark and override and character of no width taken
// out, at most `chars` characters. False when the bytes
// are not UTF-8 or hold more characters.
bool plain_text(std::string_view bytes, size_t chars, std::string& out);

}  // namespace server
