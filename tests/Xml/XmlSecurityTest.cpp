// Hostile documents, as anyone on the LAN can send them in a WS-Discovery
// datagram or a recorder can return them: none may expand entities, read a
// local file or open anything the document names.

#include "XDocument.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ComApartment.h"
#include "FileIo.h"
#include "Handle.h"
#include "TempFolder.h"
#include "XmlInputGuard.h"
#include "XmlTestSupport.h"

using namespace Tesmar;

namespace {

SIZE_T PrivateBytes()
{
    // The structure is zeroed and its size set, so the call fills the extended counters that
    // include PrivateUsage.
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    return counters.PrivateUsage;
}

// The most private memory the process held above its level at the start,
// sampled every millisecond while the watcher lives.
class MemoryWatcher {
public:
    // Members start in declaration order, and thread_ is last. The baseline, peak_ and stop_ are
    // therefore all set before Watch runs.
    MemoryWatcher() : baseline_(PrivateBytes()), thread_([this] { Watch(); }) {}
    ~MemoryWatcher() { Stop(); }

    // The joinable check lets the destructor call Stop again after an explicit Stop.
    SIZE_T Stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
        // Gives 0 when usage never rose above the starting level.
        return peak_ > baseline_ ? peak_ - baseline_ : 0;
    }

private:
    void Watch()
    {
        // Only the watcher thread writes peak_, and Stop reads it after the join, so it needs no
        // atomic.
        while (!stop_.load()) {
            const SIZE_T now = PrivateBytes();
            if (now > peak_)
                peak_ = now;
            Sleep(1);
        }
    }

    const SIZE_T baseline_;
    SIZE_T peak_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string BillionLaughs()
{
    // Builds nine entity levels, each referencing the level below ten times. lol9 expands to 10^9
    // copies of "lol", 3×10^9 characters.
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        text += " <!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            text += level == 1 ? "&lol;" : "&lol" + std::to_string(level - 1) + ";";
        text += "\">\n";
    }
    return text + "]>\n<lolz>&lol9;</lolz>";
}

// One large entity referenced many times: expanded lazily by some parsers,
// at great cost when the text is read.
std::string QuadraticBlowup()
{
    // A 100000-character entity referenced 10000 times, which would give 10^9 characters if
    // expanded.
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE q [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><q>";
    for (int i = 0; i < 10000; ++i)
        text += "&big;";
    return text + "</q>";
}

std::string ExternalEntity(const std::wstring& systemId)
{
    // Each character is cut to its low byte, so the ASCII path and URL text is kept as written.
    std::string id;
    for (wchar_t c : systemId)
        id += static_cast<char>(c);
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY secret SYSTEM \"" + id + "\"> ]>\n<r>&secret;</r>";
}

class XmlSecurityTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(apartment_.IsInitialized()); }

private:
    ComApartment apartment_;
};

} // namespace

TEST_F(XmlSecurityTest, EntityExpansionFailsFastInLittleMemory)
{
    // Each hostile input gets its own memory watcher and its own timer.
    for (const std::string& text : {BillionLaughs(), QuadraticBlowup()}) {
        MemoryWatcher watcher;
        const ULONGLONG start = GetTickCount64();
        XDocument document;
        EXPECT_FALSE(XmlTest::LoadBytes(document, text));
        EXPECT_TRUE(document.Children().empty());
        // The refusal must come within one second.
        EXPECT_LT(GetTickCount64() - start, 1000u);
        // The larger document is 1 MB itself and is copied once on its way in.
        EXPECT_LT(watcher.Stop(), 4u * 1024 * 1024);
    }
}

