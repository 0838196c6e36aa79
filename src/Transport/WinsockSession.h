#pragma once
// Scope guard for Winsock: WSAStartup (version 2.2) on construction,
// WSACleanup on destruction when the start succeeded. The program starts
// Winsock once for the process; tools and tests use this guard the same way.

#include <winsock2.h>

class WinsockSession {
public:
    WinsockSession()
    {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockSession()
    {
        if (started_)
            WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;

    bool IsStarted() const { return started_; }

private:
    bool started_ = false;
};
