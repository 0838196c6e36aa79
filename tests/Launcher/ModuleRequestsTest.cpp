/*
 * Checks the module request helpers. Built requests must parse as documents whose root is Robot
 * with one empty child named after the request. Host name answers must yield the Base64 UTF-16LE
 * name only from the exact expected shape. Decoded names must lose characters a document cannot
 * hold, and relogin answers must match byte for byte.
 */
#include "ModuleRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Base64.h"
#include "ComApartment.h"
#include "XDocument.h"

using namespace Tesmar;
using namespace Tesmar::Kavrilone;

namespace {

WideString Parse(const std::string& answer)
{
    // Hands over the string's bytes and length, so an empty answer arrives with length 0.
    return ParseHostNameAnswer(reinterpret_cast<const uint8_t*>(answer.data()), static_cast<int32_t>(answer.size()));
}

} // namespace

TEST(ModuleRequestsTest, RequestsAreRobotDocuments)
{
    ComApartment com;
    for (const wchar_t* name : {L"GetHostName", L"AppQuitStatus"}) {
        ByteBuffer request;
        ASSERT_TRUE(BuildModuleRequest(name, request));
        // Rewinds to the start so the load reads the whole request.
        request.Seek(0, 0);
        XDocument document;
        ASSERT_TRUE(document.LoadBuffer(request));
        ASSERT_NE(nullptr, document.Root());
        EXPECT_STREQ(L"Robot", document.Root()->Name().LocalName().Text());
        ASSERT_NE(nullptr, document.Root()->Element(WideString(name)));
        EXPECT_TRUE(document.Root()->Element(WideString(name))->Children().empty());
    }
}

TEST(ModuleRequestsTest, HostNameAnswers)
{
    ComApartment com;
    // "Lobby" and "錄影機" as UTF-16LE, Base64.
    struct Case {
        const char* answer;
        const wchar_t* name;
    };
    // The root name is case-sensitive and Name must sit inside GetHostNameResponse, while an XML
    // declaration is accepted. Empty, missing, cut-off or non-XML answers all give an empty name.
    const Case cases[] = {
        {"<Robot><GetHostNameResponse><Name>TABvAGIAYgB5AA==</Name></GetHostNameResponse></Robot>", L"Lobby"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Robot><GetHostNameResponse><Name>BJNxX19q</Name>"
         "</GetHostNameResponse></Robot>", L"\u9304\u5f71\u6a5f"},
        {"<Robot><GetHostNameResponse><Name></Name></GetHostNameResponse></Robot>", L""},
        {"<Robot><GetHostNameResponse/></Robot>", L""},
        {"<robot><GetHostNameResponse><Name>TABvAGIAYgB5AA==</Name></GetHostNameResponse></robot>", L""},
        {"<Robot><Name>TABvAGIAYgB5AA==</Name></Robot>", L""},
        {"name: Lobby", L""},
        {"<Robot><GetHostNameResponse><Name>TABvAGIAYgB5AA==</Name>", L""},
        {"", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, Parse(c.answer).Text()) << c.answer;
}

// The name goes into the history file later: characters a document may not
// hold are dropped (here U+0001 and a lone high surrogate).
TEST(ModuleRequestsTest, DecodedNamesHoldOnlyDocumentCharacters)
{
    const uint16_t units[] = {'L', 'o', 0x0001, 'b', 'b', 0xD800, 'y', 0x5927};
    // sizeof gives 16 bytes for the eight code units.
    const WideString encoded = Base64Encode(units, sizeof(units));
    EXPECT_STREQ(L"Lobby\u5927", DecodeBase64Utf16(encoded).Text());
}

TEST(ModuleRequestsTest, ReloginIsExactlySevenBytes)
{
    const uint8_t relogin[] = {'r', 'e', 'l', 'o', 'g', 'i', 'n', '!'};
    // Only the first seven bytes with length 7 pass. Adding the trailing exclamation mark, a
    // shorter length, a capital R, or a null pointer all fail.
    EXPECT_TRUE(IsReloginAnswer(relogin, 7));
    EXPECT_FALSE(IsReloginAnswer(relogin, 8));
    EXPECT_FALSE(IsReloginAnswer(relogin, 6));
    EXPECT_FALSE(IsReloginAnswer(reinterpret_cast<const uint8_t*>("Relogin"), 7));
    EXPECT_FALSE(IsReloginAnswer(nullptr, 7));
}
