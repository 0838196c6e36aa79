// Connection attempts against the stand-in recorder with the reference
// viewer module: the manifest request's failures, the manifest and module
// entry checks, the module cache, and one run of a module.

#include <windows.h>
#include <process.h>

#include <atomic>

#include "Handle.h"
#include "LauncherFixture.h"
#include "LoopbackPorts.h"
#include "ModuleCache.h"

using namespace Tesmar::Kavrilone;

namespace {

// A manifest for the served reference module with the given File attributes.
std::string ManifestWith(const std::string& robotAttributes, const std::string& fileAttributes)
{
    // Each attribute string begins with a blank so it follows the element name directly; an empty
    // string leaves the attributes out.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Manifest><Robot" + robotAttributes + "><File"
        + fileAttributes + "/></Robot></Manifest>";
}

} // namespace

TEST_F(LauncherTest, ManifestRequestFailures)
{
    struct Case {
        const char* what;
        const wchar_t* password;
        const char* fault;
        const char* error;
    };
    // Errors read code/attempts left, with -1 when no count was given. A 401 with a count gives
    // 4/4, one without gives 4/-1; no answer or a cut answer head gives code 4, while 404, 400,
    // 301 and a cut body give code 3.
    const Case cases[] = {
        {"wrong password, 4 attempts left", L"wrong", nullptr, "4/4"},
        {"401 without a count", L"1234", "401", "4/-1"},
        {"404", L"1234", "404", "3/-1"},
        {"400", L"1234", "400", "3/-1"},
        {"301", L"1234", "301", "3/-1"},
        {"closed before any answer", L"1234", "close", "4/-1"},
        {"answer head cut short", L"1234", "head-cut", "4/-1"},
        {"body cut short", L"1234", "body-cut", "3/-1"},
    };
    RecorderSim& recorder = Recorder();
    for (const Case& c : cases) {
        // Reset clears the previous case's fault, so each case starts from a recorder that answers
        // normally.
        recorder.Reset();
        if (c.fault) {
            ASSERT_TRUE(recorder.SetFault("/manifest.xml", c.fault));
        }
        const AttemptOutcome outcome = AttemptRecorder(c.password);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_FALSE(outcome.libraryLoaded) << c.what;
        EXPECT_EQ(c.error, outcome.Error()) << c.what;
    }
    // No failed request leaves a module in the cache.
    EXPECT_EQ(0u, CachedFiles());
}

TEST_F(LauncherTest, LockedAfterTheLastAttempt)
{
    // The recorder allows two retries, so wrong passwords count down 1 then 0.
    Recorder({L"--retries", L"2"});
    EXPECT_EQ("4/1", AttemptRecorder(L"wrong").Error());
    EXPECT_EQ("4/0", AttemptRecorder(L"wrong").Error());
    // Locked: even the right password is refused with no attempts left.
    EXPECT_EQ("4/0", AttemptRecorder(L"1234").Error());
}

TEST_F(LauncherTest, RefusedConnectionCannotConnect)
{
    // Nothing listens on the port, so the connection is refused: code 1 with no count.
    const AttemptOutcome outcome = Attempt(WideString(L"127.0.0.1"), UnusedLoopbackPort());
    EXPECT_EQ("1/-1", outcome.Error());
}

