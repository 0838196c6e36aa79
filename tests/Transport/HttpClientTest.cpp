/*
 * Exercises HttpClient against a RecorderSim started once for the whole suite. The RecorderSim
 * serves a folder holding a 300000-byte pseudo-random module, a small text file and a manifest,
 * and answers /raw with whatever text a test sets. Each test drives the client through the
 * fixture's Fetch helper or through FetchAnonymous. It then checks the result, the connected and
 * authorised flags, the bytes left in the response, and what the RecorderSim recorded about the
 * requests it received. SetUp requires the RecorderSim to be running and resets it before every
 * test; the last two tests call the request-text check and the head builder directly.
 */
#include "HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Base64.h"
#include "CancelSignal.h"
#include "FileIo.h"
#include "Md5Digest.h"
#include "LoopbackPorts.h"
#include "RecorderSim.h"
#include "TempFolder.h"
#include "WinsockSession.h"

namespace {

// Must match the name in recorder.json: the JSON escape there and the wide literal here give the
// same character, and the brief test compares the decoded name against this.
const wchar_t kRecorderName[] = L"Front door \u9580";

// Seconds elapsed on the steady clock, used for the timing bounds of the wait tests.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Copies every byte as it is, NULs included, so that comparisons see the whole buffer, such as the
// 16-byte Retry texts.
std::string Text(const ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Length());
}

// A module file whose bytes differ from place to place, so that a body put
// together in the wrong order or with a piece missing cannot pass.
std::string ModuleBytes()
{
    std::string bytes(300000, '\0');
    // Each byte is bits 16 to 23 of a multiply-and-add state started from the same seed, so every
    // call gives the same 300000 bytes and a test can recompute the manifest's size and digest.
    unsigned state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Runs once before the suite: writes the files the RecorderSim serves, then starts it with its
    // config, its module folder, two accounts and an HTTPS port.
    static void SetUpTestSuite()
    {
        folder_ = new TempFolder();
        // The modules folder must exist before files are written into it.
        CreateDirectoryW(folder_->File(L"modules").Text(), nullptr);
        const std::string module = ModuleBytes();
        WriteWholeFile(folder_->File(L"modules\\viewer.dll"), static_cast<int32_t>(module.size()), module.data());
        WriteWholeFile(folder_->File(L"modules\\small.txt"), 5, "small");
        const char order[] = "{\"order\": [\"viewer.dll\"]}";
        // sizeof counts the terminating NUL, hence the minus one.
        WriteWholeFile(folder_->File(L"modules\\manifest.json"), sizeof(order) - 1, order);
        // The name goes through a file: a command line would depend on the
        // session's character set.
        const char config[] = "{\"name\": \"Front door \\u9580\", \"retries\": 3}";
        WriteWholeFile(folder_->File(L"recorder.json"), sizeof(config) - 1, config);
        // The second --user gives an empty user with an empty password, which the
        // empty-credentials check relies on; Widen copies the converted paths one byte per wide
        // character.
        sim_ = new RecorderSim({L"--config", Widen(RecorderSim::UnixPath(folder_->File(L"recorder.json").Text())),
                                L"--modules", Widen(RecorderSim::UnixPath(folder_->File(L"modules").Text())),
                                L"--user", L"admin:1234", L"--user", L":", L"--https-port", L"8443"});
    }
    static void TearDownTestSuite()
    {
        // The RecorderSim is deleted before the folder whose files it serves.
        delete sim_;
        delete folder_;
        sim_ = nullptr;
        folder_ = nullptr;
    }
    void SetUp() override
    {
        // If the RecorderSim failed to start, every test stops here and reports its start error.
        ASSERT_TRUE(sim_->IsRunning()) << sim_->StartError();
        // Reset clears the login lock and the request counts, as the locked-login and table tests
        // show.
        ASSERT_TRUE(sim_->Reset());
    }

    static std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

    // What HttpClient::Fetch reports for one exchange.
    struct Outcome {
        bool result;
        bool connected;
        bool authorised;
    };
    // Uses a fresh client for every call; the default user and password are the account the
    // RecorderSim was started with.
    Outcome Fetch(const WideString& path, ByteBuffer& response, const wchar_t* user = L"admin",
                  const wchar_t* password = L"1234", const WideString& host = L"127.0.0.1")
    {
        HttpClient client;
        // connected and authorised start true so a test can see Fetch clear them, and result
        // starts false so a test can see it set.
        Outcome outcome = {false, true, true};
        outcome.result =
            client.Fetch(host, sim_->Port(), path, user, password, response, outcome.connected, outcome.authorised);
        return outcome;
    }

    static RecorderSim* sim_;
    static TempFolder* folder_;
    WinsockSession winsock_;
};

