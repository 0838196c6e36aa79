#pragma once
// Robot: the launcher's data and one connection attempt, from the address
// the user gave to a running viewer module. The launcher that owns a window
// and a worker thread (HwndRobot) derives from it and supplies the window
// operations and the hooks below; everything here runs without a window.
//
// Threads: Attempt and everything it calls run on the launcher's worker
// thread. The module calls back (OnModuleReady, the param operations) from
// threads of its choice while Run blocks. ForwardToModule may be called from
// the main thread at any time.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "CancelSignal.h"
#include "DynamicLibrary.h"
#include "IEnv.h"
#include "LaunchError.h"
#include "Manifest.h"
#include "TesmarRobot.h"
#include "WideString.h"

class TunnelAgent;

namespace Tesmar::Kavrilone {

class Robot;

using PreLoadHandler = void (*)(void* context, Robot* robot, bool* cancel);
using RobotHandler = void (*)(void* context, Robot* robot);
using ErrorHandler = void (*)(void* context, Robot* robot, LaunchError* error);

class Robot {
public:
    explicit Robot(IEnv* env);
    virtual ~Robot();
    Robot(const Robot&) = delete;
    Robot& operator=(const Robot&) = delete;

    // The launcher window's operations.
    virtual void Create(int x, int y, int width, int height, TesmarRobotRequest* owner) = 0;
    virtual void Reconnect() = 0;
    virtual void Move(int x, int y, int width, int height) = 0;
    virtual void Show(bool show) = 0;
    virtual void Close() = 0;

    void Setup(const WideString& host, int port, const WideString& user, const WideString& password,
               const std::optional<WideString>& modulePath, const std::optional<WideString>& package);

    // Handlers are added before the worker starts and called in order on
    // the thread where their event happens.
    void AddPreLoadHandler(PreLoadHandler handler, void* context) { preLoadHandlers_.push_back({handler, context}); }
    void AddNameHandler(RobotHandler handler, void* context) { nameHandlers_.push_back({handler, context}); }
    void AddAttemptEndHandler(RobotHandler handler, void* context) { attemptEndHandlers_.push_back({handler, context}); }
    void AddErrorHandler(ErrorHandler handler, void* context) { errorHandlers_.push_back({handler, context}); }

    // One attempt: true when a module ran and ended normally. library
    // receives the module's library (empty when none was loaded); the
    // caller frees it once nothing of the module can run any more.
    bool Attempt(DynamicLibrary& library);
    // The manifest request with its error mapping: true with the body, or
    // false after reporting.
    bool FetchManifestOrReport(ByteBuffer& body);
    // The module library for this attempt (from -module, the cache or a
    // download) and its interface version (-1 when unknown).
    DynamicLibrary LoadModule(int32_t& entry);
    // One run of a loaded module: create, show, Run, quit status, Release.
    // True when Run returned 0.
    bool RunModule(DynamicLibrary& library);
    // Calls the error handlers in order; when one of them took the error,
    // raises the worker's stop flag.
    void ReportError(LaunchError& error);
    // Calls the attempt-end handlers.
    void EndAttempt();
    // Stops the tunnel when one was opened (at the worker's end).
    void StopTunnel();

    // Makes any HTTP exchange in progress or to come fail at once (within
    // about 50 ms), so that the worker can be stopped while a recorder is
    // silent. Any thread; never undone.
    void AbandonExchanges() { cancel_.Raise(); }

    // Calls operation on the running module, if any, under the lock that
    // keeps it from being released meanwhile. Any thread.
    template <class Operation>
    void ForwardToModule(Operation operation)
    {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        if (TesmarRobot* module = module_.load())
            operation(module);
    }

    // Asks whether host:port is a recorder and for its name (anonymous
    // GET /dvr/brief.xml, waiting at most a second for the answer).
    static bool ReadBrief(const WideString& host, int port, WideString& name, const CancelSignal* cancel = nullptr);

