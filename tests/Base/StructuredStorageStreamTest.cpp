/*
 * Tests StructuredStorageStream, an IStream that works on a ByteBuffer passed to it by pointer.
 * Read, Write and Seek act on that buffer's own position and length, so the buffer shows each
 * call's effect. QueryInterface and reference counting are checked on an object living on the
 * stack, along with Stat, the calls that return E_NOTIMPL, and a COM stream that copies into it
 * through CopyTo.
 */
#include "StructuredStorageStream.h"

#include <gtest/gtest.h>

#include <cstring>

using Tesmar::StructuredStorageStream;

namespace {

// Builds the LARGE_INTEGER that IStream::Seek takes as its move.
LARGE_INTEGER Move(LONGLONG value)
{
    LARGE_INTEGER move;
    move.QuadPart = value;
    return move;
}

} // namespace

TEST(StructuredStorageStreamTest, ReadsAndWritesTheBuffer)
{
    ByteBuffer buffer;
    StructuredStorageStream stream(&buffer);
    // Starts at 99 so the written count is seen to be stored.
    ULONG done = 99;
    ASSERT_EQ(S_OK, stream.Write("<a/>", 4, &done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(4, buffer.Length());

    ULARGE_INTEGER position;
    ASSERT_EQ(S_OK, stream.Seek(Move(0), STREAM_SEEK_SET, &position));
    EXPECT_EQ(0u, position.QuadPart);
    char out[8] = {};
    ASSERT_EQ(S_OK, stream.Read(out, sizeof(out), &done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(0, memcmp(out, "<a/>", 4));
    ASSERT_EQ(S_OK, stream.Read(out, sizeof(out), &done));
    // Reading at the end gives S_OK with zero bytes, not an error.
    EXPECT_EQ(0u, done);
    // The count pointer may be null.
    EXPECT_EQ(S_OK, stream.Read(out, 1, nullptr));
}

TEST(StructuredStorageStreamTest, SeekFollowsTheBuffer)
{
    ByteBuffer buffer;
    buffer.Write("0123456789", 10);
    StructuredStorageStream stream(&buffer);
    ULARGE_INTEGER position;
    EXPECT_EQ(S_OK, stream.Seek(Move(0), STREAM_SEEK_END, &position));
    EXPECT_EQ(10u, position.QuadPart);
    EXPECT_EQ(S_OK, stream.Seek(Move(-4), STREAM_SEEK_CUR, &position));
    EXPECT_EQ(6u, position.QuadPart);
    // Unknown origin: the position stays and is still reported.
    EXPECT_EQ(S_OK, stream.Seek(Move(2), 3, &position));
    EXPECT_EQ(6u, position.QuadPart);
    // Outside the buffer: no move.
    EXPECT_EQ(S_OK, stream.Seek(Move(11), STREAM_SEEK_SET, &position));
    EXPECT_EQ(6u, position.QuadPart);
    // Only the low 32 bits of the move count.
    EXPECT_EQ(S_OK, stream.Seek(Move((1LL << 32) + 3), STREAM_SEEK_SET, &position));
    // 4294967296 + 3 keeps only its low 32 bits, 3, which lies inside the ten bytes.
    EXPECT_EQ(3u, position.QuadPart);
    // A null position pointer is allowed, and the move still reaches the buffer.
    EXPECT_EQ(S_OK, stream.Seek(Move(1), STREAM_SEEK_SET, nullptr));
    EXPECT_EQ(1, buffer.Position());
}

TEST(StructuredStorageStreamTest, InterfacesAndReferenceCounting)
{
    ByteBuffer buffer;
    StructuredStorageStream stream(&buffer);
    // Each of the three interfaces yields the same IStream pointer.
    for (REFIID iid : {IID_IUnknown, IID_ISequentialStream, IID_IStream}) {
        void* object = nullptr;
        EXPECT_EQ(S_OK, stream.QueryInterface(iid, &object));
        EXPECT_EQ(static_cast<IStream*>(&stream), object);
    }
    void* object = &stream;
    // An unsupported interface clears the out pointer, which starts non-null to show it.
    EXPECT_EQ(E_NOINTERFACE, stream.QueryInterface(IID_IPersistStream, &object));
    EXPECT_EQ(nullptr, object);

    // Release and AddRef return 1 however often they are called, and the object is not destroyed,
    // so it can live on the stack; the write after them still succeeds.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1u, stream.Release());
    EXPECT_EQ(1u, stream.AddRef());
    EXPECT_EQ(S_OK, stream.Write("still here", 10, nullptr));

    STATSTG statistics;
    // Filled with 0xAB so unset fields would show; the size is filled in and pwcsName comes back
    // null even with STATFLAG_DEFAULT.
    memset(&statistics, 0xAB, sizeof(statistics));
    ASSERT_EQ(S_OK, stream.Stat(&statistics, STATFLAG_DEFAULT));
    EXPECT_EQ(10u, statistics.cbSize.QuadPart);
    EXPECT_EQ(nullptr, statistics.pwcsName);
    ByteBuffer empty;
    StructuredStorageStream emptyStream(&empty);
    ASSERT_EQ(S_OK, emptyStream.Stat(&statistics, STATFLAG_NONAME));
    EXPECT_EQ(0u, statistics.cbSize.QuadPart);

    IStream* clone = nullptr;
    ULARGE_INTEGER size = {};
    EXPECT_EQ(E_NOTIMPL, stream.Clone(&clone));
    EXPECT_EQ(E_NOTIMPL, stream.SetSize(size));
    EXPECT_EQ(E_NOTIMPL, stream.Commit(0));
    EXPECT_EQ(E_NOTIMPL, stream.Revert());
}

// A COM producer writing through the interface: an HGLOBAL stream copies
// its content into ours.
TEST(StructuredStorageStreamTest, ComProducerWritesThroughIt)
{
    IStream* source = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &source));
    ASSERT_EQ(S_OK, source->Write("picture bytes", 13, nullptr));
    source->Seek(Move(0), STREAM_SEEK_SET, nullptr);
    ByteBuffer copy;
    StructuredStorageStream copyStream(&copy);
    ULARGE_INTEGER all, read = {}, written = {};
    all.QuadPart = 100;
    // CopyTo reads the HGLOBAL stream and calls our Write; asking for 100 bytes copies only the 13
    // there are.
    ASSERT_EQ(S_OK, source->CopyTo(&copyStream, all, &read, &written));
    source->Release();
    EXPECT_EQ(13u, written.QuadPart);
    ASSERT_EQ(13, copy.Length());
    EXPECT_EQ(0, memcmp(copy.Data(), "picture bytes", 13));
}
