// Extended reals in integers: each operation forms its exact result, or
// enough of it with a sticky bit for whatever lies below, and rounds once.
#include "pc/extended.h"

#include <bit>
#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr uint64_t INTEGER_BIT = 1ULL << 63;
constexpr uint64_t QUIET_BIT = 1ULL << 62;

bool is_special(Extended a) { return a.exponent == EXT_EXPONENT_SPECIAL; }
bool is_nan(Extended a) { return is_special(a) && (a.significand << 1) != 0; }
bool is_infinity(Extended a) { return is_special(a) && (a.significand << 1) == 0; }
bool is_zero(Extended a) { return a.exponent == 0 && a.significand == 0; }

Extended zero(uint16_t negative) { return {0, 0, negative}; }
Extended infinity(uint16_t negative) { return {INTEGER_BIT, EXT_EXPONENT_SPECIAL, negative}; }
// The coprocessor's "indefinite": what an invalid operation gives.
Extended default_nan() { return {INTEGER_BIT | QUIET_BIT, EXT_EXPONENT_SPECIAL, 1}; }

// The NaN an operation passes on: of two, the one with the larger
// significand; always quiet.
Extended pass_nan(Extended a, Extended b) {
    Extended n = a;
    if (!is_nan(a))
        n = b;
    else if (is_nan(b) && (b.significand | QUIET_BIT) > (a.significand | QUIET_BIT))
        n = b;
    n.significand |= QUIET_BIT;
    return n;
}

// A finite non-zero number as significand x 2^(exponent - bias - 63), the
// significand's integer bit set; a denormal gets an exponent below 1.
struct Unpacked {
    uint64_t significand;
    int32_t exponent;
};

Unpacked unpack(Extended a) {
    if (a.exponent != 0) return {a.significand, a.exponent};
    const int shift = std::countl_zero(a.significand);
    return {a.significand << shift, 1 - shift};
}

int leading_zeros(u128 m) {
    const uint64_t high = static_cast<uint64_t>(m >> 64);
    if (high != 0) return std::countl_zero(high);
    return 64 + std::countl_zero(static_cast<uint64_t>(m));
}

