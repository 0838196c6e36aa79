#pragma once
// One-call LZMA compression and expansion over the LZMA SDK's encoder and
// decoder, with LzmaLib's LzmaCompress / LzmaUncompress semantics: raw stream
// without end marker, five property bytes, SZ_OK (0) or an SDK error code.

#include <cstddef>
#include <cstdint>

struct LzmaEncoderSettings {
    int level;
    uint32_t dictionarySize;
    int lc;
    int lp;
    int pb;
    int fb;
    int threads;
};

constexpr size_t kLzmaPropertiesSize = 5;

// destLength: the room in dest on entry, the stream's length on return.
// propertiesSize: at least 5 on entry, 5 on return.
// SZ_ERROR_OUTPUT_EOF when the stream does not fit in dest.
int LzmaCompress(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t sourceLength,
                 uint8_t* properties, size_t* propertiesSize, const LzmaEncoderSettings& settings);

// As LzmaCompress, but the encoder only keeps a window as large as the input
// needs (the smallest power of two that covers it, at least 4 KiB) while the
// properties still announce settings.dictionarySize. No match can reach
// further back than the input, so the stream is the same kind any decoder
// reads; the encoder just stops reserving and clearing a window of the full
// dictionary size (hundreds of MiB for 128 MiB) for a small input.
int LzmaCompressSized(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t sourceLength,
                      uint8_t* properties, size_t* propertiesSize, const LzmaEncoderSettings& settings);

// Decodes until dest is full (LZMA_FINISH_ANY). destLength and sourceLength
// are in/out. A stream that ends before dest is full gives SZ_ERROR_INPUT_EOF.
int LzmaUncompress(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t* sourceLength,
                   const uint8_t* properties, size_t propertiesSize);

// The window LzmaCompressSized gives the encoder for an input of this size.
uint32_t LzmaWorkingDictionarySize(size_t sourceLength, uint32_t announced);