TEST_F(LauncherTest, UnusableManifestsAreUnsupported)
{
    RecorderSim& recorder = Recorder();
    // good carries every File attribute a usable manifest needs, with the served module's real
    // MD5, so each case changes one thing.
    const std::string digest = FileDigest(served_.File(L"ReferenceViewer.dll").Text());
    const std::string good = " Name=\"ReferenceViewer.dll\" Entry=\"1\" Version=\"1.0.0.0\" MD5=\"" + digest + "\"";
    struct Case {
        const char* what;
        std::string body;
    };
    // The root and platform names are case-sensitive, the first Robot decides even when a later
    // one has files, Entry, Version and MD5 are each required, MD5 must be hexadecimal, and a
    // document type declaration is refused.
    const Case cases[] = {
        {"not XML", "this is not a manifest"},
        {"root not Manifest", "<manifest><Robot Platform=\"Win32\"><File" + good + "/></Robot></manifest>"},
        {"platform win32", ManifestWith(" Platform=\"win32\"", good)},
        {"no platform", ManifestWith("", good)},
        {"first Robot without files", "<Manifest><Robot Platform=\"Win32\"/><Robot Platform=\"Win32\"><File" + good
                                          + "/></Robot></Manifest>"},
        {"no Entry", ManifestWith(" Platform=\"Win32\"", " Name=\"ReferenceViewer.dll\" Version=\"1.0.0.0\" MD5=\""
                                                              + digest + "\"")},
        {"no Version", ManifestWith(" Platform=\"Win32\"", " Name=\"ReferenceViewer.dll\" Entry=\"1\" MD5=\""
                                                                + digest + "\"")},
        {"no MD5", ManifestWith(" Platform=\"Win32\"", " Name=\"ReferenceViewer.dll\" Entry=\"1\" Version=\"1.0.0.0\"")},
        {"MD5 not hexadecimal", ManifestWith(" Platform=\"Win32\"",
                                             " Name=\"ReferenceViewer.dll\" Entry=\"1\" Version=\"1.0.0.0\" MD5=\"..\\..\\x\"")},
        {"document type declaration", "<!DOCTYPE Manifest [<!ENTITY x \"y\">]>"
                                      + ManifestWith(" Platform=\"Win32\"", good)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(recorder.SetAnswer("/manifest.xml", HttpOk(c.body)));
        const AttemptOutcome outcome = AttemptRecorder();
        // Every body gives code 3 without a count, and the module itself is never requested.
        EXPECT_EQ("3/-1", outcome.Error()) << c.what;
        EXPECT_FALSE(outcome.libraryLoaded) << c.what;
    }
    EXPECT_EQ(0u, CachedFiles());
    EXPECT_EQ(0, recorder.RequestCount("/ReferenceViewer.dll"));
}

// Names that would write or load outside the module folder, or request
// another path, never get that far.
TEST_F(LauncherTest, UnsafeModuleNamesAreRefused)
{
    RecorderSim& recorder = Recorder();
    const std::string digest = FileDigest(served_.File(L"ReferenceViewer.dll").Text());
    // Names with an empty value, parent steps with either slash, a subfolder, a drive-relative
    // path, an alternate data stream, reserved device names, a blank, an XML character reference
    // for a line feed, and a trailing dot.
    const char* const names[] = {"", "..", "..\\ReferenceViewer.dll", "../ReferenceViewer.dll",
                                 "sub/ReferenceViewer.dll", "C:ReferenceViewer.dll", "ReferenceViewer.dll:ads",
                                 "NUL.dll", "CON", "Reference Viewer.dll", "Reference&#10;Viewer.dll",
                                 "ReferenceViewer.dll."};
    for (const char* name : names) {
        ASSERT_TRUE(recorder.SetAnswer(
            "/manifest.xml", HttpOk(ManifestWith(" Platform=\"Win32\"", std::string(" Name=\"") + name
                                                     + "\" Entry=\"1\" Version=\"1.0.0.0\" MD5=\"" + digest + "\""))));
        const AttemptOutcome outcome = AttemptRecorder();
        const bool blankOnly = std::string(name) == "Reference Viewer.dll";
        if (blankOnly) {
            // A blank is a valid file name but may not reach a request line:
            // the download is refused and the attempt fails without a report.
            EXPECT_EQ("none", outcome.Error());
        } else {
            EXPECT_EQ("3/-1", outcome.Error()) << name;
        }
        EXPECT_FALSE(outcome.libraryLoaded) << name;
    }
    // Nothing was written in the module folder, nor beside or above it.
    EXPECT_EQ(0u, CachedFiles());
    // Three entries in the root folder and two in the data folder: no stray file appeared there.
    EXPECT_EQ(3u, CountFiles(env_.Folder(FolderRoot)));
    EXPECT_EQ(2u, env_.Data().CountFiles());
}

TEST_F(LauncherTest, ModuleRunsAndNamesTheRecorder)
{
    // The package text goes to the module, whose options here set the language it reports back.
    const AttemptOutcome outcome = AttemptRecorder(L"1234", WideString(L"delay=50;language=Japanese"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.libraryLoaded);
    EXPECT_EQ("none", outcome.Error());
    EXPECT_EQ(std::wstring(L"Japanese"), outcome.language);
    // The module read the recorder's brief with the login it was given and
    // answered GetHostName with it.
    EXPECT_EQ(std::wstring(kRecorderNameWide), outcome.recorderName);
    // The name was reported exactly once, and the downloaded module was cached once.
    EXPECT_EQ(1, outcome.nameReports);
    EXPECT_FALSE(outcome.closed);
    EXPECT_EQ(1u, CachedFiles());
}

TEST_F(LauncherTest, ModuleResultsAndQuitStatus)
{
    struct Case {
        const wchar_t* package;
        bool ok;
        const char* error;
        bool closed;
    };
    // result decides ok: 0 succeeds, anything else fails. quit=relogin reports code 4 without
    // failing the attempt, "relogin!" reports nothing, and result=6 reports code 5 and closes,
    // taking precedence over relogin.
    const Case cases[] = {
        {L"delay=0;result=0", true, "none", false},
        {L"delay=0;result=1", false, "none", false},
        {L"delay=0;result=6", false, "5/-1", true},
        {L"delay=0;quit=relogin", true, "4/-1", false},
        {L"delay=0;quit=relogin!", true, "none", false},
        {L"delay=0;result=1;quit=relogin", false, "4/-1", false},
        {L"delay=0;result=6;quit=relogin", false, "5/-1", true},
    };
    for (const Case& c : cases) {
        const AttemptOutcome outcome = AttemptRecorder(L"1234", WideString(c.package));
        const std::string what = testing::PrintToString(std::wstring(c.package));
        EXPECT_EQ(c.ok, outcome.ok) << what;
        EXPECT_EQ(c.error, outcome.Error()) << what;
        EXPECT_EQ(c.closed, outcome.closed) << what;
    }
}

TEST_F(LauncherTest, BadHostNameAnswersGiveAnEmptyName)
{
    // Each answer option spoils the module's GetHostName reply; the attempt still succeeds, the
    // name stays empty, and it is still reported once.
    for (const wchar_t* answer : {L"notxml", L"overlong", L"lie", L"none"}) {
        const AttemptOutcome outcome =
            AttemptRecorder(L"1234", WideString((std::wstring(L"delay=0;hostAnswer=") + answer).c_str()));
        EXPECT_TRUE(outcome.ok) << testing::PrintToString(std::wstring(answer));
        EXPECT_EQ(std::wstring(), outcome.recorderName) << testing::PrintToString(std::wstring(answer));
        EXPECT_EQ(1, outcome.nameReports);
    }
    // Not Base64: whatever the recorders' decoder makes of it, never the name.
    const AttemptOutcome plain = AttemptRecorder(L"1234", WideString(L"delay=0;hostAnswer=plain;name=Lobby"));
    EXPECT_TRUE(plain.ok);
    EXPECT_NE(std::wstring(L"Lobby"), plain.recorderName);
}

TEST_F(LauncherTest, EntryOtherThanOneIsUnsupportedButLoaded)
{
    // The manifest names entry 2: the library is loaded, yet the attempt fails with code 3.
    Recorder({L"--module-entry", L"2"});
    const AttemptOutcome outcome = AttemptRecorder();
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.libraryLoaded);
    EXPECT_EQ("3/-1", outcome.Error());
}

TEST_F(LauncherTest, ModuleWithoutCreateExportIsUnsupported)
{
    // Only the module without exports is served from here on.
    DeleteFileW(served_.File(L"ReferenceViewer.dll").Text());
    AddModuleFile(L"ReferenceViewerNoExports.dll");
    const AttemptOutcome outcome = AttemptRecorder();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ("3/-1", outcome.Error());
}

TEST_F(LauncherTest, CacheIsUsedCheckedAndRefreshed)
{
    RecorderSim& recorder = Recorder();
    ASSERT_TRUE(AttemptRecorder(L"1234", WideString(L"delay=0")).ok);
    EXPECT_EQ(1, recorder.RequestCount("/ReferenceViewer.dll"));
    ASSERT_EQ(1u, CachedFiles());
    const std::string digest = FileDigest(served_.File(L"ReferenceViewer.dll").Text());
    // The cache name joins module name, version and MD5, so each version and content gets a file
    // of its own.
    const WideString cached = JoinPath(env_.Folder(FolderModule),
                                       WideString(("ReferenceViewer.dll.1.0.0.0-" + digest).c_str()));
    EXPECT_EQ(digest, FileDigest(cached.Text()));

    // Cached and intact: no download.
    ASSERT_TRUE(AttemptRecorder(L"1234", WideString(L"delay=0")).ok);
    EXPECT_EQ(1, recorder.RequestCount("/ReferenceViewer.dll"));

    // Damaged: downloaded again and replaced whole.
    ByteBlock bytes;
    ASSERT_TRUE(ReadWholeFile(cached, bytes));
    // Flipping one byte in the middle keeps the size but changes the MD5.
    bytes.Bytes()[bytes.Length() / 2] ^= 0xFF;
    ASSERT_TRUE(WriteWholeFile(cached, bytes.Length(), bytes.Bytes()));
    ASSERT_TRUE(AttemptRecorder(L"1234", WideString(L"delay=0")).ok);
    EXPECT_EQ(2, recorder.RequestCount("/ReferenceViewer.dll"));
    // The damaged copy is replaced under the same name, leaving one cached file.
    EXPECT_EQ(digest, FileDigest(cached.Text()));
    EXPECT_EQ(1u, CachedFiles());

    // A new version on the recorder: downloaded beside the old one.
    RestartRecorder({L"--module-version", L"1.0.0.1"});
    ASSERT_TRUE(AttemptRecorder(L"1234", WideString(L"delay=0")).ok);
    EXPECT_EQ(2u, CachedFiles());
    EXPECT_EQ(digest, FileDigest(cached.Text()));
}

TEST_F(LauncherTest, DownloadThatFailsTheCheckIsNotKept)
{
    RecorderSim& recorder = Recorder();
    // Thirty-two 'a' characters are valid hexadecimal but not the served module's digest.
    const std::string wrong(32, 'a');
    ASSERT_TRUE(recorder.SetAnswer(
        "/manifest.xml", HttpOk(ManifestWith(" Platform=\"Win32\"", " Name=\"ReferenceViewer.dll\" Entry=\"1\""
                                                                    " Version=\"1.0.0.0\" MD5=\"" + wrong + "\""))));
    const AttemptOutcome outcome = AttemptRecorder();
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.libraryLoaded);
    // A failed download is not the user's business: the reconnect wait follows.
    EXPECT_EQ("none", outcome.Error());
    EXPECT_EQ(0u, CachedFiles());
}

