/*
 * Tests whole-file reads and writes by wide path, the replacing write, and JoinPath. Reads land in
 * a ByteBlock, which keeps two zero bytes after the content. The cases cover names outside ASCII,
 * empty and missing files, a replace that cannot go through, and paths too long for MAX_PATH.
 */
#include "FileIo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "TempFolder.h"

TEST(FileIoTest, RoundTripWithNonAsciiNames)
{
    TempFolder folder;
    const wchar_t* names[] = {L"plain.bin", L"\u9332\u5f71\u6a5f.xml", L"\u30ec\u30b3\u30fc\u30c0\u30fc.config"};
    for (const wchar_t* name : names) {
        const WideString path = JoinPath(folder.Path(), name);
        // The content holds a zero byte and 0xFF, so any write that stopped at a terminator or
        // treated the data as text would fail the comparison.
        ASSERT_TRUE(WriteWholeFile(path, 6, "k\0v\xffrl")) << testing::PrintToString(std::wstring(name));
        ByteBlock block;
        ASSERT_TRUE(ReadWholeFile(path, block));
        ASSERT_EQ(6, block.Length());
        // Eight bytes: the six written plus the two zero bytes the block adds.
        EXPECT_EQ(0, memcmp(block.Bytes(), "k\0v\xffrl\0\0", 8));
    }
}

TEST(FileIoTest, EmptyAndMissingFiles)
{
    TempFolder folder;
    const WideString empty = JoinPath(folder.Path(), L"empty");
    // Zero bytes from a null pointer still create the file.
    ASSERT_TRUE(WriteWholeFile(empty, 0, nullptr));
    ByteBlock block;
    block.Assign("old", 3);
    // Reading the empty file replaces "old": length 0, but storage holding two zero bytes, unlike
    // a default block whose Bytes() is null.
    ASSERT_TRUE(ReadWholeFile(empty, block));
    EXPECT_EQ(0, block.Length());
    ASSERT_NE(nullptr, block.Bytes());
    EXPECT_EQ(0, block.Bytes()[0]);
    EXPECT_EQ(0, block.Bytes()[1]);

    EXPECT_FALSE(ReadWholeFile(JoinPath(folder.Path(), L"missing"), block));
    // Writing into folders that do not exist fails; they are not created.
    EXPECT_FALSE(WriteWholeFile(JoinPath(folder.Path(), L"no\\such\\folder"), 1, "x"));
}

TEST(FileIoTest, ReplaceWholeFileLeavesOldFileWhenItFails)
{
    TempFolder folder;
    const WideString path = JoinPath(folder.Path(), L"history.config");
    ASSERT_TRUE(ReplaceWholeFile(path, 3, "one"));
    ASSERT_TRUE(ReplaceWholeFile(path, 5, "three"));
    ByteBlock block;
    ASSERT_TRUE(ReadWholeFile(path, block));
    EXPECT_EQ(0, memcmp(block.Bytes(), "three", 5));
    EXPECT_EQ(1u, folder.CountFiles());

    // A target that is a folder cannot be replaced: the folder stays and no
    // temporary file is left behind.
    const WideString blocked = JoinPath(folder.Path(), L"taken");
    ASSERT_TRUE(CreateDirectoryW(blocked.Text(), nullptr));
    EXPECT_FALSE(ReplaceWholeFile(blocked, 3, "new"));
    // Two entries: the replaced file and the folder.
    EXPECT_EQ(2u, folder.CountFiles());
}

TEST(FileIoTest, JoinPath)
{
    EXPECT_STREQ(L"C:\\data\\Kavrilone.xml", JoinPath(L"C:\\data", L"Kavrilone.xml").Text());
    EXPECT_STREQ(L"C:\\data\\Kavrilone.xml", JoinPath(L"C:\\data\\", L"Kavrilone.xml").Text());
    // Too long for MAX_PATH: no cut path that would name another file.
    const std::wstring longFolder = L"C:\\" + std::wstring(250, L'a');
    // 3 + 250 + 1 + 14 = 268 characters pass MAX_PATH (260), so the result is empty.
    EXPECT_EQ(0, JoinPath(longFolder.c_str(), L"0123456789.xml").Length());
}
