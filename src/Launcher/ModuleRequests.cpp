/*
 * Builds the XML requests sent to a viewer module, sends one through the module's Request call
 * into a fixed answer buffer, and reads the two kinds of answer: the recorder's Base64 UTF-16 name
 * and the relogin marker. AskModule bounds the reported length before the buffer is read, and the
 * parsers take that length.
 */
#include "ModuleRequests.h"

#include <cstring>
#include <string>

#include "Base64.h"
#include "XDocument.h"
#include "XmlCharacters.h"

namespace Tesmar::Kavrilone {

bool BuildModuleRequest(const wchar_t* requestName, ByteBuffer& request)
{
    XDocument document;
    // Gives a Robot element with one empty child named requestName.
    document.Add(new XElement(WideString(L"Robot")))->Add(new XElement(WideString(requestName)));
    return document.SaveBuffer(request);
}

WideString ParseHostNameAnswer(const uint8_t* answer, int32_t length)
{
    if (!answer || length <= 0)
        return WideString();
    ByteBuffer buffer;
    buffer.Reserve(length);
    buffer.Write(answer, length);
    buffer.Seek(0, 0);
    XDocument document;
    if (!document.LoadBuffer(buffer))
        return WideString();
    const XElement* root = document.Root();
    if (!root || !root->Name().Equals(XName(L"Robot", WideString())))
        return WideString();
    const XElement* response = root->Element(WideString(L"GetHostNameResponse"));
    const XElement* name = response ? response->Element(WideString(L"Name")) : nullptr;
    if (!name)
        return WideString();
    return DecodeBase64Utf16(name->Value());
}

WideString DecodeBase64Utf16(const WideString& text)
{
    const ByteBlock bytes = Base64Decode(text);
    // An odd trailing byte is dropped: 5 decoded bytes give 2 UTF-16 units.
    const int32_t units = bytes.Length() / 2;
    if (units == 0)
        return WideString();
    // The std::wstring adds the terminating NUL the raw bytes lack; a NUL unit inside the bytes
    // still ends the name there.
    std::wstring utf16(static_cast<size_t>(units), L'\0');
    memcpy(&utf16[0], bytes.Bytes(), static_cast<size_t>(units) * 2);
    // The name is kept in the history file later: nothing it could not hold.
    return WithoutNonXmlCharacters(WideString(utf16.c_str()));
}

bool IsReloginAnswer(const uint8_t* answer, int32_t length)
{
    // Needs exactly seven bytes with no terminator; a longer answer that starts with relogin does
    // not match.
    return answer && length == 7 && memcmp(answer, "relogin", 7) == 0;
}

bool AskModule(TesmarRobot* module, const wchar_t* requestName, uint8_t (&answer)[kModuleAnswerCapacity],
               int32_t& answerLength)
{
    ByteBuffer request;
    if (!module || !BuildModuleRequest(requestName, request))
        return false;
    // Clears the buffer so bytes the module leaves unwritten read as 0.
    memset(answer, 0, sizeof(answer));
    int32_t length = kModuleAnswerCapacity;
    if (!module->Request(request.Length(), request.Data(), &length, answer))
        return false;
    // A module that reports more than the buffer holds, or a negative
    // count, has not given an answer that can be read.
    if (length < 0 || length > kModuleAnswerCapacity)
        return false;
    answerLength = length;
    return true;
}

} // namespace Tesmar::Kavrilone
