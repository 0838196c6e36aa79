/*
 * Checks the growable byte buffer that the later tests pass to the compressor, the file routines
 * and the COM stream. A write moves both the position and the length. Capacity grows in whole
 * 1024-byte steps that cover the write, while Reserve and EnsureCapacity set an exact figure. Seek
 * and Resize keep the position inside the data, and bytes past the length read as zero. ByteBlock,
 * which holds a file's bytes, is also checked: it adds two zero bytes after its content and
 * empties its source when moved.
 */
#include "ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ByteBufferTest, WriteThenReadBack)
{
    ByteBuffer buffer;
    // A fresh buffer has no storage; the first write allocates the 1024-byte block seen below.
    EXPECT_EQ(nullptr, buffer.Data());
    EXPECT_EQ(10, buffer.Write("0123456789", 10));
    EXPECT_EQ(1024, buffer.Capacity());
    EXPECT_EQ(10, buffer.Length());
    EXPECT_EQ(10, buffer.Position());
    // Seek(offset, origin) returns the new position; origin 0 counts from the start.
    EXPECT_EQ(0, buffer.Seek(0, 0));
    char out[20] = {};
    EXPECT_EQ(10, buffer.Read(out, 20));
    EXPECT_EQ(0, memcmp(out, "0123456789", 10));
    EXPECT_EQ(10, buffer.Position());
    // At the end of the data a read copies nothing and returns 0 instead of failing.
    EXPECT_EQ(0, buffer.Read(out, 20));
}

TEST(ByteBufferTest, GrowsInWholeKibibytesThatCoverTheWrite)
{
    ByteBuffer buffer;
    buffer.Write("x", 1);
    EXPECT_EQ(1024, buffer.Capacity());
    std::vector<char> more(1025, 'y');
    // The length becomes 1 + 1025 = 1026, which passes 1024, so capacity rises to the next
    // multiple of 1024 that holds it: 2048.
    buffer.Write(more.data(), 1025);
    EXPECT_EQ(2048, buffer.Capacity());
    EXPECT_EQ(1026, buffer.Length());
    // The block past the length reads as zero: the text stays terminated.
    EXPECT_EQ(0, buffer.Data()[1026]);
    EXPECT_EQ('x', buffer.Data()[0]);
    EXPECT_EQ('y', buffer.Data()[1025]);
}

TEST(ByteBufferTest, OverwriteInsideKeepsLength)
{
    ByteBuffer buffer;
    buffer.Write("0123456789", 10);
    EXPECT_EQ(5, buffer.Seek(5, 0));
    // Two bytes written at position 5 replace bytes 5 and 6; the length grows only when a write
    // passes the current end.
    buffer.Write("ab", 2);
    EXPECT_EQ(10, buffer.Length());
    EXPECT_EQ(7, buffer.Position());
    EXPECT_EQ(0, memcmp(buffer.Data(), "01234ab789", 10));
}

TEST(ByteBufferTest, SeekStaysInsideTheData)
{
    struct Case {
        int32_t offset;
        int origin;
        int32_t expected;
    };
    // Each case starts at position 4 in ten bytes. Origin 0 is the start, 1 the current position,
    // 2 the end. A target below 0 or above the length returns -1, so start + 11, start - 1, end +
    // 1 and 4 - 5 fail, while end + 0 gives 10, end - 3 gives 7 and 4 + 2 gives 6. The unknown
    // origin 9 ends at position 0.
    const Case cases[] = {
        {11, 0, -1}, {10, 0, 10}, {0, 2, 10}, {-3, 2, 7}, {-1, 0, -1}, {1, 2, -1}, {2, 1, 6}, {-5, 1, -1}, {7, 9, 0},
    };
    for (const Case& c : cases) {
        ByteBuffer buffer;
        buffer.Write("0123456789", 10);
        buffer.Seek(4, 0);
        const int32_t result = buffer.Seek(c.offset, c.origin);
        EXPECT_EQ(c.expected, result) << "offset " << c.offset << " origin " << c.origin;
        // A failed seek must not move the position, hence the expected 4.
        EXPECT_EQ(c.expected < 0 ? 4 : c.expected, buffer.Position());
    }
}

