/*
 * Tests WideString: construction and assignment from narrow, wide and null sources, comparison,
 * search, splitting, number parsing and formatting, case mapping and narrowing. Null sources give
 * an empty string whose Text() still points at a terminator, and copying follows the first
 * terminator rather than the length of the source array.
 */
#include "WideString.h"

#include <gtest/gtest.h>

TEST(WideStringTest, EmptyFromDefaultAndNullPointers)
{
    const WideString values[] = {WideString(), WideString(static_cast<const char*>(nullptr)),
                                 WideString(static_cast<const wchar_t*>(nullptr))};
    for (const WideString& value : values) {
        EXPECT_EQ(0, value.Length());
        ASSERT_NE(nullptr, value.Text());
        EXPECT_EQ(L'\0', value.Text()[0]);
    }
}

TEST(WideStringTest, CopyStopsAtEmbeddedNul)
{
    const wchar_t raw[] = {L'a', L'b', L'\0', L'c', L'd', L'\0'};
    WideString source(raw);
    // The source was built from raw up to its first L'\0', so "cd" never became part of it.
    WideString copy(source);
    EXPECT_EQ(2, copy.Length());
    EXPECT_STREQ(L"ab", copy.Text());
}

TEST(WideStringTest, AssignHandlesSelfAndAllSourceKinds)
{
    WideString value(L"keep");
    const WideString& alias = value;
    // Assigning the string to itself, and Assign from its own Text(), must leave "keep" intact.
    value = alias;
    EXPECT_STREQ(L"keep", value.Text());
    value.Assign(value.Text());
    EXPECT_STREQ(L"keep", value.Text());
    // A narrow source is widened, giving six code units for "narrow".
    value.Assign("narrow");
    EXPECT_STREQ(L"narrow", value.Text());
    EXPECT_EQ(6, value.Length());
    value.Assign(static_cast<const char*>(nullptr));
    EXPECT_EQ(0, value.Length());
}

TEST(WideStringTest, ConcatAndAppend)
{
    const WideString base(L"ab");
    // Concat returns a new string and leaves base unchanged; a null pointer adds nothing.
    EXPECT_STREQ(L"abcd", base.Concat(WideString(L"cd")).Text());
    EXPECT_STREQ(L"abcd", base.Concat("cd").Text());
    EXPECT_STREQ(L"ab", base.Concat(static_cast<const wchar_t*>(nullptr)).Text());
    EXPECT_STREQ(L"ab", base.Text());

    WideString grown(L"x");
    // Append returns the string itself, so calls chain.
    grown.Append(WideString(L"yz")).Append("!");
    EXPECT_STREQ(L"xyz!", grown.Text());
    EXPECT_EQ(4, grown.Length());
}

TEST(WideStringTest, Comparisons)
{
    const WideString mixed(L"Kavrilone");
    EXPECT_TRUE(mixed.Equals(WideString(L"Kavrilone")));
    EXPECT_TRUE(mixed.Equals("Kavrilone"));
    EXPECT_TRUE(mixed.Equals(L"Kavrilone"));
    EXPECT_FALSE(mixed.Equals(WideString(L"KAVRILONE")));
    EXPECT_TRUE(mixed.NotEquals("kavrilone"));
    EXPECT_TRUE(mixed.EqualsNoCase(WideString(L"KAVRILONE")));
    EXPECT_TRUE(EqualsNoCase(WideString(L"content-length"), WideString(L"Content-Length")));
    // Ignoring case still needs equal lengths: a string one character shorter differs.
    EXPECT_FALSE(mixed.EqualsNoCase(WideString(L"Kavrilon")));
    // Identifiers compare by code unit: an invisible soft hyphen is not ignored.
    EXPECT_FALSE(WideString(L"ab").Equals(L"a\u00ADb"));
}

TEST(WideStringTest, Find)
{
    const WideString text(L"manifest.xml");
    // An empty pattern is found at 0; otherwise Find gives the start index, 8 for ".xml" in
    // "manifest.xml", or -1.
    EXPECT_EQ(0, text.Find(WideString()));
    EXPECT_EQ(8, text.Find(WideString(L".xml")));
    EXPECT_EQ(-1, text.Find(WideString(L".zip")));
}

TEST(WideStringTest, SplitDropsEmptyTokens)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* delimiters;
        std::vector<std::wstring> tokens;
    };
    // Any character of the delimiter set splits, and runs of them give no empty tokens: " 1.4
    // .0.2" with ". " yields 1, 4, 0, 2.
    const Case cases[] = {
        {L"a::b:", L":", {L"a", L"b"}},
        {L"", L":", {}},
        {L":::", L":", {}},
        {L" 1.4 .0.2", L". ", {L"1", L"4", L"0", L"2"}},
        {L"whole", L":", {L"whole"}},
    };
    for (const Case& c : cases) {
        const WideString text(c.text);
        const WideStringList tokens = text.Split(WideString(c.delimiters));
        ASSERT_EQ(c.tokens.size(), tokens.size()) << "splitting \"" << testing::PrintToString(std::wstring(c.text));
        for (size_t i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(c.tokens[i], std::wstring(tokens[i].Text()));
        // Splitting leaves the source text unchanged.
        EXPECT_STREQ(c.text, text.Text());
    }
}

TEST(WideStringTest, NumbersAndFormatting)
{
    // ToInt reads leading digits and stops at the first other character: "12ab" gives 12, "ab"
    // gives 0.
    EXPECT_EQ(12, WideString(L"12ab").ToInt());
    EXPECT_EQ(0, WideString(L"ab").ToInt());
    // "1F" is 16 + 15 = 31; text without hex digits gives 0.
    EXPECT_EQ(31, WideString(L"1F").ParseHex());
    EXPECT_EQ(0, WideString(L"xyz").ParseHex());
    // "1FF" is 511 in full, which does not fit a byte; ParseHexByte gives 255.
    EXPECT_EQ(255, WideString(L"1FF").ParseHexByte());
    EXPECT_STREQ(L"-5", WideString::FromInt(-5).Text());
    EXPECT_STREQ(L"1.4.0.2", WideString::Format(L"%d.%d.%d.%d", 1, 4, 0, 2).Text());
    // A format without arguments passes its text through.
    EXPECT_STREQ(L"\r\n", WideString::Format(L"\r\n").Text());
    // %s takes a narrow char pointer here, as the "host" argument shows.
    EXPECT_STREQ(L"port 80 of host", WideString::Format(L"port %d of %s", 80, "host").Text());
}

TEST(WideStringTest, FormatCutsLongOutputInsideItsBuffer)
{
    std::string longText(3000, 'x');
    const WideString formatted = WideString::Format(L"%s", longText.c_str());
    // 3000 characters come back as 999: overlong output is cut rather than failing.
    EXPECT_EQ(999, formatted.Length());
}

TEST(WideStringTest, CaseAndNarrowConversion)
{
    EXPECT_STREQ(L"robot.dll", WideString(L"Robot.DLL").ToLower().Text());
    const NarrowString narrow = WideString(L"Win32").ToNarrow();
    EXPECT_EQ(5, narrow.Length());
    EXPECT_STREQ("Win32", narrow.Text());
    // An empty string narrows to an empty string.
    EXPECT_EQ(0, WideString().ToNarrow().Length());
}
