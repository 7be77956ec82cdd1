// The PC's extended reals in integers: the game's own cases, then every
// operation on a large random sample against the x86-64 coprocessor's
// long double, bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>

#include "campaign/real_math.h"
#include "pc/extended.h"

namespace {

Extended ext(int32_t v) { return ext_from_int32(v); }

TEST(Extended, TheGamesKnownCases) {
    // A bar of 21 out of 25 at 150 pixels: the quotient first, then 125, not 126.
    EXPECT_EQ(ext_to_int32(ext_mul(ext_div(ext(21), ext(25)), ext(150))), 125);
    // The constant 0.6 lies just below 0.6.
    const struct {
        int32_t v;
        int32_t cut;
    } cuts[] = {{100, 59}, {5, 2}, {7, 4}, {10, 5}, {-10, -5}, {12, 7}, {1, 0}};
    for (const auto& c : cuts) {
        EXPECT_EQ(ext_to_int32(ext_mul(ext(c.v), ext_from_double(0.6))), c.cut) << c.v;
    }
    // A speech with reach 16 and intellect 10: sqrt(16) x (0 + 10 x 1.5) = 60.
    const Extended strength = ext_add(ext(0), ext_mul(ext(10), ext_from_double(1.5)));
    EXPECT_EQ(ext_to_int32(ext_mul(ext_sqrt(ext(16)), strength)), 60);
    // The square root of a negative reach is no number, above nothing and below nothing.
    const Extended none = ext_mul(ext_sqrt(ext(-4)), strength);
    EXPECT_EQ(ext_compare(none, ext(0)), EXT_UNORDERED);
    EXPECT_EQ(ext_to_int32(none), INT32_MIN);
}

// The bar's height the long way: the quotient, the product, then held to
// 0..150 and truncated, every step in extended precision.
int32_t bar_height_the_long_way(int32_t value, int32_t total) {
    if (total == 0) return 0;
    const Extended height = ext_mul(ext_div(ext(value), ext(total)), ext(150));
    const int above_zero = ext_compare(height, ext(0));
    if (above_zero != 1) return 0;
    const int to_top = ext_compare(height, ext(150));
    if (to_top == 0 || to_top == 1) return 150;
    return ext_to_int32(height);
}

TEST(Extended, BarHeightsOnEitherSideOfWholePixels) {
    // clang-format off
    const struct {
        int32_t value, total, height;
    } bars[] = {
        // Whole numbers of pixels whose roundings land just below them.
        {21, 25, 125}, {21, 50, 62}, {39, 50, 116}, {84, 100, 125}, {105, 125, 125},
        // Whole numbers that come out whole.
        {1, 3, 50}, {2, 3, 100}, {1, 6, 25}, {1, 150, 1}, {149, 150, 149},
        // No bar, a full bar, and past either end.
        {0, 7, 0}, {7, 7, 150}, {1, 1, 150}, {-1, 3, 0}, {4, 3, 150}, {0, -5, 0},
        // A negative total.
        {-3, -4, 112}, {3, -4, 0},
        // Shares between whole pixels.
        {13, 100, 19}, {29, 100, 43}, {57, 100, 85}, {3, 1000, 0},
        // The largest totals, where a share lies closest to a whole pixel.
        {INT32_MAX, INT32_MAX, 150}, {INT32_MAX - 1, INT32_MAX, 149}, {1, INT32_MAX, 0},
        {14316557, INT32_MAX, 0}, {14316558, INT32_MAX, 1}, {2133166993, 2147483550, 149},
    };
    // clang-format on
    for (const auto& b : bars) {
        EXPECT_EQ(bar_height(b.value, b.total), b.height) << b.value << "/" << b.total;
        EXPECT_EQ(bar_height_the_long_way(b.value, b.total), b.height) << b.value << "/" << b.total;
    }
    // Around every whole pixel of a few totals, small and large.
    for (const int32_t total : {1, 7, 25, 150, 151, 3000, 99991, 1 << 20, INT32_MAX - 6, INT32_MAX}) {
        for (int32_t pixel = 0; pixel <= 150; ++pixel) {
            const int64_t on = static_cast<int64_t>(total) * pixel / 150;
            for (int64_t value = on - 2; value <= on + 2; ++value) {
                if (value < INT32_MIN || value > INT32_MAX) continue;
                const auto v = static_cast<int32_t>(value);
                ASSERT_EQ(bar_height(v, total), bar_height_the_long_way(v, total)) << v << "/" << total;
            }
        }
    }
}

TEST(Extended, ZerosSignsAndTheIntegerStore) {
    EXPECT_EQ(ext_compare(ext_from_double(-0.0), ext(0)), 0);
    EXPECT_EQ(ext_add(ext(5), ext(-5)).negative, 0);  // x - x is +0
    EXPECT_EQ(ext_add(ext_from_double(-0.0), ext_from_double(-0.0)).negative, 1);
    // clang-format off
    const struct {
        double d;
        int32_t i;
    } stores[] = {
        {2147483647.9, INT32_MAX}, {-2147483648.9, INT32_MIN}, {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN}, {1e300, INT32_MIN},         {-0.99, 0},
        {0.99, 0},                  {-7.5, -7},                 {4e-320, 0},
        {INFINITY, INT32_MIN},      {-INFINITY, INT32_MIN},     {NAN, INT32_MIN},
    };
    // clang-format on
    for (const auto& s : stores) EXPECT_EQ(ext_to_int32(ext_from_double(s.d)), s.i) << s.d;
}

#if defined(__x86_64__) && LDBL_MANT_DIG == 64

Extended from_native(long double v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    Extended e{};
    std::memcpy(&e.significand, bytes, 8);
    uint16_t top = 0;
    std::memcpy(&top, bytes + 8, 2);
    e.exponent = top & 0x7FFF;
    e.negative = top >> 15;
    return e;
}

long double to_native(Extended e) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &e.significand, 8);
    const uint16_t top = static_cast<uint16_t>(e.exponent | e.negative << 15);
    std::memcpy(bytes + 8, &top, 2);
    long double v = 0;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

