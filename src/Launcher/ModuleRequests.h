#pragma once
// The two XML requests the launcher sends to a running viewer module and the
// answers it understands. Answers come from code the recorder supplied: they
// are read only within the bytes actually written to the answer buffer.

#include <cstdint>

#include "ByteBuffer.h"
#include "TesmarRobot.h"
#include "WideString.h"

namespace Tesmar::Kavrilone {

constexpr int32_t kModuleAnswerCapacity = 2000;

// <Robot><GetHostName/></Robot> and <Robot><AppQuitStatus/></Robot>.
bool BuildModuleRequest(const wchar_t* requestName, ByteBuffer& request);

// The recorder's name from a GetHostName answer: Robot / GetHostNameResponse
// / Name holding Base64 of UTF-16LE text. Empty for any other answer.
WideString ParseHostNameAnswer(const uint8_t* answer, int32_t length);

// Base64 text whose bytes are UTF-16LE text (recorder and module names),
// without characters an XML document may not hold (controls, unpaired
// surrogates), since the name is stored in the history file.
WideString DecodeBase64Utf16(const WideString& text);

// True when an AppQuitStatus answer is exactly the seven bytes "relogin".
bool IsReloginAnswer(const uint8_t* answer, int32_t length);

// Sends one request to the module with a 2000-byte answer buffer. True
// when the module answered with a length that fits the buffer; a module
// that claims more than it was given gets no hearing.
bool AskModule(TesmarRobot* module, const wchar_t* requestName, uint8_t (&answer)[kModuleAnswerCapacity],
               int32_t& answerLength);

} // namespace Tesmar::Kavrilone
