// A stand-in for the peer-to-peer tunnel kit, with the same six exports the
// launcher binds at run time. Device UIDs map to real addresses through
// "tunnel-kit-sim.txt" beside this DLL, one device a line:
//     <UID> <host> <port>      (port 0: use the port the launcher asks for)
// Lines starting with # are comments. The environment variable
// TUNNEL_KIT_SIM_MAP names another map file (tests use their own). A mapped local port on 127.0.0.1 is
// forwarded to that address with real TCP, so a UID connection reaches a
// real recorder (in the tests, the stand-in recorder).

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "PortForwarder.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Error numbers in the style of such kits: all negative.
constexpr int kErrorNotInitialized = -1;
constexpr int kErrorUnknownDevice = -90;
constexpr int kErrorInvalidConnection = -10;
constexpr int kErrorBindFailed = -3;

struct Device {
    std::string host;
    unsigned short port;
};

struct Kit {
    std::mutex mutex;
    bool initialized = false;
    int nextConnection = 0;
    int nextMapping = 0;
    std::map<int, Device> connections;
    std::map<int, std::unique_ptr<PortForwarder>> mappings;
};

Kit& TheKit()
{
    static Kit kit;
    return kit;
}

bool MapFilePath(wchar_t (&path)[MAX_PATH])
{
    const DWORD fromEnvironment = GetEnvironmentVariableW(L"TUNNEL_KIT_SIM_MAP", path, MAX_PATH);
    if (fromEnvironment > 0 && fromEnvironment < MAX_PATH)
        return true;
    const DWORD length = GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash || static_cast<size_t>(slash - path) + 20 >= MAX_PATH)
        return false;
    wcscpy(slash + 1, L"tunnel-kit-sim.txt");
    return true;
}

bool FindDevice(const char* uid, Device& device)
{
    wchar_t path[MAX_PATH];
    if (!MapFilePath(path))
        return false;
    FILE* file = _wfopen(path, L"r");
    if (!file)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof(line), file)) {
        char name[128], host[256];
        unsigned port = 0;
        if (line[0] == '#' || sscanf(line, "%127s %255s %u", name, host, &port) != 3 || port > 65535)
            continue;
        if (strcmp(name, uid) == 0) {
            device.host = host;
            device.port = static_cast<unsigned short>(port);
            found = true;
        }
    }
    fclose(file);
    return found;
}

} // namespace

extern "C" {

__declspec(dllexport) int P2PTunnelAgent_Initialize(int maxConnections, int reserved)
{
    (void)maxConnections;
    (void)reserved;
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (!kit.initialized) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return kErrorNotInitialized;
        kit.initialized = true;
    }
    return 0;
}

__declspec(dllexport) int P2PTunnelAgent_Connect(const char* uid, const void* authData, int authLength,
                                                 int* deviceError)
{
    (void)authData;
    (void)authLength;
    if (deviceError)
        *deviceError = 0;
    Kit& kit = TheKit();
    Device device;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        if (!kit.initialized)
            return kErrorNotInitialized;
    }
    if (!uid || !FindDevice(uid, device)) {
        if (deviceError)
            *deviceError = kErrorUnknownDevice;
        return kErrorUnknownDevice;
    }
    std::lock_guard<std::mutex> lock(kit.mutex);
    const int connection = kit.nextConnection++;
    kit.connections[connection] = device;
    return connection;
}

__declspec(dllexport) int P2PTunnel_SetBufSize(int connection, int size)
{
    (void)size;
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.connections.count(connection) ? 0 : kErrorInvalidConnection;
}

__declspec(dllexport) int P2PTunnelAgent_PortMapping(int connection, unsigned short localPort,
                                                     unsigned short remotePort)
{
    Kit& kit = TheKit();
    Device device;
    {
        std::lock_guard<std::mutex> lock(kit.mutex);
        auto found = kit.connections.find(connection);
        if (found == kit.connections.end())
            return kErrorInvalidConnection;
        device = found->second;
    }
    auto forwarder = std::make_unique<PortForwarder>(device.host, device.port ? device.port : remotePort);
    if (!forwarder->Start(localPort))
        return kErrorBindFailed;
    std::lock_guard<std::mutex> lock(kit.mutex);
    const int index = kit.nextMapping++;
    kit.mappings[index] = std::move(forwarder);
    return index;
}

__declspec(dllexport) int P2PTunnelAgent_StopPortMapping(int index)
{
    std::unique_ptr<PortForwarder> forwarder;
    {
        Kit& kit = TheKit();
        std::lock_guard<std::mutex> lock(kit.mutex);
        auto found = kit.mappings.find(index);
        if (found == kit.mappings.end())
            return kErrorInvalidConnection;
        forwarder = std::move(found->second);
        kit.mappings.erase(found);
    }
    forwarder->Stop();
    return 0;
}

__declspec(dllexport) int P2PTunnelAgent_Disconnect(int connection)
{
    Kit& kit = TheKit();
    std::lock_guard<std::mutex> lock(kit.mutex);
    return kit.connections.erase(connection) ? 0 : kErrorInvalidConnection;
}

} // extern "C"
