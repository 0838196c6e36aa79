#pragma once
// The compressed container used for exported connection histories:
//   offset 0   uint32 uncompressed length
//   offset 4   uint32 properties size (5 as written)
//   offset 8   uint32 compressed length
//   offset 12  LZMA properties
//   then       the raw LZMA stream, without end marker
// All integers little-endian; no magic number or checksum.

#include <cstdint>

#include "ByteBuffer.h"
#include "LzmaCodec.h"
#include "WideString.h"

// The encoder settings that every container is written with: properties
// E0 00 00 00 08 (lc 8, lp 4, pb 4, 128 MiB dictionary).
extern const LzmaEncoderSettings kContainerEncoderSettings;

// How far back the encoder searches. Both write the same properties and
// any decoder reads both; the full window only costs memory (it exists for
// comparison in tests and benchmarks).
enum class EncoderWindow { SizedToInput, FullDictionary };

// Compresses the buffer's first Length() bytes into a container held in
// memory. False when the stream would not be shorter than the input.
bool EncodeCompressed(const ByteBuffer& source, ByteBuffer& container,
                      EncoderWindow window = EncoderWindow::SizedToInput);

// Writes the container for the buffer's bytes to path. False when the input
// does not compress or the file cannot be written; an existing file at path
// is then left as it was.
bool WriteCompressedFile(const ByteBuffer& source, const WideString& path,
                         EncoderWindow window = EncoderWindow::SizedToInput);

// Decodes a container held in memory and, on success, writes the bytes at
// out's position. Any inconsistency (short input, lengths past the end,
// properties size other than 5, damaged stream) gives false and leaves out
// untouched.
bool DecodeCompressed(const uint8_t* bytes, int32_t count, ByteBuffer& out);