RecorderSim* HttpClientTest::sim_ = nullptr;
TempFolder* HttpClientTest::folder_ = nullptr;

// What a row expects in the response: nothing, the whole module, its first half, or the row's own
// text.
enum class Body { Empty, Module, ModuleHalf, Text };

struct Case {
    const char* label;
    // A fault mode of the stand-in for /viewer.dll ...
    const char* fault;
    // ... or a raw answer for /raw.
    std::string answer;
    bool result;
    bool connected;
    bool authorised;
    Body body;
    std::string text;
};

// Prefixes a 200 status line; the caller supplies the header lines, the blank line and any body.
std::string Ok(const std::string& fieldsAndBody)
{
    return "HTTP/1.1 200 OK\r\n" + fieldsAndBody;
}

} // namespace

// Each row sets one fault or raw answer, makes one Fetch and checks the three flags and the bytes
// left. Read together, the rows show several rules. Authorised is false exactly where no readable
// head arrives or the status is 401. A body cut short keeps what arrived, but a length or chunk
// size that cannot be read leaves nothing. Bytes past the declared length are dropped, and a head
// with neither length nor chunked coding succeeds with an empty body. When both codings appear,
// chunked wins.
TEST_F(HttpClientTest, AnswersGiveTheResultsOfTheFailureTable)
{
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    // Filler lines grow the head past 70000 bytes, which the last row expects the client to refuse
    // as beyond its head limit.
    std::string hugeHead = Ok("");
    while (hugeHead.size() < 70000)
        hugeHead += "X-Filler: yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n";
    hugeHead += "\r\n";
    // On a 401 with a Retry line the response holds 16 bytes, the value as text padded with NULs:
    // Retry: 2 gives one character and 15 NULs, and -7 gives two and 14. In the chunk rows, sizes
    // 4 and 5 give the nine bytes Wikipedia, and ;e=1 after a size is skipped. 80000000 is
    // hexadecimal for 2147483648, one past the largest int32_t.
    const Case cases[] = {
        {"content-length body", "", "", true, true, true, Body::Module, ""},
        {"chunked body", "chunked", "", true, true, true, Body::Module, ""},
        {"both codings: read as chunked", "chunked-length", "", true, true, true, Body::Module, ""},
        {"lower-case header names", "lower-case", "", true, true, true, Body::Module, ""},
        {"body cut short", "body-cut", "", false, true, true, Body::ModuleHalf, ""},
        {"head cut short", "head-cut", "", false, true, false, Body::Empty, ""},
        {"closed before any answer", "close", "", false, true, false, Body::Empty, ""},
        {"404", "404", "", false, true, true, Body::Empty, ""},
        {"400", "400", "", false, true, true, Body::Empty, ""},
        {"301 is not followed", "301", "", false, true, true, Body::Empty, ""},
        {"401 without Retry", "401", "", false, true, false, Body::Empty, ""},
        {"401 with Retry 2", nullptr, "HTTP/1.1 401 Unauthorized\r\nRetry: 2\r\nContent-Length: 0\r\n\r\n", false,
         true, false, Body::Text, std::string("2") + std::string(15, '\0')},
        {"401 with Retry -7", nullptr, "HTTP/1.1 401 Unauthorized\r\nretry: -7\r\n\r\n", false, true, false,
         Body::Text, std::string("-7") + std::string(14, '\0')},
        {"only the last chunk", nullptr, Ok(chunked + "0\r\n\r\n"), true, true, true, Body::Empty, ""},
        {"chunks in order", nullptr, Ok(chunked + "4\r\nWiki\r\n5;e=1\r\npedia\r\n0\r\n\r\n"), true, true, true,
         Body::Text, "Wikipedia"},
        {"chunk size negative", nullptr, Ok(chunked + "-5\r\nhello\r\n0\r\n\r\n"), false, true, true, Body::Empty,
         ""},
        {"chunk size not a number", nullptr, Ok(chunked + "zz\r\nhello\r\n0\r\n\r\n"), false, true, true,
         Body::Empty, ""},
        {"chunk size beyond 2^31", nullptr, Ok(chunked + "80000000\r\nhello\r\n0\r\n\r\n"), false, true, true,
         Body::Empty, ""},
        {"chunked body cut short", nullptr, Ok(chunked + "4\r\nWiki\r\n5\r\npe"), false, true, true, Body::Text,
         "Wikipe"},
        {"length negative", nullptr, Ok("Content-Length: -5\r\n\r\nhello"), false, true, true, Body::Empty, ""},
        {"length not a number", nullptr, Ok("Content-Length: 5x\r\n\r\nhello"), false, true, true, Body::Empty,
         ""},
        {"length beyond 2^31", nullptr, Ok("Content-Length: 2147483648\r\n\r\nhello"), false, true, true,
         Body::Empty, ""},
        {"length that lies", nullptr, Ok("Content-Length: 2147483647\r\n\r\nhello"), false, true, true, Body::Text,
         "hello"},
        {"more bytes than declared", nullptr, Ok("Content-Length: 5\r\n\r\nhelloEXTRA"), true, true, true,
         Body::Text, "hello"},
        {"no length and no coding", nullptr, Ok("Connection: close\r\n\r\nignored"), true, true, true, Body::Empty,
         ""},
        {"header line over 999 bytes", nullptr,
         Ok("X-Long: " + std::string(2000, 'a') + "\r\nCONTENT-length: 5\r\n\r\nhello"), true, true, true,
         Body::Text, "hello"},
        {"status line unreadable", nullptr, "HTTP/1.1\r\n\r\n", false, true, false, Body::Empty, ""},
        {"not HTTP", nullptr, "garbage\r\n\r\n", false, true, false, Body::Empty, ""},
        {"head beyond its limit", nullptr, hugeHead, false, true, false, Body::Empty, ""},
    };
    // The same bytes the RecorderSim serves as viewer.dll, made by the same generator.
    const std::string module = ModuleBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null fault marks a row that uses a raw answer on /raw.
        const char* path = c.fault ? "/viewer.dll" : "/raw";
        if (c.fault)
            ASSERT_TRUE(sim_->SetFault(path, c.fault));
        else
            ASSERT_TRUE(sim_->SetAnswer(path, c.answer));
        ByteBuffer response;
        const Outcome outcome = Fetch(path, response);
        EXPECT_EQ(c.result, outcome.result);
        EXPECT_EQ(c.connected, outcome.connected);
        EXPECT_EQ(c.authorised, outcome.authorised);
        switch (c.body) {
        case Body::Empty: EXPECT_EQ(0, response.Length()); break;
        // On a mismatch only the length is printed, not 300000 bytes.
        case Body::Module: EXPECT_TRUE(Text(response) == module) << response.Length(); break;
        case Body::ModuleHalf: EXPECT_TRUE(Text(response) == module.substr(0, module.size() / 2)); break;
        case Body::Text: EXPECT_EQ(c.text, Text(response)); break;
        }
        // Exactly one request per row: the client makes no second attempt, and the 301 row shows
        // it follows no redirect.
        EXPECT_EQ(1, sim_->RequestCount(path));
        // Clears the request count before the next row.
        sim_->Reset();
    }
}