    IEnv* Env() const { return env_; }
    const WideString& Host() const { return host_; }
    int Port() const { return port_; }
    const WideString& TunnelUid() const { return tunnelUid_; }
    int TunnelPort() const { return tunnelPort_; }
    const Manifest& LastManifest() const { return manifest_; }
    WideString ModuleLanguage() const;
    WideString RecorderName() const;
    // Time spent in HTTP exchanges with the recorder since construction, in
    // milliseconds (what the network costs of an attempt, apart from the
    // launcher's own work).
    double ExchangeMilliseconds() const;
    // What the last module's Run returned; -1 before any run.
    int32_t LastRunResult() const { return lastRunResult_; }

    // The two interfaces a running module is given.
    TesmarRobotParam* ModuleParamInterface() { return &param_; }
    TesmarRobotCallback* ModuleCallbackInterface() { return &callback_; }

    // The tunnel kit's path; empty (the default) means the kit beside the program.
    void SetTunnelKitPath(const WideString& path) { tunnelKitPath_ = path; }

protected:
    // Hooks for the launcher that hosts the module.
    virtual HWND MainWindowHandle() const { return nullptr; }
    virtual HWND LauncherWindowHandle() const { return nullptr; }
    virtual TesmarRobotRequest* Owner() const { return nullptr; }
    virtual bool IsShown() const { return false; }
    virtual void SetStopRequested(bool) {}
    // The status screen shows nothing once the module is up.
    virtual void ClearStatus() {}

private:
    // What the module sees of the launcher: two interfaces whose operations
    // share a name (IsSupported) with different answers, hence two objects.
    class ModuleParam final : public TesmarRobotParam {
    public:
        explicit ModuleParam(Robot& robot) : robot_(robot) {}
        bool GetLogin(wchar_t* host, int32_t* port, wchar_t* user, wchar_t* password) override;
        bool IsSupported(int32_t kind) override;
        bool GetString(int32_t kind, wchar_t* buffer) override;
        bool GetValue(int32_t kind, uint32_t* length, void* buffer) override;

    private:
        Robot& robot_;
    };
    class ModuleCallback final : public TesmarRobotCallback {
    public:
        explicit ModuleCallback(Robot& robot) : robot_(robot) {}
        void OnModuleReady(const wchar_t* language) override;
        bool IsSupported(int32_t feature) override;

    private:
        Robot& robot_;
    };

    template <class Handler>
    struct Registration {
        Handler handler;
        void* context;
    };

    WideString EffectiveHost() const;
    int EffectivePort() const;
    bool FetchFromRecorder(const WideString& path, ByteBuffer& body, bool& connected, bool& authorised);
    DynamicLibrary LoadCachedOrDownloaded(const ManifestFile& file, const WideString& cacheName, int32_t& entry);
    void OnModuleReady(const wchar_t* language);

    IEnv* env_;
    WideString host_;
    int port_ = 0;
    WideString tunnelUid_;
    int tunnelPort_ = 0;
    WideString user_;
    WideString password_;
    std::optional<WideString> modulePath_;
    std::optional<WideString> package_;
    Manifest manifest_;
    mutable std::mutex reportedMutex_;  // the two texts the module's thread writes
    WideString moduleLanguage_;
    WideString recorderName_;
    std::vector<Registration<PreLoadHandler>> preLoadHandlers_;
    std::vector<Registration<RobotHandler>> nameHandlers_;
    std::vector<Registration<RobotHandler>> attemptEndHandlers_;
    std::vector<Registration<ErrorHandler>> errorHandlers_;

    ModuleParam param_{*this};
    ModuleCallback callback_{*this};
    // Written by the worker around each run; the mutex keeps a forwarded
    // call and the release of the module apart.
    std::mutex moduleMutex_;
    std::atomic<TesmarRobot*> module_{nullptr};
    CancelSignal cancel_;
    std::unique_ptr<TunnelAgent> tunnel_;
    int32_t lastRunResult_ = -1;
    int64_t exchangeTicks_ = 0;
    WideString tunnelKitPath_;
};

} // namespace Tesmar::Kavrilone