// Rounds m x 2^(exponent - bias - 127), m not 0, to the nearest extended
// value, ties to even. Bit 0 of m may stand for everything below it (a
// sticky bit) as long as m has at least one more bit below the 64 kept.
Extended round_and_pack(uint16_t negative, int32_t exponent, u128 m) {
    const int shift = leading_zeros(m);
    m <<= shift;
    exponent -= shift;
    if (exponent <= 0) {
        // Too small for a normal number: a denormal, its bits moved down
        // to the scale of exponent 1.
        const int down = 1 - exponent;
        if (down >= 128) {
            m = 1;
        } else {
            const bool sticky = (m & ((static_cast<u128>(1) << down) - 1)) != 0;
            m = (m >> down) | static_cast<u128>(sticky);
        }
        exponent = 0;
    }
    uint64_t significand = static_cast<uint64_t>(m >> 64);
    const uint64_t rest = static_cast<uint64_t>(m);
    if (rest > INTEGER_BIT || (rest == INTEGER_BIT && (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {
            significand = INTEGER_BIT;
            ++exponent;
        }
    }
    if (exponent == 0 && (significand & INTEGER_BIT) != 0) exponent = 1;
    if (exponent >= EXT_EXPONENT_SPECIAL) return infinity(negative);
    return {significand, static_cast<uint16_t>(exponent), negative};
}

// m shifted right by n, a lost bit kept in bit 0.
u128 shift_right_sticky(u128 m, int32_t n) {
    if (n <= 0) return m;
    if (n >= 128) return m != 0 ? 1 : 0;
    const bool sticky = (m & ((static_cast<u128>(1) << n) - 1)) != 0;
    return (m >> n) | static_cast<u128>(sticky);
}

// (high x 2^64) / divisor and its remainder, for high below the divisor:
// one 128-by-64-bit divide, whose quotient then fits in 64 bits.
uint64_t divide_high(uint64_t high, uint64_t divisor, uint64_t& remainder) {
#if defined(__x86_64__)
    uint64_t quotient = 0;
    __asm__("divq %[divisor]"
            : "=a"(quotient), "=d"(remainder)
            : "a"(uint64_t{0}), "d"(high), [divisor] "rm"(divisor)
            : "cc");
    return quotient;
#else
    const u128 dividend = static_cast<u128>(high) << 64;
    remainder = static_cast<uint64_t>(dividend % divisor);
    return static_cast<uint64_t>(dividend / divisor);
#endif
}

// The integer square root of n and what is left over.
u128 integer_sqrt(u128 n, u128& remainder) {
    u128 root = 0;
    u128 bit = static_cast<u128>(1) << 126;
    while (bit > n) bit >>= 2;
    while (bit != 0) {
        if (n >= root + bit) {
            n -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    remainder = n;
    return root;
}

}  // namespace

Extended ext_from_int32(int32_t v) {
    if (v == 0) return zero(0);
    const uint64_t magnitude = v < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
    const int shift = std::countl_zero(magnitude);
    return {magnitude << shift, static_cast<uint16_t>(EXT_EXPONENT_BIAS + 63 - shift), static_cast<uint16_t>(v < 0)};
}

Extended ext_from_double(double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    const uint16_t negative = static_cast<uint16_t>(bits >> 63);
    const int32_t exponent = static_cast<int32_t>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((1ULL << 52) - 1);
    if (exponent == 0x7FF) {
        if (fraction == 0) return infinity(negative);
        return {INTEGER_BIT | QUIET_BIT | (fraction << 11), EXT_EXPONENT_SPECIAL, negative};
    }
    if (exponent == 0) {
        if (fraction == 0) return zero(negative);
        // A denormal double is a normal extended number.
        const int shift = std::countl_zero(fraction);
        return {fraction << shift, static_cast<uint16_t>(EXT_EXPONENT_BIAS - 1011 - shift), negative};
    }
    return {(INTEGER_BIT >> 11 | fraction) << 11, static_cast<uint16_t>(exponent - 1023 + EXT_EXPONENT_BIAS), negative};
}

Extended ext_add(Extended a, Extended b) {
    if (is_nan(a) || is_nan(b)) return pass_nan(a, b);
    if (is_infinity(a) && is_infinity(b)) return a.negative == b.negative ? a : default_nan();
    if (is_infinity(a)) return a;
    if (is_infinity(b)) return b;
    if (is_zero(a) && is_zero(b)) return zero(a.negative & b.negative);
    if (is_zero(a)) return b;
    if (is_zero(b)) return a;
    // a becomes the one of larger magnitude.
    if (b.exponent > a.exponent || (b.exponent == a.exponent && b.significand > a.significand)) {
        const Extended t = a;
        a = b;
        b = t;
    }
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // Both significands from bit 126 down, the smaller moved to the larger's scale.
    const u128 big = static_cast<u128>(x.significand) << 63;
    const u128 small = shift_right_sticky(static_cast<u128>(y.significand) << 63, x.exponent - y.exponent);
    if (a.negative == b.negative) return round_and_pack(a.negative, x.exponent + 1, big + small);
    const u128 difference = big - small;
    if (difference == 0) return zero(0);
    return round_and_pack(a.negative, x.exponent + 1, difference);
}

Extended ext_mul(Extended a, Extended b) {
    if (is_nan(a) || is_nan(b)) return pass_nan(a, b);
    const uint16_t negative = a.negative ^ b.negative;
    if (is_infinity(a) || is_infinity(b)) {
        if (is_zero(a) || is_zero(b)) return default_nan();
        return infinity(negative);
    }
    if (is_zero(a) || is_zero(b)) return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    const u128 product = static_cast<u128>(x.significand) * y.significand;
    return round_and_pack(negative, x.exponent + y.exponent - EXT_EXPONENT_BIAS + 1, product);
}

Extended ext_div(Extended a, Extended b) {
    if (is_nan(a) || is_nan(b)) return pass_nan(a, b);
    const uint16_t negative = a.negative ^ b.negative;
    if (is_infinity(a)) return is_infinity(b) ? default_nan() : infinity(negative);
    if (is_infinity(b)) return zero(negative);
    if (is_zero(b)) return is_zero(a) ? default_nan() : infinity(negative);
    if (is_zero(a)) return zero(negative);
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // 66 or 67 bits of the quotient, then the remainder as a sticky bit.
    // Both significands have their top bit set, so the first 65 bits are a
    // 1 where the dividend's is the larger, then one 64-bit quotient.
    const bool larger = x.significand >= y.significand;
    uint64_t rest = 0;
    u128 quotient = divide_high(larger ? x.significand - y.significand : x.significand, y.significand, rest);
    if (larger) quotient |= static_cast<u128>(1) << 64;
    u128 remainder = rest;
    for (int i = 0; i < 2; ++i) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= y.significand) {
            remainder -= y.significand;
            quotient |= 1;
        }
    }
    quotient |= static_cast<u128>(remainder != 0);
    return round_and_pack(negative, x.exponent - y.exponent + EXT_EXPONENT_BIAS + 61, quotient);
}

Extended ext_sqrt(Extended a) {
    if (is_nan(a)) return pass_nan(a, a);
    if (is_zero(a)) return a;
    if (a.negative) return default_nan();
    if (is_infinity(a)) return a;
    const Unpacked x = unpack(a);
    // a = n x 2^power with n of 127 or 128 bits and power even, so that the
    // root of n has 64 bits. A root never lies half-way between two
    // integers, so rounding it to the nearest needs only the remainder.
    const int32_t power_of_significand = x.exponent - EXT_EXPONENT_BIAS - 63;
    const int shift = (power_of_significand - 63) % 2 == 0 ? 63 : 64;
    const u128 n = static_cast<u128>(x.significand) << shift;
    u128 remainder = 0;
    uint64_t root = static_cast<uint64_t>(integer_sqrt(n, remainder));
    if (remainder > root) ++root;
    const int32_t power = (power_of_significand - shift) / 2;
    return {root, static_cast<uint16_t>(EXT_EXPONENT_BIAS + 63 + power), 0};
}

int ext_compare(Extended a, Extended b) {
    if (is_nan(a) || is_nan(b)) return EXT_UNORDERED;
    if (is_zero(a) && is_zero(b)) return 0;
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int order = 0;
    if (a.exponent != b.exponent)
        order = a.exponent < b.exponent ? -1 : 1;
    else if (a.significand != b.significand)
        order = a.significand < b.significand ? -1 : 1;
    return a.negative ? -order : order;
}

int32_t ext_to_int32(Extended a) {
    if (is_special(a)) return INT32_MIN;
    if (is_zero(a)) return 0;
    const Unpacked x = unpack(a);
    const int32_t power = x.exponent - EXT_EXPONENT_BIAS;
    if (power < 0) return 0;
    if (power > 31) return INT32_MIN;
    const uint64_t magnitude = x.significand >> (63 - power);
    if (a.negative) {
        if (magnitude > 1ULL << 31) return INT32_MIN;
        return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    }
    if (magnitude > INT32_MAX) return INT32_MIN;
    return static_cast<int32_t>(magnitude);
}
