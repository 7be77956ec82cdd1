// SHA-256, for keeping a seat's token as its hash only, and the tokens'
// random bytes.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The hash of the bytes (OpenSSL's), as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// A fresh secret from the system's generator: `bytes` random bytes as
// lower-case hex digits (twice as many). Throws when the system has none.
std::string random_hex(size_t bytes);

}  // namespace server