// The coprocessor's own integer store with truncation, defined for every value.
int32_t native_store(long double v) {
    int32_t out = 0;
    asm("fisttpl %0" : "=m"(out) : "t"(v) : "st");
    return out;
}

std::string show(Extended e) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%04x:%016llx", e.negative ? '-' : '+', e.exponent,
                  static_cast<unsigned long long>(e.significand));
    return text;
}

bool same_bits(Extended a, Extended b) {
    return a.significand == b.significand && a.exponent == b.exponent && a.negative == b.negative;
}

// Operands of every kind the operations must handle: the game's integers and
// doubles, whole random significands, significands with few bits (whose
// sums, products and quotients land on ties), neighbours of one exponent,
// denormals, and now and then a zero, an infinity or a NaN.
class Operands {
public:
    explicit Operands(uint32_t seed) : bits_(seed) {}

    Extended next(int32_t exponent_near) {
        const uint64_t kind = bits_() % 100;
        Extended e{};
        if (kind < 10) return ext(static_cast<int32_t>(bits_()));
        if (kind < 15) return ext(static_cast<int32_t>(bits_() % 2001) - 1000);
        if (kind < 25) {
            double d = 0;
            const uint64_t raw = bits_();
            std::memcpy(&d, &raw, sizeof d);
            return ext_from_double(d);
        }
        if (kind < 26) return ext(0);
        if (kind < 27) return {1ULL << 63, EXT_EXPONENT_SPECIAL, static_cast<uint16_t>(bits_() & 1)};
        if (kind < 28) return {(3ULL << 62) | (bits_() >> 20), EXT_EXPONENT_SPECIAL, 0};
        e.significand = bits_() | 1ULL << 63;
        if (kind < 60) {
            const int keep = 1 + static_cast<int>(bits_() % 40);
            e.significand &= ~0ULL << (64 - keep);
        }
        const int32_t spread = kind < 95 ? 70 : 16000;
        int32_t exponent = exponent_near + static_cast<int32_t>(bits_() % (2 * spread + 1)) - spread;
        if (exponent < 1) exponent = 1;
        if (exponent > 32766) exponent = 32766;
        e.exponent = static_cast<uint16_t>(exponent);
        if (kind >= 98) {
            e.exponent = 0;
            e.significand >>= 1 + bits_() % 63;
        }
        e.negative = bits_() & 1;
        return e;
    }

    int32_t exponent() { return 16383 + static_cast<int32_t>(bits_() % 400) - 200; }

private:
    std::mt19937_64 bits_;
};

constexpr int SAMPLE = 1000000;

TEST(Extended, ConversionsMatchTheCoprocessor) {
    std::mt19937_64 bits(1);
    for (int i = 0; i < SAMPLE; ++i) {
        const int32_t v = static_cast<int32_t>(bits());
        ASSERT_TRUE(same_bits(ext(v), from_native(static_cast<long double>(v)))) << v;
        uint64_t raw = bits();
        if (i % 4 == 0) raw &= 0x800FFFFFFFFFFFFFULL;  // a denormal double
        double d = 0;
        std::memcpy(&d, &raw, sizeof d);
        if (std::isnan(d)) continue;  // the coprocessor keeps a signalling double's payload as is
        volatile long double native = d;
        ASSERT_TRUE(same_bits(ext_from_double(d), from_native(native))) << raw;
    }
    for (int32_t v : {0, 1, -1, INT32_MAX, INT32_MIN, 1 << 30}) {
        EXPECT_TRUE(same_bits(ext(v), from_native(static_cast<long double>(v)))) << v;
    }
}

