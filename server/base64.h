// Base64 (RFC 4648), as a roster sent inside a new game's JSON comes.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The bytes of base64 text, decoded by OpenSSL. The text may also be in
// the URL's alphabet (- and _), leave out its padding, and hold line
// breaks and spaces anywhere. False for anything else: another character,
// padding before the end or more than two of it, or a last group of a
// single digit (no whole byte).
bool decode_base64(std::string_view text, std::string& bytes);

// The bytes as base64 text, padded, on one line.
std::string encode_base64(std::string_view bytes);

}  // namespace server
