// The reference viewer module: what a recorder publishes as its Win32 viewer.
// It exports DVRSDK_Version and DVRSDK_CreateTesmarRobot, draws a live test
// card into the launcher's window, tells the launcher when it is up, answers
// the launcher's GetHostName and AppQuitStatus requests, and returns from Run
// when asked to quit (or on its own, as its package text says).
//
// Built three times: the full module, one without DVRSDK_Version, and one
// without either export, to show how the launcher treats broken modules.

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "PackageOptions.h"
#include "RecorderBrief.h"
#include "TesmarRobot.h"
#include "ViewerWindow.h"

namespace {

constexpr int kTextRoom = 1024;

std::string ToUtf16Bytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

bool Contains(int32_t length, const uint8_t* bytes, const char* word)
{
    const std::string text(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<size_t>(length) : 0);
    return text.find(word) != std::string::npos;
}

class ViewerRobot final : public TesmarRobot {
public:
    ViewerRobot() : quitEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    int32_t Run(TesmarRobotParam* param, TesmarRobotCallback* callback, TesmarRobotRequest*) override
    {
        wchar_t package[kTextRoom] = {};
        options_ = PackageOptions::Parse(param->GetString(3, package) ? package : L"");

        wchar_t host[kTextRoom] = {}, user[kTextRoom] = {}, password[kTextRoom] = {};
        int32_t port = 0;
        param->GetLogin(host, &port, user, password);
        name_ = options_.name;
        if (name_.empty())
            name_ = ReadRecorderName(host, port);
        if (name_.empty())
            name_ = std::wstring(host) + L":" + std::to_wstring(port);

        HWND parent = nullptr;
        uint32_t size = 4;
        int32_t handle = 0;
        if (param->GetValue(1, &size, &handle))
            parent = static_cast<HWND>(LongToHandle(handle));
        if (parent && IsWindow(parent))
            window_.Create(parent, name_, shown_.load());

        if (options_.announceFromOwnThread)
            AnnounceFromOwnThread(callback);
        else if (options_.announceReady)
            callback->OnModuleReady(options_.language.c_str());

        // Pump the window's messages until Quit, or until the delay is over.
        const DWORD start = GetTickCount();
        for (;;) {
            DWORD wait = INFINITE;
            if (options_.delayMs >= 0) {
                const DWORD elapsed = GetTickCount() - start;
                if (elapsed >= static_cast<DWORD>(options_.delayMs))
                    break;
                wait = static_cast<DWORD>(options_.delayMs) - elapsed;
            }
            HANDLE quit = quitEvent_;
            const DWORD woke = MsgWaitForMultipleObjects(1, &quit, FALSE, wait, QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT || woke == WAIT_FAILED)
                break;
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // A window kept for synchronous calls goes at Release, on this thread.
        if (!options_.synchronousWindowCalls)
            window_.Destroy();
        return options_.result;
    }

    void Show(bool show) override
    {
        shown_.store(show);
        window_.Show(show, options_.synchronousWindowCalls);
    }

    void OnSize() override { window_.Fit(options_.synchronousWindowCalls); }

    void Quit() override { SetEvent(quitEvent_); }

    bool Request(int32_t requestLength, const uint8_t* request, int32_t* answerLength, uint8_t* answer) override
    {
        if (!request || !answerLength || !answer)
            return false;
        std::string reply;
        if (Contains(requestLength, request, "<GetHostName")) {
            if (!MakeHostNameAnswer(reply))
                return false;
        } else if (Contains(requestLength, request, "<AppQuitStatus")) {
            Sleep(static_cast<DWORD>(options_.quitDelayMs > 0 ? options_.quitDelayMs : 0));
            reply = options_.quitStatus;
        } else {
            return false;
        }
        if (options_.hostAnswer == L"lie" && Contains(requestLength, request, "<GetHostName")) {
            // Claims far more than the buffer holds; writes only what fits.
            const size_t room = static_cast<size_t>(*answerLength);
            memcpy(answer, reply.data(), reply.size() < room ? reply.size() : room);
            *answerLength = 1 << 20;
            return true;
        }
        if (reply.size() > static_cast<size_t>(*answerLength)) {
            *answerLength = static_cast<int32_t>(reply.size());
            return false;
        }
        memcpy(answer, reply.data(), reply.size());
        *answerLength = static_cast<int32_t>(reply.size());
        return true;
    }

    void Release() override { delete this; }

private:
    struct Announcement {
        TesmarRobotCallback* callback;
        const wchar_t* language;
    };

    static DWORD WINAPI Announce(void* argument)
    {
        auto* what = static_cast<Announcement*>(argument);
        what->callback->OnModuleReady(what->language);
        return 0;
    }

    // Waits for the announcing thread while handling this thread's messages,
    // so the launcher may talk to the module's window meanwhile.
    void AnnounceFromOwnThread(TesmarRobotCallback* callback)
    {
        Announcement announcement{callback, options_.language.c_str()};
        HANDLE thread = CreateThread(nullptr, 0, &ViewerRobot::Announce, &announcement, 0, nullptr);
        if (!thread)
            return;
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
        CloseHandle(thread);
    }

    ~ViewerRobot()
    {
        window_.Destroy();
        CloseHandle(quitEvent_);
    }

    bool MakeHostNameAnswer(std::string& reply) const
    {
        const std::wstring& kind = options_.hostAnswer;
        if (kind == L"none")
            return false;
        if (kind == L"notxml") {
            reply = "name: " + ToUtf8(name_);
            return true;
        }
        std::string encoded = kind == L"plain" ? ToUtf8(name_) : EncodeBase64(ToUtf16Bytes(name_));
        if (kind == L"overlong") {
            // A valid answer, but longer than any buffer the launcher offers.
            encoded = EncodeBase64(ToUtf16Bytes(name_ + std::wstring(2000, L'x')));
        }
        reply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Robot><GetHostNameResponse><Name>" + encoded
            + "</Name></GetHostNameResponse></Robot>";
        return true;
    }

    HANDLE quitEvent_;
    std::atomic<bool> shown_{false};
    PackageOptions options_;
    std::wstring name_;
    ViewerWindow window_;
};

} // namespace

#ifndef KV_VIEWER_WITHOUT_EXPORTS
extern "C" {

#ifndef KV_VIEWER_WITHOUT_VERSION_EXPORT
__declspec(dllexport) int32_t DVRSDK_Version()
{
    return 1;
}
#endif

__declspec(dllexport) TesmarRobot* DVRSDK_CreateTesmarRobot()
{
    return new ViewerRobot();
}

} // extern "C"
#else
// Without exports the DLL still loads; it just offers nothing to create.
extern "C" __declspec(dllexport) int32_t ReferenceViewerPlaceholder()
{
    return 0;
}
#endif
