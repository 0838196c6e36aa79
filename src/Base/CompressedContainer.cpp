/*
 * Builds and parses the length-prefixed LZMA container laid out in the header. EncodeCompressed
 * compresses into a scratch block as large as the input. It then writes three little-endian uint32
 * lengths, the property bytes and the stream into a buffer reserved to the exact total.
 * WriteCompressedFile passes that buffer to ReplaceWholeFile. DecodeCompressed checks the header
 * against the input size and ByteBuffer's signed 32-bit limits before decoding into a scratch
 * block, and touches out only after the decoder succeeds.
 */
#include "CompressedContainer.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "FileIo.h"

// Fields follow LzmaEncoderSettings in order: level, dictionary size, lc, lp, pb, fb, threads.
const LzmaEncoderSettings kContainerEncoderSettings = {0, 134217728u, 8, 4, 4, 273, 2};

namespace {

// Three uint32 fields: uncompressed length, properties size and compressed length.
constexpr int32_t kHeaderSize = 12;

uint32_t ReadUInt32(const uint8_t* bytes)
{
    // Assembles low byte first, so the bytes 01 00 00 00 read as 1 on any host.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteUInt32(ByteBuffer& buffer, uint32_t value)
{
    // Splits low byte first: 0x12345678 is written as 78 56 34 12.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    buffer.Write(bytes, 4);
}

} // namespace

bool EncodeCompressed(const ByteBuffer& source, ByteBuffer& container, EncoderWindow window)
{
    const int32_t length = source.Length();
    // The stream must fit in a block as large as the input.
    std::unique_ptr<uint8_t[]> stream(new (std::nothrow) uint8_t[length > 0 ? length : 1]);
    if (!stream)
        return false;
    // On entry this is the room in stream; the compressor replaces it with the stream's real
    // length. A stream that would not fit gives a non-zero result, so anything that does not
    // shrink is refused.
    size_t streamLength = static_cast<size_t>(length);
    // Room for more than the five bytes the compressor needs.
    uint8_t properties[10] = {};
    size_t propertiesSize = sizeof(properties);
    // Both functions share one signature; only the working window differs.
    const auto compress = window == EncoderWindow::SizedToInput ? LzmaCompressSized : LzmaCompress;
    if (compress(stream.get(), &streamLength, source.Data(), length, properties, &propertiesSize,
                 kContainerEncoderSettings) != 0)
        return false;

    // Reserve zero-fills the block and sets length and position to 0, so the writes below start at
    // offset 0 and never grow the buffer. For example, 5 property bytes and a 1000-byte stream
    // reserve 1017 bytes.
    container.Reserve(static_cast<int32_t>(kHeaderSize + propertiesSize + streamLength));
    // The order of these writes is the file layout; DecodeCompressed reads the fields back at
    // offsets 0, 4 and 8.
    WriteUInt32(container, static_cast<uint32_t>(length));
    WriteUInt32(container, static_cast<uint32_t>(propertiesSize));
    WriteUInt32(container, static_cast<uint32_t>(streamLength));
    container.Write(properties, static_cast<int32_t>(propertiesSize));
    container.Write(stream.get(), static_cast<int32_t>(streamLength));
    return true;
}

bool WriteCompressedFile(const ByteBuffer& source, const WideString& path, EncoderWindow window)
{
    ByteBuffer container;
    if (!EncodeCompressed(source, container, window))
        return false;
    // The replace only happens after encoding succeeded, so a failure at either step leaves any
    // existing file at path as it was.
    return ReplaceWholeFile(path, container.Length(), container.Data());
}

bool DecodeCompressed(const uint8_t* bytes, int32_t count, ByteBuffer& out)
{
    // Fewer than 12 bytes cannot hold the three length fields.
    if (!bytes || count < kHeaderSize)
        return false;
    const uint32_t uncompressedLength = ReadUInt32(bytes);
    const uint32_t propertiesSize = ReadUInt32(bytes + 4);
    const uint32_t compressedLength = ReadUInt32(bytes + 8);
    // Every container is written with the five standard property bytes;
    // anything else is not one of ours and would make the decoder read past them.
    if (propertiesSize != kLzmaPropertiesSize)
        return false;
    // The sum is formed in 64 bits so that two large uint32 values cannot wrap around. For
    // example, 12 + 5 + 0xFFFFFFF0 exceeds any int32 count and is refused.
    if (static_cast<uint64_t>(kHeaderSize) + propertiesSize + compressedLength > static_cast<uint64_t>(count))
        return false;
    // The result must fit a ByteBuffer, whose lengths are signed 32-bit.
    if (uncompressedLength > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - out.Position())
        return false;

    // The block holds exactly the announced length; outLength below caps the decoder at that size.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[uncompressedLength > 0 ? uncompressedLength : 1]);
    if (!block)
        return false;
    size_t outLength = uncompressedLength;
    size_t inLength = compressedLength;
    if (LzmaUncompress(block.get(), &outLength, bytes + kHeaderSize + propertiesSize, &inLength,
                       bytes + kHeaderSize, propertiesSize) != 0)
        return false;
    // This is the only write to out, so every earlier false return leaves it untouched.
    out.Write(block.get(), static_cast<int32_t>(outLength));
    return true;
}