TEST_F(HttpClientTest, UnreachableRecorderIsNotConnected)
{
    // A loopback port with nothing expected to listen on it, so the connect is refused.
    const int refusedPort = UnusedLoopbackPort();
    // A 70-letter label cannot be resolved, so this name fails before any connection is made.
    const WideString unresolvable = WideString(std::string(70, 'n').c_str()).Concat(L".invalid");

    struct Target {
        WideString host;
        int port;
    };
    const Target targets[] = {{L"127.0.0.1", refusedPort}, {unresolvable, 80}};
    for (const Target& target : targets) {
        HttpClient client;
        ByteBuffer response;
        bool connected = true;
        bool authorised = true;
        EXPECT_FALSE(client.Fetch(target.host, target.port, L"/manifest.xml", L"admin", L"1234", response,
                                  connected, authorised));
        EXPECT_FALSE(connected);
        EXPECT_FALSE(authorised);
        EXPECT_EQ(0, response.Length());
        // FetchAnonymous fails the same way and also leaves the response empty.
        EXPECT_FALSE(client.FetchAnonymous(target.host, target.port, L"/dvr/brief.xml", response, 1000000));
        EXPECT_EQ(0, response.Length());
    }
}

// Each path would break the request line or add header lines. Connected false shows the client
// refuses them before connecting, and the zero count on /viewer.dll at the end shows nothing
// reached the RecorderSim.
TEST_F(HttpClientTest, UnsafePathOrHostNeverReachesTheRecorder)
{
    // Module names come from the recorder's manifest: a name with a line
    // break would otherwise add header lines to the request.
    const WideString paths[] = {
        L"/viewer.dll\r\nX-Injected: 1", L"/viewer.dll\nX: 1", L"/viewer.dll\r", L"/viewer.dll HTTP/1.0",
        L"/viewer.dll\t",               L"/viewer.dll\x7f",    L"/viewer.dll\x01", L"",
    };
    for (const WideString& path : paths) {
        ByteBuffer response;
        const Outcome outcome = Fetch(path, response);
        EXPECT_FALSE(outcome.result);
        EXPECT_FALSE(outcome.connected);
        EXPECT_FALSE(outcome.authorised);
    }
    ByteBuffer response;
    // A line break in the host would land in the Host line, so it is refused before connecting
    // too.
    EXPECT_FALSE(Fetch(L"/viewer.dll", response, L"admin", L"1234", L"127.0.0.1\r\nX: 1").connected);
    EXPECT_EQ(0, sim_->RequestCount("/viewer.dll"));
}

