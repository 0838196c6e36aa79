/*
 * Wraps the LZMA SDK's one-shot encoder and decoder, with every SDK allocation going through
 * malloc and free. MakeProps turns LzmaEncoderSettings into CLzmaEncProps with a chosen dictionary
 * size. Encode runs LzmaEncode and copies the SizeT lengths back to the callers' size_t values.
 * LzmaCompressSized encodes with a window fitted to the input. It then overwrites the property
 * bytes with those an encoder set to the full dictionary would write, obtained from
 * AnnouncedProperties. LzmaUncompress runs LzmaDecode with LZMA_FINISH_ANY, so decoding stops once
 * dest is full.
 */
#include "LzmaCodec.h"

#include <cstdlib>

extern "C" {
#include <LzmaDec.h>
#include <LzmaEnc.h>
}

namespace {

// The SDK passes its allocator object as the first argument; nothing in it is needed here.
void* AllocateForSdk(void*, size_t size) { return malloc(size); }
void FreeForSdk(void*, void* address) { free(address); }
ISzAlloc g_sdkAllocator = {AllocateForSdk, FreeForSdk};

CLzmaEncProps MakeProps(const LzmaEncoderSettings& settings, uint32_t dictionarySize)
{
    CLzmaEncProps props;
    // Init first, so that fields not set below keep the SDK's defaults.
    LzmaEncProps_Init(&props);
    props.level = settings.level;
    props.dictSize = dictionarySize;
    props.lc = settings.lc;
    props.lp = settings.lp;
    props.pb = settings.pb;
    props.fb = settings.fb;
    props.numThreads = settings.threads;
    return props;
}

int Encode(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t sourceLength,
           uint8_t* properties, size_t* propertiesSize, const LzmaEncoderSettings& settings,
           uint32_t dictionarySize)
{
    CLzmaEncProps props = MakeProps(settings, dictionarySize);
    SizeT outLength = *destLength;
    SizeT propsLength = *propertiesSize;
    // A writeEndMark of 0 writes no end marker, so a decoder relies on the known length. No
    // progress callback is given.
    int result = LzmaEncode(dest, &outLength, source, sourceLength, &props, properties, &propsLength,
                            0, nullptr, &g_sdkAllocator, &g_sdkAllocator);
    *destLength = outLength;
    *propertiesSize = propsLength;
    return result;
}

// The property bytes an encoder set up with these settings writes; creating
// an encoder handle without encoding allocates no match finder.
int AnnouncedProperties(const LzmaEncoderSettings& settings, uint8_t* properties, size_t* propertiesSize)
{
    CLzmaEncHandle encoder = LzmaEnc_Create(&g_sdkAllocator);
    if (!encoder)
        return SZ_ERROR_MEM;
    CLzmaEncProps props = MakeProps(settings, settings.dictionarySize);
    int result = LzmaEnc_SetProps(encoder, &props);
    SizeT propsLength = *propertiesSize;
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder, properties, &propsLength);
    *propertiesSize = propsLength;
    LzmaEnc_Destroy(encoder, &g_sdkAllocator, &g_sdkAllocator);
    return result;
}

} // namespace

uint32_t LzmaWorkingDictionarySize(size_t sourceLength, uint32_t announced)
{
    // Doubles from 4 KiB until the input or the announced size is reached. For example, 10000
    // bytes against 128 MiB go 4096, 8192, 16384 and give 16384. An empty input gives 4096, and an
    // announced size below 4096 is returned as is.
    uint32_t size = 1u << 12;
    while (size < sourceLength && size < announced)
        size <<= 1;
    return size < announced ? size : announced;
}

int LzmaCompress(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t sourceLength,
                 uint8_t* properties, size_t* propertiesSize, const LzmaEncoderSettings& settings)
{
    return Encode(dest, destLength, source, sourceLength, properties, propertiesSize, settings,
                  settings.dictionarySize);
}

int LzmaCompressSized(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t sourceLength,
                      uint8_t* properties, size_t* propertiesSize, const LzmaEncoderSettings& settings)
{
    const uint32_t working = LzmaWorkingDictionarySize(sourceLength, settings.dictionarySize);
    // A separate count keeps the caller's propertiesSize as the room for the second call, which
    // writes the real property bytes.
    size_t workingPropsSize = *propertiesSize;
    int result = Encode(dest, destLength, source, sourceLength, properties, &workingPropsSize, settings, working);
    if (result != SZ_OK)
        return result;
    // Replaces the working window's property bytes with the ones announcing
    // settings.dictionarySize.
    return AnnouncedProperties(settings, properties, propertiesSize);
}

int LzmaUncompress(uint8_t* dest, size_t* destLength, const uint8_t* source, size_t* sourceLength,
                   const uint8_t* properties, size_t propertiesSize)
{
    SizeT outLength = *destLength;
    SizeT inLength = *sourceLength;
    ELzmaStatus status;
    // On return, inLength holds how many input bytes were consumed.
    int result = LzmaDecode(dest, &outLength, source, &inLength, properties, static_cast<unsigned>(propertiesSize),
                            LZMA_FINISH_ANY, &status, &g_sdkAllocator);
    *destLength = outLength;
    *sourceLength = inLength;
    return result;
}
