#pragma once
// Base64 as recorders use it: encoding for the Basic credentials, decoding
// for Base64 text in recorder and module XML.

#include <cstdint>

#include "ByteBuffer.h"
#include "WideString.h"

// The standard alphabet with "=" padding and no line breaks.
WideString Base64Encode(const void* bytes, int32_t count);

// The recorders' decoder, quirks included: the text (as ANSI code-page bytes)
// is read in groups of four, missing places of a short last group count as
// "A" (so that group yields three bytes); every character outside A-Z, a-z,
// 0-9 and "+" counts as 63 and none is skipped; a group drops its second byte
// when its third character is "=" and its third byte when its fourth is "=".
ByteBlock Base64Decode(const WideString& text);