TEST_F(HttpClientTest, RequestHeadCarriesHostPortAndCredentialsOnly)
{
    // The Host line always carries the port, so the expected text is built with it.
    const std::string port = std::to_string(sim_->Port());
    ByteBuffer response;
    EXPECT_TRUE(Fetch(L"/small.txt", response).result);
    EXPECT_EQ("small", Text(response));
    // The head holds nothing but the request line, Host and Authorization with the Basic encoding
    // of the default user and password.
    EXPECT_EQ("GET /small.txt HTTP/1.1\r\nHost: 127.0.0.1:" + port
                  + "\r\nAuthorization: Basic YWRtaW46MTIzNA==\r\n\r\n",
              sim_->LastRequest("/small.txt"));

    // Empty credentials are still sent: the encoding of a lone colon. The
    // stand-in knows an empty user with an empty password.
    ByteBuffer empty;
    EXPECT_TRUE(Fetch(L"/small.txt", empty, L"", L"").result);
    EXPECT_EQ("GET /small.txt HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nAuthorization: Basic Og==\r\n\r\n",
              sim_->LastRequest("/small.txt"));

    HttpClient client;
    ByteBuffer brief;
    // A zero wait still gets the brief here. The anonymous head has no Authorization line, and the
    // host text goes into Host exactly as given.
    EXPECT_TRUE(client.FetchAnonymous(L"localhost", sim_->Port(), L"/dvr/brief.xml", brief, 0));
    EXPECT_EQ("GET /dvr/brief.xml HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n",
              sim_->LastRequest("/dvr/brief.xml"));
}