TEST_F(LauncherTest, LocalModuleOption)
{
    struct Case {
        const wchar_t* module;
        bool ok;
        const char* error;
        bool loaded;
    };
    // A module without version data or without exports is loaded and then refused; a missing file
    // fails with code 3 before any load.
    const Case cases[] = {
        {L"ReferenceViewer.dll", true, "none", true},
        {L"ReferenceViewerNoVersion.dll", false, "3/-1", true},
        {L"ReferenceViewerNoExports.dll", false, "3/-1", true},
        {L"NoSuchModule.dll", false, "3/-1", false},
    };
    // Nothing is fetched with -module: no recorder listens at this port.
    const int port = UnusedLoopbackPort();
    for (const Case& c : cases) {
        const AttemptOutcome outcome = Attempt(WideString(L"127.0.0.1"), port, L"1234", WideString(L"delay=0"),
                                               WideString(BinaryFile(c.module).c_str()));
        const std::string what = testing::PrintToString(std::wstring(c.module));
        EXPECT_EQ(c.ok, outcome.ok) << what;
        EXPECT_EQ(c.error, outcome.Error()) << what;
        EXPECT_EQ(c.loaded, outcome.libraryLoaded) << what;
    }
    EXPECT_EQ(0u, CachedFiles());
}

namespace {

// From its own thread, calls AbandonExchanges 150 ms after it starts, while the attempt waits on
// the unanswered manifest request.
struct AbandonLater {
    Robot* robot;
    static unsigned __stdcall Run(void* self)
    {
        Sleep(150);
        static_cast<AbandonLater*>(self)->robot->AbandonExchanges();
        return 0;
    }
};

// Plays the main window: waits until the module runs, then forwards calls.
struct DriveModuleLater {
    Robot* robot;
    DWORD pauseMs;
    std::atomic<bool> attemptDone{false};

