// kvdiag brief <host> <port>
// kvdiag manifest <host> <port> <user> <password> [--data FOLDER]
// kvdiag attempt <host> <port> <user> <password> [--module PATH] [--package TEXT]
//                [--seconds N] [--data FOLDER] [--screenshot FILE] [--tunnel-kit DLL]

#include <windows.h>
#include <process.h>

#include <optional>

#include "Commands.h"
#include "DiagLauncher.h"
#include "FileIo.h"
#include "Handle.h"
#include "Output.h"
#include "WinsockSession.h"
#include "WindowShot.h"

using namespace Tesmar::Kavrilone;

namespace {

// Prints each error as a code and value pair. Returns exit code 2 when errors were recorded and 1
// when none were.
int PrintErrors(const DiagRobot& robot)
{
    for (const LaunchError& error : robot.Errors()) {
        PrintFact("error.code", error.code);
        PrintFact("error.value", error.value);
    }
    return robot.Errors().empty() ? 1 : 2;
}

// Keys look like "robot[0].name", and a missing optional field prints "(absent)". An empty list
// prints "robot.files: 0" so the component still shows in the output.
void PrintFiles(const char* component, const std::vector<ManifestFile>& files)
{
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string prefix = std::string(component) + "[" + std::to_string(i) + "].";
        const ManifestFile& file = files[i];
        PrintFact((prefix + "name").c_str(), file.name);
        PrintFact((prefix + "size").c_str(), file.size);
        PrintFact((prefix + "entry").c_str(), file.entry ? WideString::FromInt(*file.entry) : WideString(L"(absent)"));
        PrintFact((prefix + "version").c_str(), file.version ? *file.version : WideString(L"(absent)"));
        PrintFact((prefix + "signer").c_str(), file.signer ? *file.signer : WideString(L"(absent)"));
        PrintFact((prefix + "md5").c_str(), file.md5 ? *file.md5 : WideString(L"(absent)"));
    }
    if (files.empty())
        PrintFact((std::string(component) + ".files").c_str(), 0);
}

// The result of RegisterClassExW is not checked. Any failure shows up as a null window, which is
// returned to the caller. The class uses DefWindowProcW, so the window has no behaviour of its
// own.
HWND CreatePlainWindow(const wchar_t* title)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"KvdiagHost";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"KvdiagHost", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 800, 600,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
    }
    return window;
}

// Ends the module's run after a while, from another thread as the launcher
// would when its window closes; takes a picture of the window first.
struct QuitTimer {
    DiagRobot* robot;
    HWND window;
    int milliseconds;
    WideString screenshot;
    // A manual-reset event that starts unsignalled. The main thread sets it once Attempt returns,
    // so the timer thread wakes early and does nothing.
    UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set on the timer thread and read by the main thread only after that thread has been joined.
    bool shotTaken = false;

    // Waits up to milliseconds on stop and returns at once if stop is signalled first. Otherwise
    // it saves the screenshot when a path was given, then asks the module to quit through the
    // launcher.
    static unsigned __stdcall Run(void* self)
    {
        auto* timer = static_cast<QuitTimer*>(self);
        if (WaitForSingleObject(timer->stop.Get(), static_cast<DWORD>(timer->milliseconds)) == WAIT_OBJECT_0)
            return 0;
        if (!timer->screenshot.IsEmpty())
            timer->shotTaken = SaveWindowShot(timer->window, timer->screenshot);
        timer->robot->ForwardToModule([](TesmarRobot* module) { module->Quit(); });
        return 0;
    }
};

} // namespace

// The port goes through ToInt without a range check. The exit code is 0 whether or not a recorder
// answered, and the name is printed only when one did.
int RunBrief(const WideStringList& args)
{
    if (args.size() != 2)
        return Fail(L"usage: kvdiag brief <host> <port>");
    WinsockSession winsock;
    WideString name;
    const bool recorder = Robot::ReadBrief(args[0], args[1].ToInt(), name);
    PrintFact("recorder", WideString(recorder ? L"yes" : L"no"));
    if (recorder)
        PrintFact("name", name);
    return 0;
}

