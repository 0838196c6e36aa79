#pragma once
// TunnelAgent: reaches a recorder known only by its device UID through the
// peer-to-peer tunnel kit, which maps a local TCP port on 127.0.0.1 to the
// recorder's HTTP port. The kit is a vendor DLL bound at run time from the
// program's folder; without it every connect fails (-1).
//
// Both operations block and run on the launcher's worker thread.

#include "WideString.h"

// The kit's DLL, looked for beside the program.
constexpr const wchar_t* kTunnelKitLibrary = L"P2PTunnelAPIs.dll";
// Every device UID of the recorder maker carries this four-character marker.
constexpr const char* kDeviceUidMarker = "111A";
constexpr int kDeviceUidLength = 20;
constexpr int kFirstTunnelPort = 9000;
constexpr int kTunnelPortCount = 32;

class TunnelAgent {
public:
    // kitPath: the kit DLL's full path; empty means kTunnelKitLibrary in
    // the program's folder.
    explicit TunnelAgent(const WideString& kitPath = WideString());
    ~TunnelAgent();
    TunnelAgent(const TunnelAgent&) = delete;
    TunnelAgent& operator=(const TunnelAgent&) = delete;

    // The local port (9000 to 9031) that reaches the device's remotePort;
    // -1 when the kit is missing or connecting or every mapping fails; 0 for
    // text that is not a device UID of this maker. uid is ANSI code-page text.
    int OpenTunnel(const char* uid, int remotePort);
    // Stops the mapping and disconnects; pauses 250 ms for the kit.
    void CloseTunnel();

    // True when uid has the length and the marker of the maker's device UIDs.
    static bool IsDeviceUid(const char* uid);

private:
    struct KitFunctions;
    bool BindKit();
    void ReleaseHeld();

    WideString kitPath_;
    // Shared by every adapter of the process; see KitFunctions.
    KitFunctions* functions_ = nullptr;
    int kitState_ = -1;
    int connection_ = -1;
    int mappingIndex_ = -1;
    int localPort_ = -1;
};