    // Forwards operation once the module runs; false after 20 s without one.
    template <class Operation>
    bool ForwardWhenRunning(Operation operation)
    {
        // 2000 tries 10 ms apart give the 20 s limit; the loop ends early once attemptDone is set.
        for (int i = 0; i < 2000 && !attemptDone.load(); ++i) {
            bool reached = false;
            // The lambda runs only while a module is running, and reached records whether it did.
            robot->ForwardToModule([&](TesmarRobot* module) {
                operation(module);
                reached = true;
            });
            if (reached)
                return true;
            Sleep(10);
        }
        return false;
    }

    static unsigned __stdcall ShowSizeQuit(void* self)
    {
        auto* drive = static_cast<DriveModuleLater*>(self);
        // The empty operation only waits until the module runs, then the driver pauses pauseMs
        // before the forwarded calls.
        if (!drive->ForwardWhenRunning([](TesmarRobot*) {}))
            return 1;
        Sleep(drive->pauseMs);
        drive->ForwardWhenRunning([](TesmarRobot* module) { module->Show(false); });
        drive->ForwardWhenRunning([](TesmarRobot* module) { module->OnSize(); });
        drive->ForwardWhenRunning([](TesmarRobot* module) { module->Show(true); });
        // Until the attempt is over: a Quit before Run started would be lost.
        while (!drive->attemptDone.load()) {
            drive->robot->ForwardToModule([](TesmarRobot* module) { module->Quit(); });
            Sleep(50);
        }
        return 0;
    }