TEST_F(XmlSecurityTest, ExternalEntityNamingALocalFileIsNeverOpened)
{
    TempFolder folder;
    const WideString secret = folder.File(L"secret.txt");
    // Writes a 12-byte file, the length of "TOP-SECRET-1", for the entity to name.
    ASSERT_TRUE(WriteWholeFile(secret, 12, "TOP-SECRET-1"));

    // A pipe stands in for the file in one case: any attempt to open it
    // connects, so not opening it is observable.
    const std::wstring pipeName = L"\\\\.\\pipe\\kvtest-xml-" + std::to_wstring(GetCurrentProcessId());
    // A single-instance pipe opened for overlapped I/O, so the connect below can wait in the
    // background.
    UniqueHandle pipe(CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(pipe.IsValid());
    UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED overlapped = {};
    overlapped.hEvent = connected.Get();
    // With no client yet, an overlapped connect returns false with ERROR_IO_PENDING. Any later
    // open of the pipe by name completes it and signals the event.
    const BOOL connectedAtOnce = ConnectNamedPipe(pipe.Get(), &overlapped);
    ASSERT_FALSE(connectedAtOnce);
    ASSERT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), GetLastError());

    const std::wstring secretPath = secret.Text();
    // The same file as a file URL, with backslashes turned into forward slashes.
    std::wstring fileUrl = L"file:///" + secretPath;
    for (wchar_t& c : fileUrl) {
        if (c == L'\\')
            c = L'/';
    }
    // The entity names its target three ways: a plain path, a file URL and the pipe name.
    for (const std::wstring& systemId : {secretPath, fileUrl, pipeName}) {
        XDocument document;
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(XmlTest::LoadBytes(document, ExternalEntity(systemId)));
        EXPECT_LT(GetTickCount64() - start, 1000u);
        EXPECT_TRUE(document.Children().empty());
    }
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(connected.Get(), 200))
        << "the parser opened the pipe named by the entity";

    // An external DTD by reference is refused too.
    XDocument external;
    std::string narrowPipe;
    for (wchar_t c : pipeName)
        narrowPipe += static_cast<char>(c);
    // A DOCTYPE whose SYSTEM identifier names the pipe.
    EXPECT_FALSE(XmlTest::LoadBytes(external, "<!DOCTYPE r SYSTEM \"" + narrowPipe + "\"><r/>"));
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(connected.Get(), 100));
    // Cancels the pending connect and waits for it to end, so the overlapped structure and event
    // are no longer in use when they go out of scope.
    CancelIo(pipe.Get());
    DWORD ignored = 0;
    GetOverlappedResult(pipe.Get(), &overlapped, &ignored, TRUE);
}

TEST(XmlInputGuardTest, AcceptsOnlyPlainPrologs)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool plain;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const Case cases[] = {
        {"bare root", "<a/>", true},
        {"declaration and root", "<?xml version=\"1.0\"?>\n<a/>", true},
        {"byte-order mark", bom + "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Text/>", true},
        {"comments and instructions", "<?xml version=\"1.0\"?><!-- <!DOCTYPE x> --><?pi <!DOCTYPE?>\n\t<a/>", true},
        {"doctype text after the root start", "<a><![CDATA[<!DOCTYPE x>]]></a>", true},
        {"doctype", "<!DOCTYPE a><a/>", false},
        {"doctype after declaration", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", false},
        {"doctype after comment", "<!-- c --><!DOCTYPE a><a/>", false},
        {"lower-case doctype", "<!doctype a><a/>", false},
        {"CDATA in prolog", "<![CDATA[x]]><a/>", false},
        {"text before root", "x<a/>", false},
        {"unterminated comment", "<!-- <a/>", false},
        {"unterminated instruction", "<?xml version=\"1.0\"", false},
        {"nothing but white space", " \r\n\t", false},
        {"lone less-than", "<", false},
        {"empty", "", false},
        {"four-byte encoding", std::string("\0\0\0<\0\0\0a\0\0\0/\0\0\0>", 16), false},
        {"four-byte little-endian", std::string("<\0\0\0a\0\0\0/\0\0\0>\0\0\0", 16), false},
        // UTF-7 spells "<!" as "<+ACE-": a doctype the byte reading cannot see.
        {"UTF-7 doctype", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><+ACE-DOCTYPE a><a/>", false},
        {"root named with a non-ASCII letter", "<\xE9l\xE9ment/>", true},
    };
    for (const Case& c : cases) {
        // HasPlainProlog reads raw bytes and a length. It is true only when a declaration,
        // comments, instructions and white space are all that precede the root start tag.
        EXPECT_EQ(c.plain, HasPlainProlog(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                          static_cast<int32_t>(c.bytes.size())))
            << c.name;
    }
    // Null data is refused even with a nonzero length.
    EXPECT_FALSE(HasPlainProlog(nullptr, 4));
}

TEST(XmlInputGuardTest, ReadsUtf16Prologs)
{
    // Encodes each 16-bit unit as two bytes in the chosen order, after an optional byte-order mark
    // for that order.
    auto utf16 = [](const std::wstring& text, bool bigEndian, bool mark) {
        std::string bytes;
        if (mark)
            bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t c : text) {
            const char high = static_cast<char>(c >> 8);
            const char low = static_cast<char>(c & 0xFF);
            bytes += bigEndian ? high : low;
            bytes += bigEndian ? low : high;
        }
        return bytes;
    };
    const std::wstring plain = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>";
    const std::wstring typed = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE a><a/>";
    // All four combinations of byte order and mark: the plain prolog must pass and the one with a
    // DOCTYPE must fail.
    for (bool bigEndian : {false, true}) {
        for (bool mark : {false, true}) {
            const std::string good = utf16(plain, bigEndian, mark);
            const std::string bad = utf16(typed, bigEndian, mark);
            EXPECT_TRUE(HasPlainProlog(reinterpret_cast<const uint8_t*>(good.data()), static_cast<int32_t>(good.size())))
                << bigEndian << mark;
            EXPECT_FALSE(HasPlainProlog(reinterpret_cast<const uint8_t*>(bad.data()), static_cast<int32_t>(bad.size())))
                << bigEndian << mark;
        }
    }
}