// Each refused login returns the attempts left as 16 NUL-padded bytes, counting 2, 1, 0 over the
// three allowed.
TEST_F(HttpClientTest, RefusedLoginsCountDownThenLock)
{
    // The stand-in allows three attempts.
    const char* expected[] = {"2", "1", "0"};
    for (const char* left : expected) {
        ByteBuffer response;
        const Outcome outcome = Fetch(L"/manifest.xml", response, L"admin", L"wrong");
        EXPECT_FALSE(outcome.result);
        EXPECT_TRUE(outcome.connected);
        EXPECT_FALSE(outcome.authorised);
        ASSERT_EQ(16, response.Length());
        EXPECT_STREQ(left, reinterpret_cast<const char*>(response.Data()));
    }
    // Locked: the right password is refused too.
    ByteBuffer locked;
    // Once the count has reached 0, the correct password is refused too and the count stays 0.
    EXPECT_FALSE(Fetch(L"/manifest.xml", locked).authorised);
    EXPECT_STREQ("0", reinterpret_cast<const char*>(locked.Data()));

    // Reset lifts the lock, so the manifest can be fetched.
    sim_->Reset();
    ByteBuffer manifest;
    ASSERT_TRUE(Fetch(L"/manifest.xml", manifest).result);
    const std::string module = ModuleBytes();
    // The manifest must list viewer.dll with the size and digest of the bytes written in
    // SetUpTestSuite, recomputed here from the same generator.
    const std::string md5 = Md5Digest::Hex(module.data(), static_cast<int32_t>(module.size())).ToNarrow().Text();
    EXPECT_NE(std::string::npos,
              Text(manifest).find("<File Name=\"viewer.dll\" Size=\"300000\" Entry=\"1\" Version=\"1.0.0.0\" MD5=\""
                                  + md5 + "\"/>"))
        << Text(manifest);
}

// The brief carries the name Base64-encoded as UTF-16, so the decoded byte count must be even
// before it is read as wide characters.
TEST_F(HttpClientTest, BriefCarriesTheRecordersName)
{
    HttpClient client;
    ByteBuffer response;
    ASSERT_TRUE(client.FetchAnonymous(L"127.0.0.1", sim_->Port(), L"/dvr/brief.xml", response, 1000000));
    const std::string body = Text(response);
    const size_t start = body.find("Name=\"");
    ASSERT_NE(std::string::npos, start);
    // start + 6 skips the six characters of Name=" to reach the first character of the value.
    const size_t end = body.find('"', start + 6);
    const ByteBlock name = Base64Decode(WideString(body.substr(start + 6, end - start - 6).c_str()));
    ASSERT_EQ(0, name.Length() % 2);
    EXPECT_STREQ(kRecorderName, reinterpret_cast<const wchar_t*>(name.Bytes()));
}

// FetchAnonymous's last argument bounds its wait: with 1000000, the failures below take about one
// second, against the five seconds a silent recorder costs Fetch.
TEST_F(HttpClientTest, AnonymousWaitBoundsTheAnswer)
{
    HttpClient client;
    // A recorder that never answers: the one-second wait, not the receive wait.
    ASSERT_TRUE(sim_->SetFault("/dvr/brief.xml", "silent"));
    ByteBuffer response;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.FetchAnonymous(L"127.0.0.1", sim_->Port(), L"/dvr/brief.xml", response, 1000000));
    EXPECT_GT(Seconds(start), 0.95);
    EXPECT_LT(Seconds(start), 2.0);

    // A whole answer that arrives with its head, on a connection the
    // recorder keeps open: the body has already started.
    ASSERT_TRUE(sim_->SetAnswer("/held", Ok("Content-Length: 5\r\n\r\nhello"), true));
    start = std::chrono::steady_clock::now();
    EXPECT_TRUE(client.FetchAnonymous(L"127.0.0.1", sim_->Port(), L"/held", response, 1000000));
    EXPECT_EQ("hello", Text(response));
    // Well inside the one-second wait it would otherwise spend.
    EXPECT_LT(Seconds(start), 0.9);

    // A head whose body never starts: the wait bounds the body too.
    ASSERT_TRUE(sim_->SetAnswer("/stalled", Ok("Content-Length: 5\r\n\r\n"), true));
    ByteBuffer stalled;
    start = std::chrono::steady_clock::now();
    // The stalled body fails within the same second and leaves the response empty.
    EXPECT_FALSE(client.FetchAnonymous(L"127.0.0.1", sim_->Port(), L"/stalled", stalled, 1000000));
    EXPECT_GT(Seconds(start), 0.95);
    EXPECT_LT(Seconds(start), 2.0);
    EXPECT_EQ(0, stalled.Length());
}

