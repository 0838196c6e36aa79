#include "ChunkedDecoder.h"
#include "ResponseBody.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string kEncoded =
    "4;name=value\r\nWiki\r\n5\r\npedia\r\nE ; x=\"y\"\r\n in\r\n\r\nchunks.\r\n0;last\r\nTrailer: x\r\n\r\n";
const std::string kDecoded = "Wikipedia in\r\n\r\nchunks.";

std::string Text(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
}

ChunkedDecoder::Status FeedAll(ChunkedDecoder& decoder, const std::string& bytes, ResponseBody& body)
{
    return decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), body);
}

} // namespace

TEST(ChunkedDecoderTest, DecodesWhereverTheInputIsSplit)
{
    for (size_t first = 0; first <= kEncoded.size(); ++first) {
        for (size_t second = first; second <= kEncoded.size(); second += 7) {
            ByteBuffer buffer;
            ResponseBody body(buffer);
            ChunkedDecoder decoder;
            FeedAll(decoder, kEncoded.substr(0, first), body);
            FeedAll(decoder, kEncoded.substr(first, second - first), body);
            EXPECT_EQ(ChunkedDecoder::Status::Complete, FeedAll(decoder, kEncoded.substr(second), body))
                << first << " " << second;
            EXPECT_EQ(kDecoded, Text(buffer)) << first << " " << second;
        }
    }
}

TEST(ChunkedDecoderTest, OneByteAtATimeAndNothingPastTheEnd)
{
    ByteBuffer buffer;
    ResponseBody body(buffer);
    ChunkedDecoder decoder;
    const std::string input = kEncoded + "NEXT";
    for (size_t at = 0; at < input.size(); ++at) {
        const ChunkedDecoder::Status status = FeedAll(decoder, input.substr(at, 1), body);
        EXPECT_EQ(at + 1 >= kEncoded.size() ? ChunkedDecoder::Status::Complete : ChunkedDecoder::Status::NeedMore,
                  status)
            << at;
    }
    EXPECT_EQ(kDecoded, Text(buffer));
}

TEST(ChunkedDecoderTest, EmptyBodyIsOnlyTheLastChunk)
{
    ByteBuffer buffer;
    ResponseBody body(buffer);
    ChunkedDecoder decoder;
    EXPECT_EQ(ChunkedDecoder::Status::Complete, FeedAll(decoder, "0\r\n\r\n", body));
    EXPECT_EQ(0, buffer.Length());
}

TEST(ChunkedDecoderTest, MalformedCodingFailsInsteadOfEndingEarly)
{
    const std::string longExtension = "1;" + std::string(5000, 'e') + "\r\nx\r\n0\r\n\r\n";
    const std::string longTrailer = "0\r\nX: " + std::string(70000, 't') + "\r\n\r\n";
    const std::string cases[] = {
        "-5\r\nhello\r\n0\r\n\r\n",         // negative
        "zz\r\nhello\r\n0\r\n\r\n",         // not a number, which would otherwise read as size 0
        "\r\nhello\r\n0\r\n\r\n",           // no size at all
        ";ext\r\nhello\r\n0\r\n\r\n",       // extension without a size
        "0x5\r\nhello\r\n0\r\n\r\n",        // C-style prefix
        "80000000\r\nhello\r\n0\r\n\r\n",   // beyond 2^31 - 1
        "123456789abcdef\r\nx\r\n",         // far beyond
        "5 5\r\nhello\r\n0\r\n\r\n",        // two numbers
        "5\r\nhelloXY0\r\n\r\n",            // data not followed by CR LF
        "5\r\nhello\n0\r\n\r\n",            // only LF after the data
        longExtension,
        longTrailer,
    };
    for (const std::string& input : cases) {
        ByteBuffer buffer;
        ResponseBody body(buffer);
        ChunkedDecoder decoder;
        EXPECT_EQ(ChunkedDecoder::Status::Failed, FeedAll(decoder, input, body)) << input.substr(0, 40);
    }
}

