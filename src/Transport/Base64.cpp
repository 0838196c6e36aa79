/*
 * Converts bytes to and from Base64 text. Base64Encode packs each three input bytes into a 24-bit
 * group and writes four alphabet characters, padding a short tail with "=". Base64Decode reverses
 * this group by group through SixBits, then trims its block to the bytes actually produced.
 */
#include "Base64.h"

#include <string>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t SixBits(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    // Every remaining character, "/" included, maps to 63, so the decoder never rejects its input.
    return 63;
}

} // namespace

WideString Base64Encode(const void* bytes, int32_t count)
{
    if (count <= 0 || !bytes)
        return WideString();
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    std::string text;
    // Reserves four characters for each started group of three bytes; for example, a count of 4
    // reserves 8.
    text.reserve(static_cast<size_t>(count + 2) / 3 * 4);
    int32_t at = 0;
    for (; at + 3 <= count; at += 3) {
        const uint32_t group = in[at] << 16 | in[at + 1] << 8 | in[at + 2];
        text += kAlphabet[group >> 18];
        text += kAlphabet[group >> 12 & 63];
        text += kAlphabet[group >> 6 & 63];
        text += kAlphabet[group & 63];
    }
    // A single leftover byte gives two characters from its top 12 bits, then "==". For example,
    // 0x4D becomes group 0x4D0000, which yields indices 19 and 16.
    if (count - at == 1) {
        const uint32_t group = in[at] << 16;
        text += kAlphabet[group >> 18];
        text += kAlphabet[group >> 12 & 63];
        text += "==";
    } else if (count - at == 2) {
        const uint32_t group = in[at] << 16 | in[at + 1] << 8;
        text += kAlphabet[group >> 18];
        text += kAlphabet[group >> 12 & 63];
        text += kAlphabet[group >> 6 & 63];
        text += '=';
    }
    return WideString(text.c_str());
}

ByteBlock Base64Decode(const WideString& text)
{
    const NarrowString narrow = text.ToNarrow();
    const int32_t length = narrow.Length();
    const char* in = narrow.Text();
    ByteBlock block;
    // Allocates three bytes per started group of four, the most any group can yield; for example,
    // a length of 6 allocates 6.
    uint8_t* out = block.Allocate((length + 3) / 4 * 3);
    int32_t produced = 0;
    for (int32_t at = 0; at < length; at += 4) {
        char group[4];
        for (int k = 0; k < 4; ++k)
            group[k] = at + k < length ? in[at + k] : 'A';
        const uint32_t bits = SixBits(group[0]) << 18 | SixBits(group[1]) << 12 | SixBits(group[2]) << 6
            | SixBits(group[3]);
        out[produced++] = static_cast<uint8_t>(bits >> 16);
        if (group[2] != '=')
            out[produced++] = static_cast<uint8_t>(bits >> 8);
        if (group[3] != '=')
            out[produced++] = static_cast<uint8_t>(bits);
    }
    // Padding shrinks the result: "TQ==" produces one byte, so 3 allocated bytes become 1.
    block.Truncate(produced);
    return block;
}