// With no answer at all, Fetch gives up after the receive wait of about five seconds: connected,
// but not authorised because no head arrived.
TEST_F(HttpClientTest, SilentRecorderFailsAfterTheReceiveWait)
{
    ASSERT_TRUE(sim_->SetFault("/viewer.dll", "silent"));
    ByteBuffer response;
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = Fetch(L"/viewer.dll", response);
    EXPECT_FALSE(outcome.result);
    EXPECT_TRUE(outcome.connected);
    EXPECT_FALSE(outcome.authorised);
    EXPECT_GT(Seconds(start), 4.9);
    EXPECT_LT(Seconds(start), 6.5);
}

// A raised CancelSignal must end Fetch about when it is raised, whether head bytes are trickling
// in or none come at all.
TEST_F(HttpClientTest, RaisedSignalAbandonsAnExchangePromptly)
{
    struct Blocked {
        const char* mode;
        bool authorised;
    };
    // Trickling a head (one byte a second) and never answering.
    const Blocked cases[] = {{"trickle", false}, {"silent", false}};
    for (const Blocked& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(sim_->SetFault("/viewer.dll", c.mode));
        CancelSignal cancel;
        HttpClient client(&cancel);
        // The lambda holds a reference to cancel, so the thread is joined inside the loop before
        // cancel leaves scope.
        std::thread raiser([&cancel] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel.Raise();
        });
        ByteBuffer response;
        // connected starts false and authorised true, so the test sees Fetch set the one and, with
        // no head read, clear the other.
        bool connected = false;
        bool authorised = true;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(client.Fetch(L"127.0.0.1", sim_->Port(), L"/viewer.dll", L"admin", L"1234", response, connected,
                                  authorised));
        const double elapsed = Seconds(start);
        raiser.join();
        EXPECT_TRUE(connected);
        EXPECT_EQ(c.authorised, authorised);
        // Raised at 0.3 s; slack for a loaded machine, far from the 5 s wait.
        EXPECT_GT(elapsed, 0.25);
        EXPECT_LT(elapsed, 0.8);
    }
}

// Percent escapes, a query and non-ASCII letters are allowed; empty text, a space, a control
// character and 0x7f are refused.
TEST(HttpRequestTest, SafeRequestText)
{
    EXPECT_TRUE(IsSafeRequestText(L"/manifest.xml"));
    EXPECT_TRUE(IsSafeRequestText(L"/Viewer%20Module.dll?x=1"));
    EXPECT_TRUE(IsSafeRequestText(L"/\u9580.dll"));
    EXPECT_FALSE(IsSafeRequestText(L""));
    EXPECT_FALSE(IsSafeRequestText(L"/a b"));
    EXPECT_FALSE(IsSafeRequestText(L"/a\x1f"));
    EXPECT_FALSE(IsSafeRequestText(L"/a\x7f"));
}

// The port is written even when it is 80, and an empty password still yields an Authorization
// line. Null user and password leave that line out.
TEST(HttpRequestTest, HeadWritesThePortAlwaysAndNoOtherLines)
{
    ByteBuffer head;
    const WideString user = L"Admin";
    const WideString password = L"";
    BuildRequestHead(L"dvr.example", 80, L"/manifest.xml", &user, &password, head);
    EXPECT_EQ("GET /manifest.xml HTTP/1.1\r\nHost: dvr.example:80\r\nAuthorization: Basic QWRtaW46\r\n\r\n",
              Text(head));
    ByteBuffer anonymous;
    BuildRequestHead(L"10.0.0.5", 8080, L"/dvr/brief.xml", nullptr, nullptr, anonymous);
    EXPECT_EQ("GET /dvr/brief.xml HTTP/1.1\r\nHost: 10.0.0.5:8080\r\n\r\n", Text(anonymous));
}
