/*
 * Tests the compressed container: a 17-byte header of three little-endian 32-bit fields
 * (uncompressed length, properties size, compressed length) and five LZMA property bytes, followed
 * by the stream. Round trips go through a file and through buffers. One test compares the
 * container's sized-window encoder with the plain LZMA encoder under the same settings, and
 * damaged containers must fail without touching the output buffer. Fill and Encode turn text into
 * a ByteBuffer and into container bytes; HeaderField and PutField read and rewrite header fields.
 */
#include "CompressedContainer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileIo.h"
#include "SampleHistory.h"
#include "TempFolder.h"

namespace {

// The five property bytes that containers from this encoder carry at offset 12; the tests compare
// encoder output with them and hand them to the decoder.
const uint8_t kAnnouncedProperties[5] = {0xE0, 0x00, 0x00, 0x00, 0x08};

void Fill(ByteBuffer& buffer, const std::string& text)
{
    buffer.Write(text.data(), static_cast<int32_t>(text.size()));
}

// Reads a little-endian field; the top byte is widened to uint32_t first, since a byte promoted to
// int and shifted left by 24 would pass INT_MAX for values of 0x80 and above.
uint32_t HeaderField(const std::vector<uint8_t>& bytes, size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Writes the value least significant byte first, to build altered headers.
void PutField(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Encode(const std::string& text)
{
    ByteBuffer source;
    Fill(source, text);
    ByteBuffer container;
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(EncodeCompressed(source, container));
    return std::vector<uint8_t>(container.Data(), container.Data() + container.Length());
}

} // namespace

TEST(CompressedContainerTest, FileRoundTripWithDesignedLayout)
{
    TempFolder folder;
    const std::string history = MakeSampleHistory(40);
    ByteBuffer source;
    Fill(source, history);
    const WideString path = folder.File(L"remote-widnows.config");
    ASSERT_TRUE(WriteCompressedFile(source, path));

    ByteBlock file;
    ASSERT_TRUE(ReadWholeFile(path, file));
    const std::vector<uint8_t> bytes(file.Bytes(), file.Bytes() + file.Length());
    // Uncompressed length at 0, properties size 5 at 4, compressed length at 8 equal to everything
    // after the 17 header bytes, and the properties at 12.
    EXPECT_EQ(history.size(), HeaderField(bytes, 0));
    EXPECT_EQ(5u, HeaderField(bytes, 4));
    EXPECT_EQ(bytes.size() - 17, HeaderField(bytes, 8));
    EXPECT_EQ(0, memcmp(bytes.data() + 12, kAnnouncedProperties, 5));

    ByteBuffer decoded;
    // The output is reserved to the length the header announces before decoding into it.
    decoded.Reserve(static_cast<int32_t>(HeaderField(bytes, 0)));
    ASSERT_TRUE(DecodeCompressed(file.Bytes(), file.Length(), decoded));
    ASSERT_EQ(static_cast<int32_t>(history.size()), decoded.Length());
    EXPECT_EQ(0, memcmp(decoded.Data(), history.data(), history.size()));
}

TEST(CompressedContainerTest, DecodeWritesAtTheBuffersPosition)
{
    const std::vector<uint8_t> container = Encode(MakeSampleHistory(3));
    ByteBuffer out;
    out.Write("head", 4);
    // Decoding appends at the buffer's position, which is 4 after "head", so the result is "head"
    // followed by the text.
    ASSERT_TRUE(DecodeCompressed(container.data(), static_cast<int32_t>(container.size()), out));
    const std::string expected = "head" + MakeSampleHistory(3);
    ASSERT_EQ(static_cast<int32_t>(expected.size()), out.Length());
    EXPECT_EQ(0, memcmp(out.Data(), expected.data(), expected.size()));
}

// The encoder's window is sized to the input while the file still announces a
// 128 MiB dictionary: the result must decode the same and be no more than 2%
// larger than what the full window gives.
TEST(CompressedContainerTest, SizedWindowMatchesFullDictionary)
{
    std::string binaryish;
    // Bytes far less repetitive than the sample histories, so the window is also tried on input
    // that compresses poorly.
    for (int i = 0; i < 70000; ++i)
        binaryish += static_cast<char>((i * 7919) % 251 ^ (i >> 8));
    const std::string inputs[] = {MakeSampleHistory(3), MakeSampleHistory(100), MakeSampleHistory(1000), binaryish};
    for (const std::string& input : inputs) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        // Output room equals the input size, so each stream must come out no larger than its input
        // for the calls to succeed.
        std::vector<uint8_t> full(input.size()), sized(input.size());
        size_t fullLength = full.size(), sizedLength = sized.size();
        uint8_t fullProps[10], sizedProps[10];
        size_t fullPropsSize = sizeof(fullProps), sizedPropsSize = sizeof(sizedProps);
        ASSERT_EQ(0, LzmaCompress(full.data(), &fullLength, bytes, input.size(), fullProps, &fullPropsSize,
                                  kContainerEncoderSettings));
        ASSERT_EQ(0, LzmaCompressSized(sized.data(), &sizedLength, bytes, input.size(), sizedProps,
                                       &sizedPropsSize, kContainerEncoderSettings));
        ASSERT_EQ(5u, fullPropsSize);
        ASSERT_EQ(5u, sizedPropsSize);
        EXPECT_EQ(0, memcmp(fullProps, kAnnouncedProperties, 5));
        EXPECT_EQ(0, memcmp(sizedProps, kAnnouncedProperties, 5));
        // Integer arithmetic: for a 1000-byte full stream the sized one may reach 1020 bytes.
        EXPECT_LE(sizedLength, fullLength * 102 / 100) << "input of " << input.size() << " bytes";

        // Both streams are decoded with the announced properties rather than the bytes each
        // encoder returned, so the sized stream must decode under the header's dictionary.
        for (const auto& [stream, length] : {std::make_pair(&full, fullLength), std::make_pair(&sized, sizedLength)}) {
            std::vector<uint8_t> decoded(input.size());
            size_t decodedLength = decoded.size(), streamLength = length;
            ASSERT_EQ(0, LzmaUncompress(decoded.data(), &decodedLength, stream->data(), &streamLength,
                                        kAnnouncedProperties, 5));
            ASSERT_EQ(input.size(), decodedLength);
            EXPECT_EQ(0, memcmp(decoded.data(), input.data(), input.size()));
        }
    }
}

TEST(CompressedContainerTest, IncompressibleInputWritesNothing)
{
    TempFolder folder;
    const WideString path = folder.File(L"remote-widnows.config");
    ByteBuffer tiny;
    tiny.Write("abc", 3);
    EXPECT_FALSE(WriteCompressedFile(tiny, path));
    // Three bytes do not shrink, so the write fails and the folder stays empty.
    EXPECT_EQ(0u, folder.CountFiles());

    // An earlier export survives a failed one.
    ByteBuffer history;
    Fill(history, MakeSampleHistory(10));
    ASSERT_TRUE(WriteCompressedFile(history, path));
    // After the later failure the folder still holds one file, so nothing was left beside the
    // earlier export.
    EXPECT_FALSE(WriteCompressedFile(tiny, path));
    ByteBlock file;
    ASSERT_TRUE(ReadWholeFile(path, file));
    ByteBuffer decoded;
    EXPECT_TRUE(DecodeCompressed(file.Bytes(), file.Length(), decoded));
    EXPECT_EQ(1u, folder.CountFiles());
}

TEST(CompressedContainerTest, HostileContainersFailAndLeaveTheBufferAlone)
{
    const std::vector<uint8_t> good = Encode(MakeSampleHistory(20));
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    };
    // Each case alters a copy of a good container: too short for the 17-byte header, lengths that
    // pass the end or claim more output than the stream gives, properties sizes other than 5, a
    // bad property byte, and changed stream bytes from offset 17 on.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
        {"eleven bytes", [](std::vector<uint8_t>& b) { b.resize(11); }},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(12); }},
        {"stream cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
        {"compressed length past the end", [](std::vector<uint8_t>& b) { PutField(b, 8, HeaderField(b, 8) + 1); }},
        {"compressed length huge", [](std::vector<uint8_t>& b) { PutField(b, 8, 0xFFFFFFF0u); }},
        {"properties size 4", [](std::vector<uint8_t>& b) { PutField(b, 4, 4); }},
        {"properties size 6", [](std::vector<uint8_t>& b) { PutField(b, 4, 6); }},
        {"properties size huge", [](std::vector<uint8_t>& b) { PutField(b, 4, 0xFFFFFFFFu); }},
        {"uncompressed length 0xFFFFFFFF", [](std::vector<uint8_t>& b) { PutField(b, 0, 0xFFFFFFFFu); }},
        {"uncompressed length 0x7FFFFFFF", [](std::vector<uint8_t>& b) { PutField(b, 0, 0x7FFFFFFFu); }},
        {"uncompressed length longer than the stream", [](std::vector<uint8_t>& b) { PutField(b, 0, HeaderField(b, 0) + 100); }},
        {"stream declared one byte short", [](std::vector<uint8_t>& b) { PutField(b, 8, HeaderField(b, 8) - 1); }},
        {"bad properties byte", [](std::vector<uint8_t>& b) { b[12] = 0xFF; }},
        {"damaged stream", [](std::vector<uint8_t>& b) {
             for (size_t i = 17; i < b.size(); i += 3)
                 b[i] ^= 0x5A;
         }},
        {"damaged range coder start", [](std::vector<uint8_t>& b) { b[17] = 0xFF; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ByteBuffer out;
        // The output starts as "keep" at position 1, so any write or growth by the decoder would
        // change its length, position, capacity or bytes.
        out.Write("keep", 4);
        out.Seek(1, 0);
        const int32_t capacity = out.Capacity();
        EXPECT_FALSE(DecodeCompressed(bytes.data(), static_cast<int32_t>(bytes.size()), out)) << c.what;
        EXPECT_EQ(4, out.Length()) << c.what;
        EXPECT_EQ(1, out.Position()) << c.what;
        EXPECT_EQ(capacity, out.Capacity()) << c.what;
        EXPECT_EQ(0, memcmp(out.Data(), "keep", 4)) << c.what;
    }
    ByteBuffer out;
    // A null source fails even with a nonzero length.
    EXPECT_FALSE(DecodeCompressed(nullptr, 100, out));
}
