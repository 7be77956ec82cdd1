// The server's hash and base64 against their standards' own vectors: a
// token's hash is only ever compared with another of the server's, so a
// wrong hash would show nowhere else.
#include <gtest/gtest.h>

#include "base64.h"
#include "sha256.h"

TEST(ServerDigests, Sha256GivesTheStandardsVectors) {
    // clang-format off
    const struct { std::string text; const char* hash; } cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        // 448 bits: the padding takes a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(server::sha256_hex(c.text), c.hash) << c.text.substr(0, 60);
}

TEST(ServerDigests, Base64GivesAndReadsTheStandardsVectors) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(server::encode_base64(bytes), text);
        std::string back = "left over";
        EXPECT_TRUE(server::decode_base64(text, back)) << text;
        EXPECT_EQ(back, bytes) << text;
    }
    // What a roster's base64 may also be: unpadded, in the URL's alphabet,
    // broken into lines; and every byte value goes through.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::pair<std::string, std::string> also[] = {
        {"Zg", "f"},
        {"Zm8", "fo"},
        {"Zm9vYg", "foob"},
        {"Zm9v\r\nYmFy\n", "foobar"},
        {" Zm 9v ", "foo"},
        {"-_-_", "\xfb\xff\xbf"},
        {"+/+/", "\xfb\xff\xbf"},
        {server::encode_base64(all), all},
    };
    for (const auto& [text, bytes] : also) {
        std::string back;
        EXPECT_TRUE(server::decode_base64(text, back)) << text;
        EXPECT_EQ(back, bytes) << text;
    }
    for (const char* wrong : {"!!!", "Zg=a", "Zg===", "Z", "Zm9vY", "Zm9v\tYmFy", "Zm9v.", "Zg==Zg=="}) {
        std::string back;
        EXPECT_FALSE(server::decode_base64(wrong, back)) << wrong;
    }
}
