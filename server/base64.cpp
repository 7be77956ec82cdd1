/*
 * Turns base64 text into bytes and back with OpenSSL's block functions. These work on whole groups
 * of four digits and three bytes, so the code around them tidies the input and corrects the
 * lengths. When decoding fails, the caller's string is left empty.
 */
#include "base64.h"

#include <openssl/evp.h>

namespace server {

bool decode_base64(std::string_view text, std::string& bytes) {
    bytes.clear();
    // The standard alphabet, with no space and no padding, for OpenSSL's
    // block decoder, which takes nothing else.
    std::string digits;
    digits.reserve(text.size() + 3);
    size_t padding = 0;
    for (const char c : text) {
        if (c == '\n' || c == '\r' || c == ' ') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                           c == '/' || c == '-' || c == '_';
        if (padding != 0 || !digit) return false;
        digits += c == '-' ? '+' : c == '_' ? '/' : c;
    }
    if (padding > 2 || digits.size() % 4 == 1) return false;
    // The padding is worked out from the digits alone: "TWE" has three, so tail is 1, the decoder
    // reports 3 bytes, and taking off the tail leaves the 2 of "Ma".
    const size_t tail = (4 - digits.size() % 4) % 4;
    digits.append(tail, '=');
    std::string out(digits.size() / 4 * 3, '\0');
    const int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(digits.data()), static_cast<int>(digits.size()));
    if (n < 0) return false;
    // The block decoder counts the padding's bytes as bytes.
    out.resize(static_cast<size_t>(n) - tail);
    bytes = std::move(out);
    return true;
}

std::string encode_base64(std::string_view bytes) {
    // The extra byte is for the zero that EVP_EncodeBlock writes at the end. Four bytes need 8
    // digits, so 9 are reserved and 8 kept.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace server