// Runs the launcher without a window. A fetch failure prints the recorded errors. A manifest that
// does not parse is reported as LaunchUnsupported with value -1 and exit code 2. Otherwise it
// lists the Win32 files of the Robot and Kavrilone components.
int RunManifest(const WideStringList& args)
{
    const DiagOptions options(args, 4);
    if (args.size() < 4 || !options.IsValid())
        return Fail(L"usage: kvdiag manifest <host> <port> <user> <password> [--data FOLDER]");
    WinsockSession winsock;
    DiagEnv env(options.Get(L"--data"));
    DiagRobot robot(&env, nullptr);
    robot.Setup(args[0], args[1].ToInt(), args[2], args[3], std::nullopt, std::nullopt);
    ByteBuffer body;
    if (!robot.FetchManifestOrReport(body))
        return PrintErrors(robot);
    Manifest manifest;
    if (!manifest.Parse(body.Data(), body.Length())) {
        PrintFact("error.code", LaunchUnsupported);
        PrintFact("error.value", -1);
        return 2;
    }
    PrintFact("manifest.bytes", body.Length());
    PrintFiles("robot", manifest.SelectFiles(WideString(L"Robot"), WideString(L"Win32")));
    PrintFiles("kavrilone", manifest.SelectFiles(WideString(L"Kavrilone"), WideString(L"Win32")));
    return 0;
}

int RunAttempt(const WideStringList& args)
{
    const DiagOptions options(args, 4);
    if (args.size() < 4 || !options.IsValid())
        return Fail(L"usage: kvdiag attempt <host> <port> <user> <password> [--module PATH] [--package TEXT] "
                    L"[--seconds N] [--data FOLDER] [--screenshot FILE.png] [--tunnel-kit DLL]");
    // The default is 5 seconds. The range check also keeps seconds * 1000 at no more than
    // 3,600,000, well inside an int.
    const int seconds = options.Has(L"--seconds") ? options.Get(L"--seconds").ToInt() : 5;
    if (seconds < 1 || seconds > 3600)
        return Fail(L"--seconds takes a whole number from 1 to 3600");
    WinsockSession winsock;
    DiagEnv env(options.Get(L"--data"));
    HWND window = CreatePlainWindow(L"kvdiag attempt");
    if (!window)
        return Fail(L"cannot create a window");
    DiagRobot robot(&env, window);
    std::optional<WideString> modulePath;
    if (options.Has(L"--module"))
        modulePath = options.Get(L"--module");
    std::optional<WideString> package;
    if (options.Has(L"--package"))
        package = options.Get(L"--package");
    robot.Setup(args[0], args[1].ToInt(), args[2], args[3], modulePath, package);
    robot.SetTunnelKitPath(options.Get(L"--tunnel-kit"));

    // timer lives on this stack frame, so the thread that uses it must be joined before the
    // function returns.
    QuitTimer timer{&robot, window, seconds * 1000, options.Get(L"--screenshot")};
    // The thread starts before Attempt, so the quit can arrive while the module is running.
    UniqueHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &QuitTimer::Run, &timer, 0, nullptr)));
    DynamicLibrary library;
    const bool ok = robot.Attempt(library);
    // The order matters: stop the timer, join its thread, and only then stop the tunnel and
    // destroy the window. The timer may still take a screenshot of the window or forward a quit
    // until it has been joined.
    SetEvent(timer.stop.Get());
    WaitForSingleObject(thread.Get(), INFINITE);
    robot.StopTunnel();
    DestroyWindow(window);

    // Recorded errors take precedence. After them, a negative LastRunResult means no module ran.
    if (!robot.Errors().empty())
        return PrintErrors(robot);
    if (robot.LastRunResult() < 0)
        return Fail(L"no module ran (the module download failed or did not match the manifest)");
    PrintFact("module", WideString(L"ran"));
    PrintFact("run.result", robot.LastRunResult());
    PrintFact("language", robot.ModuleLanguage());
    PrintFact("recorder.name", robot.RecorderName());
    // The tunnel port is printed only when a tunnel ID exists.
    if (!robot.TunnelUid().IsEmpty())
        PrintFact("tunnel.port", robot.TunnelPort());
    if (timer.shotTaken)
        PrintFact("screenshot", options.Get(L"--screenshot"));
    // Exit code 3 means a module ran and no errors were recorded, but Attempt still returned
    // false.
    return ok ? 0 : 3;
}
