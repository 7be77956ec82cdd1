// The console stream's own formatting against the C library's, for every
// conversion the game's text uses and the edges of each; and the formats it
// leaves to the C library.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "toolkit/format.h"

namespace {

// Leaves 47 characters of text and the terminating zero.
constexpr size_t ROOM = 48;
// Stands for a negative result from scr_format, so a refusal can be compared like any other text.
const std::string LEFT_TO_LIBRARY = "<left to the library>";

std::string ours_of_list(const char* format, va_list args) {
    char out[ROOM];
    const int n = scr_format(out, sizeof out, format, args);
    // Built from the returned length, not up to the first zero byte, so a %c given 0 still shows
    // in the comparison.
    return n < 0 ? LEFT_TO_LIBRARY : std::string(out, static_cast<size_t>(n));
}

// The attribute has the compiler check the arguments against the format, as it does for printf.
__attribute__((format(printf, 1, 2))) std::string ours(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ours_of_list(format, args);
    va_end(args);
    return text;
}

// A format the compiler would not let through.
std::string ours_unchecked(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = ours_of_list(format, args);
    va_end(args);
    return text;
}

__attribute__((format(printf, 1, 2))) std::string library(const char* format, ...) {
    char out[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, sizeof out, format, args);
    va_end(args);
    return std::string(out, static_cast<size_t>(n));
}

TEST(Format, TheGamesConversionsAsTheLibraryFormatsThem) {
    // The lengths 0, 2, 9 and 26 fall short of and run past the field widths: in %-20s the last
    // name is neither padded nor cut.
    const char* const names[] = {"", "Al", "Candidate", "A name of twenty-six chars"};
    for (const char* name : names) {
        EXPECT_EQ(ours("%s's Turn", name), library("%s's Turn", name)) << name;
        EXPECT_EQ(ours("File: %-20s", name), library("File: %-20s", name)) << name;
        EXPECT_EQ(ours("%-10s Intellect%3d", name, 7), library("%-10s Intellect%3d", name, 7)) << name;
        EXPECT_EQ(ours("[%12s]", name), library("[%12s]", name)) << name;
        // A negative precision counts as none given, 0 prints nothing, and 3 turns Candidate into
        // Can.
        for (int room : {-1, 0, 1, 3, 9, 40})
            EXPECT_EQ(ours("%.*s|", room, name), library("%.*s|", room, name)) << name << " " << room;
        EXPECT_EQ(ours("%.4s|%.0s|%.30s", name, name, name), library("%.4s|%.0s|%.30s", name, name, name)) << name;
    }
    const int numbers[] = {0, 7, -7, 42, 999, 1000, -1000, 12345, INT_MAX, INT_MIN};
    for (int v : numbers) {
        EXPECT_EQ(ours("== %d. day ==", v), library("== %d. day ==", v)) << v;
        // INT_MIN takes 11 characters in each of the four fields; with three bars that makes 47,
        // exactly what the buffer holds.
        EXPECT_EQ(ours("%3d|%2d|%-5d|%1d", v, v, v, v), library("%3d|%2d|%-5d|%1d", v, v, v, v)) << v;
        // Multiplied as a long, so the larger values go beyond the range of int.
        EXPECT_EQ(ours("%ld", static_cast<long>(v) * 1000), library("%ld", static_cast<long>(v) * 1000)) << v;
    }
    EXPECT_EQ(ours("%ld %ld", LONG_MAX, LONG_MIN), library("%ld %ld", LONG_MAX, LONG_MIN));
    // %c converts its argument to unsigned char, so 0x1FF prints byte 0xFF and -3 prints 0xFD.
    for (int c : {int{'a'}, int{' '}, int{'|'}, 0, 0x82, 0xDB, 0x1FF, -3})
        EXPECT_EQ(ours("<%c>%3c%-2c.", c, c, c), library("<%c>%3c%-2c.", c, c, c)) << c;
    EXPECT_EQ(ours("100%% %s", "sure"), library("100%% %s", "sure"));
    EXPECT_EQ(ours("\n\n%d%s", 3, " )\n"), library("\n\n%d%s", 3, " )\n"));
    EXPECT_EQ(ours("no conversion at all"), library("no conversion at all"));
}

// Each format here must be refused as a whole; text already produced before the refusal does not
// count.
TEST(Format, LeavesOtherFormatsAndLongOutputToTheLibrary) {
    EXPECT_EQ(ours("%x", 255u), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%05d", 7), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%+d", 7), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("% d", 7), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%*d", 4, 7), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%.3d", 7), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%u", 7u), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%lld", 7LL), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%lc", static_cast<wint_t>('a')), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%f", 1.5), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%s then %x", "first", 1u), LEFT_TO_LIBRARY) << "a later conversion counts too";
    EXPECT_EQ(ours_unchecked("at the end %"), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours_unchecked("%-%"), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours_unchecked("%s", static_cast<const char*>(nullptr)), LEFT_TO_LIBRARY);
    // Output that does not fit, by a byte or by far.
    const std::string fits(ROOM - 1, 'x'), just_over(ROOM, 'x');
    // 47 characters and the terminator fill the 48 bytes; one character more is refused on the
    // next line.
    EXPECT_EQ(ours("%s", fits.c_str()), fits);
    EXPECT_EQ(ours("%s", just_over.c_str()), LEFT_TO_LIBRARY);
    EXPECT_EQ(ours("%100d", 1), LEFT_TO_LIBRARY);
    // The width is larger than an int can hold, so reading its digits must not wrap round to a
    // small width that seems to fit.
    EXPECT_EQ(ours_unchecked("%-99999999999s|", "wide"), LEFT_TO_LIBRARY);
}

}  // namespace