// Each operation on a and b against the coprocessor; the number of mismatches.
int compare_with_coprocessor(Extended a, Extended b) {
    int mismatches = 0;
    volatile long double x = to_native(a);
    volatile long double y = to_native(b);
    const struct {
        const char* name;
        Extended ours;
        long double native;
    } results[] = {
        {"+", ext_add(a, b), x + y},
        {"x", ext_mul(a, b), x * y},
        {"/", ext_div(a, b), x / y},
        {"sqrt", ext_sqrt(a), sqrtl(x)},
    };
    for (const auto& r : results) {
        const Extended native = from_native(r.native);
        if (!same_bits(r.ours, native)) {
            ++mismatches;
            ADD_FAILURE() << show(a) << " " << r.name << " " << show(b) << ": " << show(r.ours) << ", the coprocessor "
                          << show(native);
        }
    }
    const int order = x < y ? -1 : x == y ? 0 : x > y ? 1 : EXT_UNORDERED;
    if (ext_compare(a, b) != order) {
        ++mismatches;
        ADD_FAILURE() << show(a) << " against " << show(b);
    }
    if (ext_to_int32(a) != native_store(x)) {
        ++mismatches;
        ADD_FAILURE() << show(a) << " stored as " << ext_to_int32(a);
    }
    return mismatches;
}

TEST(Extended, ArithmeticMatchesTheCoprocessorBitForBit) {
    Operands operands(2);
    int mismatches = 0;
    for (int i = 0; i < SAMPLE && mismatches < 10; ++i) {
        const int32_t near = operands.exponent();
        mismatches += compare_with_coprocessor(operands.next(near), operands.next(near));
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Extended, EdgesMatchTheCoprocessor) {
    // The root of 2^63 + 1 lies just below a half-way point; the largest and
    // smallest numbers, denormals on both sides of the smallest normal,
    // neighbours of a power of two.
    const uint64_t top = 1ULL << 63;
    // clang-format off
    const Extended edges[] = {
        {top + 1, 16383, 0},     {top + 1, 16384, 0},      {~0ULL, 16383, 0},
        {~0ULL, 16384, 0},       {top, 16383, 0},          {top, 16383, 1},
        {~0ULL, 32766, 0},       {top, 1, 0},              {~0ULL >> 1, 0, 0},
        {1, 0, 0},               {top | 1, 1, 1},          {3, 0, 1},
        {top, 32766, 1},         {~0ULL - 1, 16400, 0},    {top + 3, 16300, 0},
        {0, 0, 1},               {top, EXT_EXPONENT_SPECIAL, 0},
        {3ULL << 62, EXT_EXPONENT_SPECIAL, 1},
    };
    // clang-format on
    int mismatches = 0;
    for (const Extended& a : edges) {
        for (const Extended& b : edges) mismatches += compare_with_coprocessor(a, b);
    }
    EXPECT_EQ(mismatches, 0);
}

// The game's steps as the coprocessor works them out.
int32_t native_gain(int32_t reach, long double strength) {
    long double gain = sqrtl(static_cast<long double>(reach)) * strength;
    if (!(gain > 0.0L)) return 0;
    if (gain >= 2147483647.0L) return INT32_MAX;
    return static_cast<int32_t>(gain);
}

int32_t native_bar_height(int32_t value, int32_t total) {
    if (total == 0) return 0;
    long double height = static_cast<long double>(value) / static_cast<long double>(total) * 150;
    if (!(height > 0.0L)) return 0;
    if (height >= 150) return 150;
    return static_cast<int32_t>(height);
}

TEST(Extended, TheGamesStepsMatchTheCoprocessor) {
    for (int32_t v = INT16_MIN; v <= INT16_MAX; ++v) {
        const long double six_tenths = 0.6;
        ASSERT_EQ(support_cut(static_cast<int16_t>(v)), static_cast<int16_t>(v * six_tenths)) << v;
        ASSERT_EQ(times_one_and_half(v), static_cast<int32_t>(v * 1.5L)) << v;
    }
    for (int32_t total = 1; total <= 400; ++total) {
        for (int32_t value = -10; value <= total + 10; ++value) {
            ASSERT_EQ(bar_height(value, total), native_bar_height(value, total)) << value << "/" << total;
        }
    }
    std::mt19937 bits(3);
    for (int i = 0; i < SAMPLE / 4; ++i) {
        // Totals of long campaigns with the computer's 1.5 reach past 16 bits.
        const int32_t total = static_cast<int32_t>(bits() % 400000) - 1000;
        const int32_t value = static_cast<int32_t>(bits() % 400000) - 1000;
        ASSERT_EQ(bar_height(value, total), native_bar_height(value, total)) << value << "/" << total;
        const int32_t reach = static_cast<int32_t>(bits() % 70000) - 100;
        const int32_t r = static_cast<int32_t>(bits() % 10);
        const int32_t trait = static_cast<int16_t>(bits());
        ASSERT_EQ(speech_gain(reach, r, trait), native_gain(reach, r + trait * 1.5L))
            << reach << " " << r << " " << trait;
        ASSERT_EQ(performance_gain(reach, r + trait * 2), native_gain(reach, r + trait * 2))
            << reach << " " << r << " " << trait;
    }
}

#endif

}  // namespace