    static unsigned __stdcall ShowOnce(void* self)
    {
        auto* drive = static_cast<DriveModuleLater*>(self);
        // Waits for the module, pauses pauseMs, forwards a single Show(false) and returns.
        if (!drive->ForwardWhenRunning([](TesmarRobot*) {}))
            return 1;
        Sleep(drive->pauseMs);
        drive->ForwardWhenRunning([](TesmarRobot* module) { module->Show(false); });
        return 0;
    }
};

} // namespace

// A module that runs until told: Show, OnSize and Quit come from another
// thread while Run blocks, as they do from the main window.
TEST_F(LauncherTest, ModuleQuitsWhenToldFromAnotherThread)
{
    RecorderSim& recorder = Recorder();
    TestRobot robot(&env_, nullptr);
    robot.Setup(WideString(L"127.0.0.1"), recorder.Port(), WideString(L"admin"), WideString(L"1234"), std::nullopt,
                WideString(L"name=Lobby"));
    DriveModuleLater drive{&robot, 200};
    UniqueHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DriveModuleLater::ShowSizeQuit, &drive, 0, nullptr)));
    DynamicLibrary library;
    // Attempt stays in the module's Run until the driver's Quit ends it.
    EXPECT_TRUE(robot.Attempt(library));
    // Set after Attempt returns, which ends the driver's Quit loop.
    drive.attemptDone.store(true);
    WaitForSingleObject(thread.Get(), INFINITE);
    // Run returned 0, and the name came from the package's name option.
    EXPECT_EQ(0, robot.LastRunResult());
    EXPECT_STREQ(L"Lobby", robot.RecorderName().Text());
}

// The main thread's forwarded call may wait on a window of the worker's
// (a module whose Show calls ShowWindow at once) just when the worker wants
// to release the module: the worker must keep handling sent messages.
TEST_F(LauncherTest, ForwardedCallWaitingOnTheWorkerDoesNotDeadlock)
{
    RecorderSim& recorder = Recorder();
    TestRobot robot(&env_, window_);
    robot.Setup(WideString(L"127.0.0.1"), recorder.Port(), WideString(L"admin"), WideString(L"1234"), std::nullopt,
                WideString(L"name=Lobby;delay=200;windowCalls=sync;quitDelay=800"));
    // Show (a hide: a change the window's thread must make) lands while the
    // worker waits for the quit status answer, and holds the module lock
    // until the worker handles it.
    DriveModuleLater drive{&robot, 450};
    UniqueHandle thread(
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &DriveModuleLater::ShowOnce, &drive, 0, nullptr)));
    DynamicLibrary library;
    const DWORD start = GetTickCount();
    EXPECT_TRUE(robot.Attempt(library));
    drive.attemptDone.store(true);
    // A deadlock would leave the driver stuck in its forward, so both waits are bounded at 10 s.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.Get(), 10000));
    EXPECT_LT(GetTickCount() - start, 10000u);
}

