/*
 * Wraps one IPv4 Winsock socket. Connect resolves the host, connects in non-blocking mode, waits
 * through Wait and then makes the socket blocking again. Receive and WaitReadable also wait
 * through Wait before any recv. Wait loops over select calls, each at most 50 ms when a cancel
 * signal is given, checks the signal before each call and measures elapsed time with the
 * performance counter. Close resets the socket to INVALID_SOCKET, so later closes and the
 * destructor do nothing more.
 */
#include "TcpConnection.h"

#include <ws2tcpip.h>

#include <cstring>

namespace {

// Longest single select while a cancel signal is being watched.
constexpr int64_t kSliceMicroseconds = 50000;

int64_t NowMicroseconds()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // Split into whole seconds and remainder so that counter times 1,000,000 cannot overflow; at
    // 10 MHz a counter of 25,000,003 gives 2,000,000 + 500,000 = 2,500,000.
    return counter.QuadPart / frequency.QuadPart * 1000000
        + counter.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

bool SetBlocking(SOCKET socket, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    return ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

} // namespace

bool TcpConnection::Connect(const WideString& host, int port)
{
    // A second Connect first drops any earlier socket.
    Close();
    if (host.IsEmpty())
        return false;
    const NarrowString name = host.ToNarrow();
    in_addr address;
    address.s_addr = inet_addr(name.Text());
    // Text that is not a dotted address is looked up as a name, and only a 4-byte IPv4 first
    // address is used.
    if (address.s_addr == INADDR_NONE) {
        const hostent* entry = gethostbyname(name.Text());
        if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list[0])
            return false;
        memcpy(&address, entry->h_addr_list[0], 4);
    }

    socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket_ == INVALID_SOCKET)
        return false;
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<u_short>(port & 0xFFFF));
    peer.sin_addr = address;

    // The connect runs non-blocking so that its wait can be cancelled; it
    // still ends when the system gives up on the connection, as a blocking
    // connect would. The socket is blocking again afterwards.
    if (IsCancelled() || !SetBlocking(socket_, false))
        return false;
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof(peer)) != 0) {
        // WSAEWOULDBLOCK means the connect is in progress; any other error fails at once.
        if (WSAGetLastError() != WSAEWOULDBLOCK)
            return false;
        // -1 sets no time limit here, so only cancellation or the system's own connect timeout
        // ends the wait.
        if (Wait(WaitFor::ConnectDone, -1) != WaitResult::Ready)
            return false;
        int error = 0;
        int size = sizeof(error);
        // Completion alone does not mean success; SO_ERROR holds the outcome of the connect.
        if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error != 0)
            return false;
    }
    return SetBlocking(socket_, true);
}

int TcpConnection::Close()
{
    if (socket_ == INVALID_SOCKET)
        return 0;
    const int result = closesocket(socket_);
    socket_ = INVALID_SOCKET;
    return result;
}

int TcpConnection::Send(const void* bytes, int count)
{
    if (socket_ == INVALID_SOCKET)
        return SOCKET_ERROR;
    return send(socket_, static_cast<const char*>(bytes), count, 0);
}

int TcpConnection::Receive(void* buffer, int count)
{
    // The default receiveWait_ of {5, 0} gives 5,000,000 microseconds.
    const int64_t wait = static_cast<int64_t>(receiveWait_.tv_sec) * 1000000 + receiveWait_.tv_usec;
    if (Wait(WaitFor::Read, wait) != WaitResult::Ready)
        return -1;
    return recv(socket_, static_cast<char*>(buffer), count, 0);
}

bool TcpConnection::WaitReadable(int64_t microseconds)
{
    // A negative time becomes 0, a single poll, so this never waits without limit.
    return Wait(WaitFor::Read, microseconds < 0 ? 0 : microseconds) == WaitResult::Ready;
}

TcpConnection::WaitResult TcpConnection::Wait(WaitFor what, int64_t microseconds)
{
    if (socket_ == INVALID_SOCKET)
        return WaitResult::Failed;
    const int64_t start = NowMicroseconds();
    for (;;) {
        if (IsCancelled())
            return WaitResult::Failed;
        int64_t slice = -1;
        bool last = true;
        if (microseconds >= 0) {
            // The remaining time is recomputed from the start on each pass, so the slices add up
            // to the requested wait.
            const int64_t remaining = microseconds - (NowMicroseconds() - start);
            slice = remaining > 0 ? remaining : 0;
        }
        // With a cancel signal, each select lasts at most 50 ms and last stays false, so the loop
        // checks the signal again; e.g. 120,000 microseconds runs as 50,000, 50,000 and then about
        // 20,000, the final slice.
        if (cancel_ && (slice < 0 || slice > kSliceMicroseconds)) {
            slice = kSliceMicroseconds;
            last = false;
        }
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(socket_, &ready);
        FD_SET(socket_, &failed);
        timeval time = {static_cast<long>(slice / 1000000), static_cast<long>(slice % 1000000)};
        // A non-blocking connect is done when the socket becomes writable
        // (connected) or shows in the exception set (refused, timed out).
        const int result = what == WaitFor::Read
            ? select(0, &ready, nullptr, nullptr, slice < 0 ? nullptr : &time)
            : select(0, nullptr, &ready, &failed, slice < 0 ? nullptr : &time);
        if (result == SOCKET_ERROR)
            return WaitResult::Failed;
        if (result > 0)
            return FD_ISSET(socket_, &ready) ? WaitResult::Ready : WaitResult::Failed;
        if (last)
            return WaitResult::TimedOut;
    }
}
