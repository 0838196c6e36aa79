/*
 * Gives each launcher test a COM apartment, a Winsock session, a host window that is never shown,
 * and a served folder that already holds ReferenceViewer.dll. Recorder() starts one RecorderSim on
 * first use, pointed at that folder with fixed credentials and name, and RestartRecorder replaces
 * it. Attempt wraps the host window in a TestRobot, runs a single Robot::Attempt, and copies what
 * the robot recorded into an AttemptOutcome before the robot and library go out of scope.
 * TestRobot turns window operations into no-ops and records errors, name reports, closing and stop
 * requests.
 */
#pragma once
// What the launcher's tests share: a stand-in recorder serving a folder of
// module files, the data folders, a plain host window for the module, and a
// Robot without a worker thread that records what it reports.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ComApartment.h"
#include "FileIo.h"
#include "Md5Digest.h"
#include "RecorderSim.h"
#include "Robot.h"
#include "TempFolder.h"
#include "TestEnv.h"
#include "WinsockSession.h"

// The program's folder: the reference modules and the stand-in kit are built there.
inline std::wstring BinaryFile(const wchar_t* name)
{
    // Keeps the program's path up to and including the last backslash, so for C:\b\t.exe and X.dll
    // the result is C:\b\X.dll. With no backslash, npos + 1 wraps to 0 and only the name is
    // returned.
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// Content-Length counts the bytes of body, so a body of <a/> is sent with Content-Length: 4.
inline std::string HttpOk(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
        + body;
}

// Both window handles are the one host window and IsShown always answers true, so an attempt runs
// without any real viewer window.
class TestRobot : public Tesmar::Kavrilone::Robot {
public:
    // The handlers get this as context, so they may only fire while this robot exists; Attempt
    // keeps it on the stack for the whole call.
    TestRobot(Tesmar::Kavrilone::IEnv* env, HWND window) : Robot(env), window_(window)
    {
        AddErrorHandler(&TestRobot::OnError, this);
        AddNameHandler(&TestRobot::OnName, this);
    }

    void Create(int, int, int, int, TesmarRobotRequest*) override {}
    void Reconnect() override {}
    void Move(int, int, int, int) override {}
    void Show(bool) override {}
    void Close() override { closed = true; }

    std::vector<Tesmar::Kavrilone::LaunchError> errors;
    int nameReports = 0;
    bool closed = false;
    bool stopRequested = false;

protected:
    HWND MainWindowHandle() const override { return window_; }
    HWND LauncherWindowHandle() const override { return window_; }
    bool IsShown() const override { return true; }
    void SetStopRequested(bool stop) override { stopRequested = stop; }

private:
    // As the main window does: every error is taken, which ends the loop.
    static void OnError(void* context, Robot*, Tesmar::Kavrilone::LaunchError* error)
    {
        error->handled = true;
        // handled is set before the copy, so every recorded error shows handled as true.
        static_cast<TestRobot*>(context)->errors.push_back(*error);
    }
    static void OnName(void* context, Robot*) { ++static_cast<TestRobot*>(context)->nameReports; }

    HWND window_;
};

// Copied out of the TestRobot before it is destroyed, so a test can inspect the results after
// Attempt returns.
struct AttemptOutcome {
    bool ok = false;
    bool libraryLoaded = false;
    std::vector<Tesmar::Kavrilone::LaunchError> errors;
    std::wstring recorderName;
    std::wstring language;
    bool closed = false;
    int nameReports = 0;

    // The one error reported, as "code/value", or "none".
    std::string Error() const
    {
        // Joins all recorded errors in order: code 3 value 5 followed by code 7 value 0 gives 3/5,
        // 7/0.
        if (errors.empty())
            return "none";
        std::string text;
        for (const auto& error : errors)
            text += (text.empty() ? "" : ", ") + std::to_string(error.code) + "/" + std::to_string(error.value);
        return text;
    }
};

class LauncherTest : public testing::Test {
protected:
    static constexpr const char* kRecorderName = "Lobby \xe5\xa4\xa7\xe5\xbb\xb3";  // "Lobby 大廳" in UTF-8
    static constexpr const wchar_t* kRecorderNameWide = L"Lobby \u5927\u5ef3";

    void SetUp() override
    {
        // The apartment and Winsock members are built before SetUp runs, and these checks stop the
        // test early if either failed to start.
        ASSERT_TRUE(com_.IsInitialized());
        ASSERT_TRUE(winsock_.IsStarted());
        window_ = CreateHostWindow();
        ASSERT_NE(nullptr, window_);
        AddModuleFile(L"ReferenceViewer.dll");
    }

    void TearDown() override
    {
        if (window_)
            DestroyWindow(window_);
    }

    // Copies a built module into the folder the recorder serves.
    void AddModuleFile(const wchar_t* name, const wchar_t* servedName = nullptr)
    {
        // With FALSE an existing file of that name is overwritten, and servedName lets a built
        // file be served under another name.
        ASSERT_TRUE(CopyFileW(BinaryFile(name).c_str(), served_.File(servedName ? servedName : name).Text(), FALSE));
    }

    RecorderSim& Recorder(std::vector<std::wstring> extra = {})
    {
        // Starts only once per test: extra is used on the first call and ignored after that, so
        // changed arguments need RestartRecorder. EXPECT is used rather than ASSERT because ASSERT
        // works only in functions returning void.
        if (!sim_) {
            // The served folder is passed as a Unix-style path, and the password in --user matches
            // the 1234 that Attempt sends by default.
            std::vector<std::wstring> arguments = {L"--user", L"admin:1234", L"--modules",
                                                   RecorderSim::Widen(RecorderSim::UnixPath(served_.Path().Text())),
                                                   L"--name", RecorderSim::Widen(kRecorderName)};
            arguments.insert(arguments.end(), extra.begin(), extra.end());
            sim_ = std::make_unique<RecorderSim>(arguments);
            EXPECT_TRUE(sim_->IsRunning()) << sim_->StartError();
        }
        return *sim_;
    }

    void RestartRecorder(std::vector<std::wstring> extra = {})
    {
        sim_.reset();
        Recorder(std::move(extra));
    }

    AttemptOutcome Attempt(const WideString& host, int port, const wchar_t* password = L"1234",
                           std::optional<WideString> package = WideString(L"delay=50"),
                           std::optional<WideString> modulePath = std::nullopt,
                           const wchar_t* kitPath = nullptr)
    {
        // A new robot for each attempt, so it starts with no recorded errors.
        TestRobot robot(&env_, window_);
        if (kitPath)
            robot.SetTunnelKitPath(WideString(kitPath));
        robot.Setup(host, port, WideString(L"Admin"), WideString(password), modulePath, package);
        DynamicLibrary library;
        AttemptOutcome outcome;
        outcome.ok = robot.Attempt(library);
        outcome.libraryLoaded = library.IsLoaded();
        outcome.errors = robot.errors;
        outcome.recorderName = robot.RecorderName().Text();
        outcome.language = robot.ModuleLanguage().Text();
        outcome.closed = robot.closed;
        outcome.nameReports = robot.nameReports;
        // library was declared after robot, so on return it is destroyed first and the robot after
        // it.
        robot.StopTunnel();
        // Anything the module left in the queue is handled before its code goes.
        PumpMessages();
        return outcome;
    }

    AttemptOutcome AttemptRecorder(const wchar_t* password = L"1234",
                                   std::optional<WideString> package = WideString(L"delay=50"))
    {
        return Attempt(WideString(L"127.0.0.1"), Recorder().Port(), password, package);
    }

    size_t CachedFiles() const { return CountFiles(env_.Folder(Tesmar::Kavrilone::FolderModule)); }

    static size_t CountFiles(const WideString& folder) { return TempFolder::CountEntries(folder); }

    static void PumpMessages()
    {
        MSG message;
        // Dispatches every queued message for any window of this thread, without TranslateMessage,
        // until the queue is empty.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }

    static std::string FileDigest(const std::wstring& path)
    {
        ByteBlock bytes;
        // An unreadable file gives an empty string rather than a digest.
        if (!ReadWholeFile(WideString(path.c_str()), bytes))
            return std::string();
        const WideString hex = Md5Digest::Hex(bytes.Bytes(), bytes.Length());
        return std::string(hex.ToNarrow().Text());
    }

    TestEnv env_;
    TempFolder served_;
    HWND window_ = nullptr;

private:
    static HWND CreateHostWindow()
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KavriloneTestHost";
        // The result is ignored: registering again in a later test fails because the class already
        // exists, and CreateWindowExW still finds it.
        RegisterClassExW(&windowClass);
        return CreateWindowExW(0, L"KavriloneTestHost", L"test host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }

    ComApartment com_;
    WinsockSession winsock_;
    // Members are destroyed in reverse order, so the recorder simulator goes before Winsock and
    // COM are released.
    std::unique_ptr<RecorderSim> sim_;
};