TEST(ByteBufferTest, ResizeExtendsWithZerosAndTruncatesWithTerminator)
{
    ByteBuffer buffer;
    // Resize sets the length and moves the position to the new end; growing fills with zeros, and
    // 2000 rounds capacity up to 2048.
    buffer.Resize(2000);
    EXPECT_EQ(2000, buffer.Length());
    EXPECT_EQ(2000, buffer.Position());
    EXPECT_EQ(2048, buffer.Capacity());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(0, buffer.Data()[i]);
    memset(buffer.Data(), 'z', 2000);
    // Shrinking to 7 writes a zero at index 7 so Data() stays terminated, while bytes before it
    // keep their values.
    buffer.Resize(7);
    EXPECT_EQ(7, buffer.Length());
    EXPECT_EQ(7, buffer.Position());
    EXPECT_EQ(0, buffer.Data()[7]);
    EXPECT_EQ('z', buffer.Data()[6]);
}

TEST(ByteBufferTest, ResetKeepsCapacityAndReserveStartsEmpty)
{
    ByteBuffer buffer;
    buffer.Write("abc", 3);
    // Reset drops the content but keeps the 1024-byte block, with a zero in its first byte.
    buffer.Reset();
    EXPECT_EQ(1024, buffer.Capacity());
    EXPECT_EQ(0, buffer.Length());
    EXPECT_EQ(0, buffer.Position());
    EXPECT_EQ(0, buffer.Data()[0]);

    ByteBuffer reserved;
    // Reserve is not rounded to 1024: 5000 stays 5000, and the 5000-byte write then fits without
    // growth.
    reserved.Reserve(5000);
    EXPECT_EQ(5000, reserved.Capacity());
    EXPECT_EQ(0, reserved.Length());
    std::vector<char> bytes(5000, 'q');
    reserved.Write(bytes.data(), 5000);
    EXPECT_EQ(5000, reserved.Capacity());
}

TEST(ByteBufferTest, EnsureCapacityKeepsBytesAndNeverShrinks)
{
    ByteBuffer buffer;
    buffer.Write("0123456789", 10);
    buffer.Seek(4, 0);
    // EnsureCapacity also takes the exact figure and keeps content, length and position.
    buffer.EnsureCapacity(100000);
    EXPECT_EQ(100000, buffer.Capacity());
    EXPECT_EQ(10, buffer.Length());
    EXPECT_EQ(4, buffer.Position());
    EXPECT_EQ(0, memcmp(buffer.Data(), "0123456789", 10));
    EXPECT_EQ(0, buffer.Data()[10]);
    // A smaller request leaves the capacity as it is.
    buffer.EnsureCapacity(50);
    EXPECT_EQ(100000, buffer.Capacity());
    // Writes within the capacity do not grow it.
    std::vector<char> bytes(99990, 'z');
    buffer.Seek(0, 2);
    // From the end at 10, 99990 more bytes fill exactly 100000.
    buffer.Write(bytes.data(), 99990);
    EXPECT_EQ(100000, buffer.Capacity());
    EXPECT_EQ(100000, buffer.Length());
}

TEST(ByteBlockTest, HoldsBytesWithTwoZeroTerminators)
{
    ByteBlock block;
    EXPECT_EQ(0, block.Length());
    EXPECT_EQ(nullptr, block.Bytes());
    // Assign copies the bytes and adds two zero bytes after them, so the content ends in a
    // terminator whether read as char or as wchar_t text.
    block.Assign("abc", 3);
    ASSERT_EQ(3, block.Length());
    EXPECT_EQ(0, memcmp(block.Bytes(), "abc\0\0", 5));
    // The moved-from block is left empty with a null Bytes().
    ByteBlock moved(std::move(block));
    EXPECT_EQ(3, moved.Length());
    EXPECT_EQ(0, block.Length());
    EXPECT_EQ(nullptr, block.Bytes());
}
