/*
 * Opens a peer-to-peer tunnel through a dynamically loaded kit and exposes it as a local TCP port.
 * BindKit loads the kit once per path for the whole process and shares its function table among
 * agents. OpenTunnel initialises the kit once, drops whatever this agent held, connects to a
 * device by its uid and maps the first local port in the tunnel range that the kit accepts to the
 * remote port. ReleaseHeld, used by OpenTunnel, CloseTunnel and the destructor, stops the mapping
 * before disconnecting, and each open or close then pauses.
 */
#include "TunnelAgent.h"

#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "DynamicLibrary.h"
#include "FileIo.h"
#include "VersionResource.h"
#include "WorkerThread.h"

extern "C" {
using KitInitializeFunction = int (*)(int maxConnections, int reserved);
using KitConnectFunction = int (*)(const char* uid, const void* authData, int authLength, int* deviceError);
using KitSetBufferSizeFunction = int (*)(int connection, int size);
using KitPortMappingFunction = int (*)(int connection, unsigned short localPort, unsigned short remotePort);
using KitStopPortMappingFunction = int (*)(int index);
using KitDisconnectFunction = int (*)(int connection);
}

// The kit is bound once per process and never unloaded: such kits start
// threads of their own when initialised and accept one initialisation per
// process, while launchers (and their tunnel adapters) come and go.
struct TunnelAgent::KitFunctions {
    KitInitializeFunction initialize;
    KitConnectFunction connect;
    KitSetBufferSizeFunction setBufferSize;
    KitPortMappingFunction portMapping;
    KitStopPortMappingFunction stopPortMapping;
    KitDisconnectFunction disconnect;
    // Set once the kit's initialise call has returned 0, and shared by every agent bound to the
    // same path.
    std::atomic<bool> initialized{false};
};

namespace {

constexpr int kTunnelBufferSize = 512000;
constexpr int kKitPauseMs = 250;

void DebugLine(const char* format, int first, int second = 0)
{
    char line[128];
    // snprintf cuts the text at 127 characters, and a second argument the format does not use is
    // ignored.
    snprintf(line, sizeof(line), format, first, second);
    OutputDebugStringA(line);
}

WideString ProgramFolderFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    // Copies at most MAX_PATH characters, then drops the last path part, leaving the folder.
    lstrcpynW(folder, GetModulePath(nullptr).Text(), MAX_PATH);
    PathRemoveFileSpecW(folder);
    return JoinPath(folder, name);
}

} // namespace

TunnelAgent::TunnelAgent(const WideString& kitPath)
    : kitPath_(kitPath.IsEmpty() ? ProgramFolderFile(kTunnelKitLibrary) : kitPath)
{
}

TunnelAgent::~TunnelAgent()
{
    // Only an agent that still holds a connection or a mapping goes through the release and the
    // pause.
    if (connection_ >= 0 || localPort_ > 0)
        CloseTunnel();
}

bool TunnelAgent::IsDeviceUid(const char* uid)
{
    // A null or wrong-length uid, or one lacking kDeviceUidMarker, is not a device uid.
    return uid && strlen(uid) == static_cast<size_t>(kDeviceUidLength) && strstr(uid, kDeviceUidMarker) != nullptr;
}

bool TunnelAgent::BindKit()
{
    if (functions_)
        return true;
    static std::mutex mutex;
    static std::map<std::wstring, KitFunctions*> bound;
    std::lock_guard<std::mutex> lock(mutex);
    // Tables are shared per path under the mutex, so concurrent agents load each kit once; the
    // tables are never freed.
    auto found = bound.find(kitPath_.Text());
    if (found != bound.end()) {
        functions_ = found->second;
        return true;
    }
    DynamicLibrary kit;
    if (!kit.Load(kitPath_.Text()))
        return false;
    auto* functions = new KitFunctions{
        kit.Find<KitInitializeFunction>("P2PTunnelAgent_Initialize"),
        kit.Find<KitConnectFunction>("P2PTunnelAgent_Connect"),
        kit.Find<KitSetBufferSizeFunction>("P2PTunnel_SetBufSize"),
        kit.Find<KitPortMappingFunction>("P2PTunnelAgent_PortMapping"),
        kit.Find<KitStopPortMappingFunction>("P2PTunnelAgent_StopPortMapping"),
        kit.Find<KitDisconnectFunction>("P2PTunnelAgent_Disconnect"),
    };
    // A missing export rejects the kit before it is recorded, so a later call loads it again.
    if (!functions->initialize || !functions->connect || !functions->setBufferSize || !functions->portMapping
        || !functions->stopPortMapping || !functions->disconnect) {
        delete functions;
        return false;
    }
    HMODULE pinned = nullptr;
    // The pin keeps the module loaded until the process ends, whatever kit.Release does with its
    // handle, so the stored function pointers stay valid.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, kitPath_.Text(), &pinned);
    kit.Release();
    bound[kitPath_.Text()] = functions;
    functions_ = functions;
    return true;
}

void TunnelAgent::ReleaseHeld()
{
    // The mapping is stopped before its connection is disconnected, and the fields are reset even
    // when no kit is bound.
    if (functions_ && localPort_ > 0)
        functions_->stopPortMapping(mappingIndex_);
    mappingIndex_ = -1;
    localPort_ = -1;
    if (functions_ && connection_ >= 0)
        functions_->disconnect(connection_);
    connection_ = -1;
}

int TunnelAgent::OpenTunnel(const char* uid, int remotePort)
{
    // kitState_ other than 0 means initialisation has not yet succeeded for this agent. The static
    // mutex keeps two agents from initialising the kit at once, and a failed initialise is tried
    // again on the next call.
    if (kitState_ != 0 && BindKit()) {
        static std::mutex initializing;
        std::lock_guard<std::mutex> lock(initializing);
        if (!functions_->initialized.load() && functions_->initialize(1, 1) == 0)
            functions_->initialized.store(true);
        if (functions_->initialized.load())
            kitState_ = 0;
    }

    ReleaseHeld();
    // The pause follows every release, even when nothing was held or the uid is then refused.
    SleepMilliseconds(kKitPauseMs);

    // Returns 0 for a uid that is not a device's, -1 for a failed connect or mapping, and
    // otherwise the local port.
    if (!IsDeviceUid(uid))
        return 0;
    // Without the kit nothing can connect.
    if (!functions_)
        return -1;

    int deviceError = 0;
    const int connection = functions_->connect(uid, nullptr, 0, &deviceError);
    DebugLine("P2PTunnelAgent_Connect conn err=%d, cberror = %d\n", connection, deviceError);
    if (connection < 0)
        return -1;
    // The connection is held from here on, so a later failure leaves it for the next ReleaseHeld.
    connection_ = connection;
    functions_->setBufferSize(connection_, kTunnelBufferSize);

    const auto remote = static_cast<unsigned short>(remotePort & 0xFFFF);
    // Tries each local port in turn; the first mapping index of 0 or more is kept together with
    // its port.
    for (int port = kFirstTunnelPort; port < kFirstTunnelPort + kTunnelPortCount; ++port) {
        const int index = functions_->portMapping(connection_, static_cast<unsigned short>(port), remote);
        DebugLine("P2PTunnelAgent_PortMapping conn ret=%d\n", index);
        if (index >= 0) {
            mappingIndex_ = index;
            localPort_ = port;
            return port;
        }
    }
    // With every port refused, the connection stays held until the next open, close or
    // destruction.
    return -1;
}

void TunnelAgent::CloseTunnel()
{
    ReleaseHeld();
    SleepMilliseconds(kKitPauseMs);
}
