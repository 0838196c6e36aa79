/*
 * Checks, case by case, the rules for module cache entries: which file names count as plain, what
 * a hex digest is, when ModuleCacheName gives a name at all, and how PassesModuleCheck compares
 * bytes with a manifest entry. Each test stands alone, with no fixture or shared state.
 */
#include "ModuleCache.h"

#include <gtest/gtest.h>

#include <string>

#include "Md5Digest.h"

using namespace Tesmar::Kavrilone;

TEST(ModuleCacheTest, PlainFileNames)
{
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    // Plain names may hold non-ASCII letters. Rejected are empty and dot-only names, separators,
    // drive prefixes, stream colons, UNC paths, a trailing dot or space, control characters,
    // wildcards, and reserved device names with or without an extension. CONSOLE, COM10 and NULL
    // pass because they only begin like one.
    const Case cases[] = {
        {L"Robot.dll", true},
        {L"viewer-1.2_x86.dll", true},
        {L"\u9332\u5f71\u6a5f.dll", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L"..\\Robot.dll", false},
        {L"../Robot.dll", false},
        {L"sub/Robot.dll", false},
        {L"sub\\Robot.dll", false},
        {L"C:Robot.dll", false},
        {L"C:\\Windows\\Robot.dll", false},
        {L"Robot.dll:stream", false},
        {L"\\\\server\\share\\Robot.dll", false},
        {L"Robot.dll.", false},
        {L"Robot.dll ", false},
        {L"Ro\nbot.dll", false},
        {L"Ro\x7f" L"bot.dll", false},
        {L"Robot?.dll", false},
        {L"Robot*.dll", false},
        {L"NUL", false},
        {L"nul.dll", false},
        {L"CON", false},
        {L"con .dll", false},
        {L"COM1.dll", false},
        {L"LPT9", false},
        {L"AUX.1.0-abc", false},
        {L"CONSOLE.dll", true},
        {L"COM10.dll", true},
        {L"NULL.dll", true},
    };
    // Each mismatch prints the failing name.
    for (const Case& c : cases)
        EXPECT_EQ(c.plain, IsPlainFileName(WideString(c.name))) << testing::PrintToString(std::wstring(c.name));
}

TEST(ModuleCacheTest, HexDigests)
{
    // Exactly 32 characters of 0-9, a-f or A-F pass. Strings of 31 or 33 characters, a g, a path,
    // or Base64 text all fail.
    EXPECT_TRUE(IsHexDigest(WideString(L"0123456789abcdefABCDEF0123456789")));
    EXPECT_FALSE(IsHexDigest(WideString(L"0123456789abcdefABCDEF012345678")));
    EXPECT_FALSE(IsHexDigest(WideString(L"0123456789abcdefABCDEF01234567890")));
    EXPECT_FALSE(IsHexDigest(WideString(L"0123456789abcdefABCDEF012345678g")));
    EXPECT_FALSE(IsHexDigest(WideString(L"..\\..\\..\\..\\..\\Windows\\x.dll")));
    EXPECT_FALSE(IsHexDigest(WideString(L"ASNFZ4mrze8BI0VniavN7w==")));
}

TEST(ModuleCacheTest, CacheNameOnlyForSafeCompleteEntries)
{
    ManifestFile file;
    file.name = L"Robot.dll";
    file.version = WideString(L"2.1.0.7");
    file.md5 = WideString(L"0123456789ABCDEF0123456789ABCDEF");
    // The name is Name, a dot, Version, a hyphen and the digest as given.
    EXPECT_STREQ(L"Robot.dll.2.1.0.7-0123456789ABCDEF0123456789ABCDEF", ModuleCacheName(file).Text());

    ManifestFile noVersion = file;
    noVersion.version.reset();
    EXPECT_TRUE(ModuleCacheName(noVersion).IsEmpty());
    ManifestFile noDigest = file;
    noDigest.md5.reset();
    EXPECT_TRUE(ModuleCacheName(noDigest).IsEmpty());
    // A Version may not smuggle a path into the name either.
    for (const wchar_t* version : {L"1\\..\\..\\evil", L"1/../x", L"1:stream", L"1\r\n"}) {
        ManifestFile unsafe = file;
        unsafe.version = WideString(version);
        EXPECT_TRUE(ModuleCacheName(unsafe).IsEmpty()) << testing::PrintToString(std::wstring(version));
    }
    ManifestFile longName = file;
    // A 240-character Name is enough to make the result empty.
    longName.name = WideString(std::wstring(240, L'a').c_str());
    EXPECT_TRUE(ModuleCacheName(longName).IsEmpty());
}

TEST(ModuleCacheTest, CheckComparesDigestAnyCaseAndSize)
{
    const std::string bytes = "MZ module bytes";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t count = static_cast<int32_t>(bytes.size());
    const WideString digest = Md5Digest::Hex(data, count);
    ASSERT_EQ(32, digest.Length());

    ManifestFile file;
    file.md5 = digest;
    // Here size is unset, and the matching digest alone lets the check pass.
    EXPECT_TRUE(PassesModuleCheck(data, count, file));
    std::wstring upper(digest.Text());
    for (wchar_t& c : upper)
        c = towupper(c);
    file.md5 = WideString(upper.c_str());
    EXPECT_TRUE(PassesModuleCheck(data, count, file));
    file.size = count;
    EXPECT_TRUE(PassesModuleCheck(data, count, file));
    file.size = count + 1;
    EXPECT_FALSE(PassesModuleCheck(data, count, file));
    file.size = 0;
    // Dropping the last byte changes the digest, so this fails.
    EXPECT_FALSE(PassesModuleCheck(data, count - 1, file));
    file.md5.reset();
    // Without a digest, even the right bytes fail.
    EXPECT_FALSE(PassesModuleCheck(data, count, file));
}