// The module may tell the launcher it is up from a thread of its own, which
// has no COM yet; the name request still goes out and is read.
TEST_F(LauncherTest, ModuleReadyFromItsOwnThread)
{
    const AttemptOutcome outcome = AttemptRecorder(L"1234", WideString(L"delay=0;ready=thread;name=Lobby"));
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(std::wstring(L"Lobby"), outcome.recorderName);
    // One report shows the name request was sent and its answer read.
    EXPECT_EQ(1, outcome.nameReports);
}

namespace {

class RelativeFolderEnv : public TestEnv {
public:
    // Gives the usual folders, except the relative name "module" for the module folder.
    WideString& GetFolder(WideString& out, int32_t kind) override
    {
        TestEnv::GetFolder(out, kind);
        if (kind == FolderModule)
            out = WideString(L"module");
        return out;
    }
};

} // namespace

// Without a full module folder the cache could check one file and load
// another: the recorder counts as unsupported, and nothing is fetched.
TEST_F(LauncherTest, RelativeModuleFolderIsRefused)
{
    RecorderSim& recorder = Recorder();
    RelativeFolderEnv env;
    TestRobot robot(&env, nullptr);
    robot.Setup(WideString(L"127.0.0.1"), recorder.Port(), WideString(L"admin"), WideString(L"1234"), std::nullopt,
                WideString(L"delay=0"));
    DynamicLibrary library;
    EXPECT_FALSE(robot.Attempt(library));
    // Exactly one error is reported, code 3, and the module is never requested.
    ASSERT_EQ(1u, robot.errors.size());
    EXPECT_EQ(3, robot.errors[0].code);
    EXPECT_EQ(0, recorder.RequestCount("/ReferenceViewer.dll"));
}

// A silent recorder must not keep the launcher from stopping; an exchange
// abandoned on purpose is not reported to the user.
TEST_F(LauncherTest, AbandonedExchangeEndsPromptlyWithoutReport)
{
    RecorderSim& recorder = Recorder();
    // The manifest request gets no answer, so only AbandonExchanges ends it.
    ASSERT_TRUE(recorder.SetFault("/manifest.xml", "silent"));
    TestRobot robot(&env_, nullptr);
    robot.Setup(WideString(L"127.0.0.1"), recorder.Port(), WideString(L"admin"), WideString(L"1234"),
                std::nullopt, std::nullopt);
    AbandonLater abandon{&robot};
    UniqueHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &AbandonLater::Run, &abandon, 0, nullptr)));
    const DWORD start = GetTickCount();
    DynamicLibrary library;
    EXPECT_FALSE(robot.Attempt(library));
    const DWORD elapsed = GetTickCount() - start;
    WaitForSingleObject(thread.Get(), INFINITE);
    // The attempt ends soon after the 150 ms abandon, well inside a second, with no error
    // reported.
    EXPECT_LT(elapsed, 1000u);
    EXPECT_TRUE(robot.errors.empty());
}

