// What the server's limits count by, and the text it lets through, on
// their own: an address as the limits see it, the table of what each
// address did lately, and the characters a name or a chat line loses.
#include <gtest/gtest.h>

#include "address_limits.h"
#include "messages.h"

namespace {

TEST(ServerLimits, AnAddressCountsAsItselfAndAnIPv6NetworkAsOne) {
    struct address_case {
        const char* address;
        const char* counted_as;
    };
    // clang-format off
    const address_case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:0db8:0001:0002:0:0:0:9", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"fe80::1", "fe80::/64"},
        {"not an address", "not an address"},
    };
    // clang-format on
    for (const address_case& c : cases) EXPECT_EQ(server::address_key(c.address), c.counted_as) << c.address;
}

TEST(ServerLimits, TheTableOfAddressesForgetsThoseWithNothingLate) {
    server::address_times made(3600);
    for (int i = 0; i < 1000; ++i) made.add("2001:db8:0:" + std::to_string(i) + "::/64", 1000);
    made.add("198.51.100.1", 1000);
    made.add("198.51.100.1", 4000);
    EXPECT_EQ(made.count("198.51.100.1", 4000), 2u);
    EXPECT_EQ(made.count("198.51.100.1", 4600), 1u);
    EXPECT_EQ(made.count("203.0.113.1", 4600), 0u);
    made.forget_old(4600);
    EXPECT_EQ(made.addresses(), 1u);
    // One asked about once its times are all past goes too.
    EXPECT_EQ(made.count("198.51.100.1", 7600), 0u);
    EXPECT_EQ(made.addresses(), 0u);
}

TEST(ServerLimits, NamesAndChatLoseWhatTurnsOrHidesText) {
    struct text_case {
        const char* name;
        std::string in;
        std::string out;
    };
    // clang-format off
    const std::vector<text_case> cases = {
        {"plain", "Ambrose", "Ambrose"},
        {"accents and a sign", "J\xC3\xA9r\xC3\xB4me \xE2\x82\xAC", "J\xC3\xA9r\xC3\xB4me \xE2\x82\xAC"},
        {"controls", "a\tb\x7F" "c\xC2\x85" "d", "abcd"},
        {"right-to-left override", "Eve\xE2\x80\xAE" "live", "Evelive"},
        {"left-to-right override and pop", "\xE2\x80\xAD" "x\xE2\x80\xAC", "x"},
        {"embeddings", "\xE2\x80\xAA" "a\xE2\x80\xAB" "b", "ab"},
        {"isolates", "\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9", "abc"},
        {"direction marks", "a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C" "d", "abcd"},
        {"zero width space and joiners", "A\xE2\x80\x8B" "m\xE2\x80\x8C" "b\xE2\x80\x8D" "y", "Amby"},
        {"word joiner and byte order mark", "\xEF\xBB\xBF" "a\xE2\x81\xA0" "b", "ab"},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "abc"},
        {"Mongolian vowel separator", "a\xE1\xA0\x8E" "b", "ab"},
    };
    // clang-format on
    for (const text_case& c : cases) {
        std::string out;
        ASSERT_TRUE(server::plain_text(c.in, 24, out)) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
    }
    // What is dropped is not counted against the length.
    const std::string no_width = "\xE2\x80\x8B", turned = "\xE2\x80\xAE";
    std::string out;
    EXPECT_TRUE(server::plain_text("a" + no_width + "b" + turned + "c" + no_width, 3, out));
    EXPECT_EQ(out, "abc");
}

}  // namespace
