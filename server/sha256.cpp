/*
 * Turns a digest from OpenSSL, or bytes drawn from the kernel, into hex text through one shared
 * helper.
 */
#include "sha256.h"

#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

std::string hex(const uint8_t* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        // The high four bits go first, so byte 0x3f gives "3f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(digest, sizeof digest);
}

std::string random_hex(size_t bytes) {
    std::vector<uint8_t> buffer(bytes);
    size_t done = 0;
    while (done < bytes) {
        // One call may return fewer bytes than asked, so each goes on from `done`; zero bytes
        // asked skips the loop.
        const ssize_t n = getrandom(buffer.data() + done, bytes - done, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin forever.
        if (n <= 0) throw std::runtime_error("the system gives no random bytes");
        done += static_cast<size_t>(n);
    }
    return hex(buffer.data(), bytes);
}

}  // namespace server
