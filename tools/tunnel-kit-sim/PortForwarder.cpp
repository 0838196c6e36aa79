/*
 * Relays TCP connections from a loopback port to one target host and port. Start binds the
 * listener and starts an accept thread; each accepted client gets its own outbound connection and
 * a pump thread that copies bytes both ways. The pumps_ list and stopping_ flag are shared under
 * mutex_. Stop sets stopping_ under that lock, so no pump can be added once Stop has taken the
 * list. Finished pumps are freed by the accept loop or by Stop.
 */
#include "PortForwarder.h"

#include <ws2tcpip.h>
#include <process.h>

PortForwarder::PortForwarder(std::string targetHost, unsigned short targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort)
{
}

PortForwarder::~PortForwarder()
{
    Stop();
}

bool PortForwarder::Start(unsigned short localPort)
{
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener_ == INVALID_SOCKET)
        return false;
    // Exclusive: a port another program listens on must fail here, so the
    // caller moves on to the next port.
    BOOL exclusive = TRUE;
    setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(localPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || listen(listener_, SOMAXCONN) != 0) {
        closesocket(listener_);
        listener_ = INVALID_SOCKET;
        return false;
    }
    // The accept thread uses this object until it returns, which is why the destructor runs Stop
    // and waits for it.
    acceptThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PortForwarder::AcceptThread, this, 0, nullptr));
    return acceptThread_ != nullptr;
}

void PortForwarder::Stop()
{
    std::vector<Pump*> pumps;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        if (listener_ != INVALID_SOCKET) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
        }
        // The list is taken out under the lock, so the waits below run unlocked and pump threads
        // never block on mutex_.
        pumps.swap(pumps_);
        // Closing both ends wakes every pump out of select.
        for (Pump* pump : pumps) {
            shutdown(pump->client, SD_BOTH);
            shutdown(pump->target, SD_BOTH);
        }
    }
    if (acceptThread_) {
        // The accept thread may be inside ConnectTarget for up to five seconds; it then sees
        // stopping_ and closes the pair itself.
        WaitForSingleObject(acceptThread_, INFINITE);
        CloseHandle(acceptThread_);
        acceptThread_ = nullptr;
    }
    // Sockets are closed only after the thread has ended, so a pump never uses a closed handle.
    for (Pump* pump : pumps) {
        WaitForSingleObject(pump->thread, INFINITE);
        CloseHandle(pump->thread);
        closesocket(pump->client);
        closesocket(pump->target);
        delete pump;
    }
}

unsigned __stdcall PortForwarder::AcceptThread(void* self)
{
    static_cast<PortForwarder*>(self)->AcceptLoop();
    return 0;
}

SOCKET PortForwarder::ConnectTarget() const
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(targetPort_);
    if (getaddrinfo(targetHost_.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return INVALID_SOCKET;
    // Connected without blocking, for at most five seconds: Stop waits for
    // this thread, and an unreachable target would hold it for minutes.
    SOCKET target = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (target == INVALID_SOCKET) {
        freeaddrinfo(found);
        return INVALID_SOCKET;
    }
    u_long nonBlocking = 1;
    ioctlsocket(target, FIONBIO, &nonBlocking);
    // Only the first address getaddrinfo returns is tried.
    bool connected = connect(target, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    freeaddrinfo(found);
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(target, &writable);
        FD_SET(target, &failed);
        timeval wait = {5, 0};
        // On Winsock the first select argument is ignored. A timeout returns 0, and a refused
        // connection shows up in the failed set, so both leave connected false.
        connected = select(0, nullptr, &writable, &failed, &wait) > 0 && FD_ISSET(target, &writable);
    }
    if (!connected) {
        closesocket(target);
        return INVALID_SOCKET;
    }
    u_long blocking = 0;
    // Back to blocking, so the pump's recv and send wait instead of failing with WSAEWOULDBLOCK.
    ioctlsocket(target, FIONBIO, &blocking);
    return target;
}

void PortForwarder::AcceptLoop()
{
    for (;;) {
        // Read again each time: once Stop has closed the listener, its
        // handle value may already belong to another socket.
        SOCKET listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                return;
            listener = listener_;
        }
        SOCKET client = accept(listener, nullptr, nullptr);
        // Fails once Stop has closed the listener, which ends the loop.
        if (client == INVALID_SOCKET)
            return;
        SOCKET target = ConnectTarget();
        // An unreachable target drops only this client; the loop keeps accepting.
        if (target == INVALID_SOCKET) {
            closesocket(client);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            closesocket(client);
            closesocket(target);
            return;
        }
        // Every new connection first frees pumps whose thread has ended, so a long run does not
        // pile up dead threads and sockets.
        ReapFinishedPumps();
        auto* pump = new Pump{client, target, nullptr};
        pump->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PortForwarder::PumpThread, pump, 0, nullptr));
        if (!pump->thread) {
            closesocket(client);
            closesocket(target);
            delete pump;
            continue;
        }
        pumps_.push_back(pump);
    }
}

// Called with the lock held: frees the pumps whose connection has ended.
void PortForwarder::ReapFinishedPumps()
{
    for (auto it = pumps_.begin(); it != pumps_.end();) {
        Pump* pump = *it;
        // A zero timeout only tests whether the thread has exited.
        if (WaitForSingleObject(pump->thread, 0) != WAIT_OBJECT_0) {
            ++it;
            continue;
        }
        CloseHandle(pump->thread);
        closesocket(pump->client);
        closesocket(pump->target);
        delete pump;
        it = pumps_.erase(it);
    }
}

unsigned __stdcall PortForwarder::PumpThread(void* argument)
{
    auto* pump = static_cast<Pump*>(argument);
    // One 64 KiB buffer on this thread's stack serves both directions in turn.
    char buffer[65536];
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(pump->client, &readable);
        FD_SET(pump->target, &readable);
        // No timeout: it wakes on data, on a peer closing, or when Stop shuts the sockets down.
        if (select(0, &readable, nullptr, nullptr, nullptr) <= 0)
            break;
        // Each row is a direction, source then destination: client to target and target to client.
        const SOCKET pairs[2][2] = {{pump->client, pump->target}, {pump->target, pump->client}};
        bool ended = false;
        for (const auto& pair : pairs) {
            if (!FD_ISSET(pair[0], &readable))
                continue;
            const int got = recv(pair[0], buffer, sizeof(buffer), 0);
            // Zero means the source closed and negative is an error; either ends the connection in
            // both directions.
            if (got <= 0) {
                ended = true;
                break;
            }
            // send may take fewer bytes than offered, so it is repeated until all got bytes are
            // gone; for example, 65536 received and 40000 sent leaves 25536 for the next call.
            for (int sent = 0; sent < got;) {
                const int now = send(pair[1], buffer + sent, got - sent, 0);
                if (now <= 0) {
                    ended = true;
                    break;
                }
                sent += now;
            }
        }
        if (ended)
            break;
    }
    // Let both peers see the end; the sockets are closed by Stop.
    shutdown(pump->client, SD_BOTH);
    shutdown(pump->target, SD_BOTH);
    return 0;
}