TEST(ChunkedDecoderTest, ChunkSizeText)
{
    struct Case {
        const char* text;
        bool valid;
        int32_t size;
    };
    const Case cases[] = {
        {"0", true, 0},         {"1a", true, 26},          {"1A;x=y", true, 26}, {" 10 ;ext", true, 16},
        {"7fffffff", true, 0x7FFFFFFF}, {"0000000010", true, 16}, {"", false, 0}, {"  ", false, 0},
        {"g", false, 0},        {"10g", false, 0},         {"-1", false, 0},      {"100000000", false, 0},
    };
    for (const Case& c : cases) {
        int32_t size = -7;
        EXPECT_EQ(c.valid, ParseChunkSize(c.text, strlen(c.text), size)) << c.text;
        if (c.valid) {
            EXPECT_EQ(c.size, size) << c.text;
        }
    }
}

TEST(ResponseBodyTest, GrowsGeometricallyForBodiesOfUnknownSize)
{
    // Appending 8 MiB in reader-sized pieces: kibibyte steps would grow and
    // copy the buffer 2,048 times, geometric growth a few dozen times.
    ByteBuffer buffer;
    ResponseBody body(buffer);
    std::string piece(4096, 'p');
    int growths = 0;
    int32_t capacity = buffer.Capacity();
    for (int i = 0; i < 2048; ++i) {
        piece[0] = static_cast<char>(i);
        ASSERT_TRUE(body.Append(reinterpret_cast<const uint8_t*>(piece.data()), 4096));
        if (buffer.Capacity() != capacity) {
            ++growths;
            capacity = buffer.Capacity();
        }
    }
    EXPECT_EQ(8 * 1024 * 1024, body.Length());
    EXPECT_LT(growths, 20);
    EXPECT_EQ(static_cast<char>(2047), static_cast<char>(buffer.Data()[2047 * 4096]));
    EXPECT_EQ('p', static_cast<char>(buffer.Data()[8 * 1024 * 1024 - 1]));
}

TEST(ResponseBodyTest, DeclaredLengthIsReservedOnlyUpToTheCap)
{
    ByteBuffer small;
    ResponseBody smallBody(small);
    smallBody.ReserveDeclared(100000);
    EXPECT_EQ(100000, small.Capacity());

    ByteBuffer huge;
    ResponseBody hugeBody(huge);
    hugeBody.ReserveDeclared(0x7FFFFFFF);
    EXPECT_EQ(ResponseBody::kReserveCap, huge.Capacity());
    EXPECT_TRUE(hugeBody.Append(reinterpret_cast<const uint8_t*>("abc"), 3));
    EXPECT_EQ(ResponseBody::kReserveCap, huge.Capacity());
}

TEST(ResponseBodyTest, GrowthPastTheReservationHeadsForTheDeclaredLength)
{
    struct Case {
        int32_t declared;
        int32_t capacityAfter;
    };
    const int32_t cap = ResponseBody::kReserveCap;
    // An honest length is reached in one step; a lying one costs at most
    // twice what arrived.
    const Case cases[] = {{cap + cap / 4, cap + cap / 4}, {0x7FFFFFFF, 2 * cap}};
    const std::string piece(1 << 20, 'd');
    for (const Case& c : cases) {
        ByteBuffer buffer;
        ResponseBody body(buffer);
        body.ReserveDeclared(c.declared);
        for (int32_t sent = 0; sent <= cap; sent += static_cast<int32_t>(piece.size()))
            ASSERT_TRUE(body.Append(reinterpret_cast<const uint8_t*>(piece.data()), static_cast<int32_t>(piece.size())));
        EXPECT_EQ(c.capacityAfter, buffer.Capacity()) << c.declared;
    }
}

TEST(ResponseBodyTest, AppendsAfterWhatTheBufferHeld)
{
    ByteBuffer buffer;
    buffer.Write("head", 4);
    buffer.Seek(0, 0);
    ResponseBody body(buffer);
    body.Append(reinterpret_cast<const uint8_t*>("tail"), 4);
    EXPECT_EQ("headtail", Text(buffer));
    EXPECT_EQ(4, body.Length());
}