TEST_F(LauncherTest, ModuleParamAnswers)
{
    // An arbitrary window handle value, read back through GetValue(1).
    TestRobot robot(&env_, reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234)));
    robot.Setup(WideString(L"dvr.example"), 8080, WideString(L"Admin"), WideString(L"p@ss word"), std::nullopt,
                WideString(L"pkg"));
    TesmarRobotParam* param = robot.ModuleParamInterface();
    TesmarRobotCallback* callback = robot.ModuleCallbackInterface();

    // GetLogin and GetString take no buffer size, so each buffer is given MAX_PATH characters.
    wchar_t host[MAX_PATH], user[MAX_PATH], password[MAX_PATH];
    int32_t port = 0;
    ASSERT_TRUE(param->GetLogin(host, &port, user, password));
    EXPECT_STREQ(L"dvr.example", host);
    EXPECT_EQ(8080, port);
    EXPECT_STREQ(L"Admin", user);
    EXPECT_STREQ(L"p@ss word", password);

    wchar_t text[MAX_PATH];
    const struct {
        int32_t kind;
        int folder;
    } folders[] = {{0, FolderRoot}, {2, FolderModule}, {4, FolderPackage}, {5, FolderPreference},
                   {6, FolderRecord}, {7, FolderSnapshot}};
    for (const auto& entry : folders) {
        ASSERT_TRUE(param->GetString(entry.kind, text)) << entry.kind;
        EXPECT_STREQ(env_.Folder(entry.folder).Text(), text) << entry.kind;
    }
    ASSERT_TRUE(param->GetString(3, text));
    EXPECT_STREQ(L"pkg", text);
    for (int32_t kind : {1, 8, -1})
        EXPECT_FALSE(param->GetString(kind, text)) << kind;

    int32_t value = 0;
    uint32_t length = 3;
    // With room for 3 bytes, kind 0 fails and writes the 4 it needs into length; kind 1 then
    // returns the window handle.
    EXPECT_FALSE(param->GetValue(0, &length, &value));
    EXPECT_EQ(4u, length);
    EXPECT_TRUE(param->GetValue(1, &length, &value));
    EXPECT_EQ(0x1234, value);
    EXPECT_TRUE(param->GetValue(3, &length, &value));
    EXPECT_EQ(-1, value);
    EXPECT_FALSE(param->GetValue(4, &length, &value));

    // The parameter interface supports kinds 0 and 1 only; the callback interface supports
    // features 2 to 13 except 5 and 9.
    for (int32_t kind = -1; kind <= 3; ++kind)
        EXPECT_EQ(kind == 0 || kind == 1, param->IsSupported(kind)) << kind;
    for (int32_t feature = -1; feature <= 15; ++feature) {
        const bool expected = feature >= 2 && feature <= 13 && feature != 5 && feature != 9;
        EXPECT_EQ(expected, callback->IsSupported(feature)) << feature;
    }
}

TEST_F(LauncherTest, PackageTextIsCutToTheModulesRoom)
{
    TestRobot robot(&env_, nullptr);
    robot.Setup(WideString(L"dvr.example"), 80, WideString(L"u"), WideString(L"p"), std::nullopt,
                WideString(std::wstring(5000, L'k').c_str()));
    // Longer than MAX_PATH and filled with '#' to show where writing stops.
    std::wstring room(MAX_PATH + 64, L'#');
    ASSERT_TRUE(robot.ModuleParamInterface()->GetString(3, &room[0]));
    // 5000 characters are cut to MAX_PATH - 1 = 259 with the terminator at 259; index MAX_PATH is
    // still '#'.
    EXPECT_EQ(static_cast<size_t>(MAX_PATH - 1), wcslen(room.c_str()));
    EXPECT_EQ(L'#', room[MAX_PATH]);
}

TEST_F(LauncherTest, ManifestHandedToTheModuleAsReceived)
{
    RecorderSim& recorder = Recorder();
    TestRobot robot(&env_, nullptr);
    robot.Setup(WideString(L"127.0.0.1"), recorder.Port(), WideString(L"admin"), WideString(L"1234"), std::nullopt,
                WideString(L"delay=0"));
    DynamicLibrary library;
    ASSERT_TRUE(robot.Attempt(library));
    const ByteBlock& kept = robot.LastManifest().Bytes();
    ASSERT_GT(kept.Length(), 0);

    uint32_t length = 0;
    std::vector<uint8_t> copy;
    // A null destination fails but reports the manifest's length in bytes, sizing the second call.
    EXPECT_FALSE(robot.ModuleParamInterface()->GetValue(2, &length, nullptr));
    ASSERT_EQ(static_cast<uint32_t>(kept.Length()), length);
    copy.resize(length);
    EXPECT_TRUE(robot.ModuleParamInterface()->GetValue(2, &length, copy.data()));
    EXPECT_EQ(0, memcmp(copy.data(), kept.Bytes(), length));
    // The bytes match the manifest the launcher kept, including the Manifest root element as
    // received.
    EXPECT_NE(std::string::npos, std::string(copy.begin(), copy.end()).find("<Manifest>"));
}
