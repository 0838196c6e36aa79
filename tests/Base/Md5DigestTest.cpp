/*
 * Tests MD5 hashing: the one-shot Hex call against the reference vectors, and Update calls closed
 * by Finish, which must give the digest of the whole input and refuse any call after it.
 */
#include "Md5Digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Md5DigestTest, MatchesTheReferenceDigests)
{
    struct Case {
        const char* text;
        const wchar_t* digest;
    };
    // RFC 1321, appendix A.5.
    const Case cases[] = {
        {"", L"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", L"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", L"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", L"f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         L"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.digest, Md5Digest::Hex(c.text, static_cast<int32_t>(strlen(c.text))).Text()) << c.text;
}

TEST(Md5DigestTest, PiecesGiveTheDigestOfTheWhole)
{
    const std::string million(1000000, 'a');
    Md5Digest digest;
    // 1000000 = 244 × 4093 + 1308, so pieces end mid-block and the last one is shorter.
    for (size_t at = 0; at < million.size(); at += 4093) {
        const size_t piece = million.size() - at < 4093 ? million.size() - at : 4093;
        ASSERT_TRUE(digest.Update(million.data() + at, static_cast<int32_t>(piece)));
    }
    uint8_t value[16];
    ASSERT_TRUE(digest.Finish(value));
    // The expected digest of one million 'a' characters.
    const uint8_t expected[16] = {0x77, 0x07, 0xd6, 0xae, 0x4e, 0x02, 0x7c, 0x70,
                                  0xee, 0xa2, 0xa9, 0x35, 0xc2, 0x29, 0x6f, 0x21};
    EXPECT_EQ(0, memcmp(expected, value, 16));
    // A finished digest takes nothing more.
    EXPECT_FALSE(digest.Update("a", 1));
    EXPECT_FALSE(digest.Finish(value));
}
