#pragma once
// TcpConnection: one IPv4 TCP client connection to a recorder (or to the
// local end of the peer-to-peer tunnel) with blocking sends and bounded
// waits for reading. Winsock must have been started by the process.
//
// Every wait (the connect, Receive's receive wait, WaitReadable) runs in
// slices of at most 50 ms when a CancelSignal is given and ends early, as a
// failure, once the signal is raised; the waits a recorder sees stay the same.
// Used by one thread at a time.

#include <winsock2.h>

#include <cstdint>

#include "CancelSignal.h"
#include "WideString.h"

class TcpConnection {
public:
    explicit TcpConnection(const CancelSignal* cancel = nullptr) : cancel_(cancel) {}
    // Closes a socket that the owner left open.
    ~TcpConnection() { Close(); }
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // host: a dotted IPv4 address or a host name (its first IPv4 address);
    // the port's low 16 bits are used. A name that does not resolve gives
    // false with no socket made. The connect waits as long as the system's
    // own connect timeout (or until cancelled).
    bool Connect(const WideString& host, int port);
    // closesocket's result, or 0 when there was no socket.
    int Close();
    // One send call: the bytes sent, 0 or SOCKET_ERROR. May send fewer than
    // count bytes; callers loop and treat a result below 1 as failure.
    int Send(const void* bytes, int count);
    // -1 when nothing became readable within the receive wait (5 s), the wait
    // failed or was cancelled; otherwise one recv call's result: the bytes
    // received (at most count, possibly fewer), 0 when the peer closed the
    // connection, or SOCKET_ERROR.
    int Receive(void* buffer, int count);
    // True when data (or the end of the connection) is readable within the
    // given time; false after the time, on failure or when cancelled.
    bool WaitReadable(int64_t microseconds);

    bool IsOpen() const { return socket_ != INVALID_SOCKET; }

private:
    enum class WaitResult { Ready, TimedOut, Failed };
    enum class WaitFor { Read, ConnectDone };
    // microseconds < 0: no time limit.
    WaitResult Wait(WaitFor what, int64_t microseconds);
    bool IsCancelled() const { return cancel_ && cancel_->IsRaised(); }

    SOCKET socket_ = INVALID_SOCKET;
    timeval receiveWait_ = {5, 0};
    const CancelSignal* cancel_;
};
