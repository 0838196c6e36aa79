#pragma once
// Listens on 127.0.0.1 at a local port and forwards every accepted
// connection to a target address with real TCP, one pump thread per
// connection. Stop closes everything and waits for the threads.

#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class PortForwarder {
public:
    PortForwarder(std::string targetHost, unsigned short targetPort);
    ~PortForwarder();
    PortForwarder(const PortForwarder&) = delete;
    PortForwarder& operator=(const PortForwarder&) = delete;

    // False when the local port cannot be bound (in use, or not allowed).
    bool Start(unsigned short localPort);
    void Stop();

private:
    struct Pump {
        SOCKET client;
        SOCKET target;
        HANDLE thread;
    };
    static unsigned __stdcall AcceptThread(void* self);
    static unsigned __stdcall PumpThread(void* pump);
    void AcceptLoop();
    void ReapFinishedPumps();
    SOCKET ConnectTarget() const;

    std::string targetHost_;
    unsigned short targetPort_;
    SOCKET listener_ = INVALID_SOCKET;
    HANDLE acceptThread_ = nullptr;
    std::mutex mutex_;
    std::vector<Pump*> pumps_;
    bool stopping_ = false;
};
