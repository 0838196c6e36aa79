#include "Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Bytes(const ByteBlock& block)
{
    return std::string(reinterpret_cast<const char*>(block.Bytes()), block.Length());
}

} // namespace

TEST(Base64Test, EncodesWithPaddingAndTheFullAlphabet)
{
    struct Case {
        std::string bytes;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"", L""},
        {"f", L"Zg=="},
        {"fo", L"Zm8="},
        {"foo", L"Zm9v"},
        {"foobar", L"Zm9vYmFy"},
        {":", L"Og=="},
        {"admin:1234", L"YWRtaW46MTIzNA=="},
        {std::string("\xFB\xFF\xBF\x00", 4), L"+/+/AA=="},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text, Base64Encode(c.bytes.data(), static_cast<int32_t>(c.bytes.size())).Text())
            << c.bytes;
    }
    EXPECT_STREQ(L"", Base64Encode("abc", -1).Text());
}

TEST(Base64Test, DecodesWithTheRecordersQuirks)
{
    struct Case {
        const wchar_t* text;
        std::string bytes;
    };
    const Case cases[] = {
        {L"", ""},
        {L"Zm9vYmFy", "foobar"},
        {L"Zg==", "f"},
        {L"Zm8=", "fo"},
        {L"+/+/", "\xFB\xFF\xBF"},
        // A short last group is completed with "A": it yields three bytes.
        {L"Zm9vYg", std::string("foob\0\0", 6)},
        {L"Zg", std::string("f\0\0", 3)},
        // "=" drops a byte only in the third or fourth place of a group.
        {L"QQ=A", "A\xC0"},
        // Characters outside the alphabet count as 63 and are not skipped.
        {L"Zm9v\r\n", std::string("foo\xFF\xF0\0", 6)},
        {L"-_-_", "\xFF\xFF\xFF"},
    };
    for (const Case& c : cases) {
        const ByteBlock block = Base64Decode(c.text);
        EXPECT_EQ(c.bytes, Bytes(block)) << WideString(c.text).ToNarrow().Text();
        // The block stays terminated as narrow and as UTF-16 text.
        if (block.Bytes()) {
            EXPECT_EQ(0, block.Bytes()[block.Length()]);
            EXPECT_EQ(0, block.Bytes()[block.Length() + 1]);
        }
    }
}

TEST(Base64Test, RoundTripsEveryLengthAndByte)
{
    std::string bytes;
    for (int length = 0; length <= 300; ++length) {
        const WideString text = Base64Encode(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(static_cast<int32_t>((bytes.size() + 2) / 3 * 4), text.Length());
        EXPECT_EQ(bytes, Bytes(Base64Decode(text))) << length;
        bytes.push_back(static_cast<char>(length * 7 + 3));
    }
}
