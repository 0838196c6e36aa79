#include "RecorderBrief.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

class Socket {
public:
    explicit Socket(SOCKET socket) : socket_(socket) {}
    ~Socket()
    {
        if (socket_ != INVALID_SOCKET)
            closesocket(socket_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET Get() const { return socket_; }

private:
    SOCKET socket_;
};

// The whole answer of one GET, at most 64 KiB, within about a second.
std::string Get(const std::wstring& host, int port, const char* path)
{
    char narrowHost[256] = {};
    WideCharToMultiByte(CP_ACP, 0, host.c_str(), -1, narrowHost, sizeof(narrowHost) - 1, nullptr, nullptr);
    char service[16];
    wsprintfA(service, "%d", port);
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(narrowHost, service, &hints, &found) != 0 || !found)
        return std::string();
    Socket connection(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const bool connected = connection.Get() != INVALID_SOCKET
        && connect(connection.Get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
    freeaddrinfo(found);
    if (!connected)
        return std::string();
    DWORD timeout = 1000;
    setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    char request[512];
    wsprintfA(request, "GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", path, narrowHost, port);
    if (send(connection.Get(), request, lstrlenA(request), 0) <= 0)
        return std::string();
    std::string answer;
    char chunk[4096];
    for (;;) {
        const int got = recv(connection.Get(), chunk, sizeof(chunk), 0);
        if (got <= 0 || answer.size() > 65536)
            break;
        answer.append(chunk, got);
    }
    return answer;
}

} // namespace

std::string EncodeBase64(const std::string& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const unsigned value = static_cast<unsigned char>(bytes[i]) << 16
            | (left > 1 ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0)
            | (left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        text += kAlphabet[value >> 18 & 63];
        text += kAlphabet[value >> 12 & 63];
        text += left > 1 ? kAlphabet[value >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[value & 63] : '=';
    }
    return text;
}

std::string DecodeBase64(const std::string& text)
{
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=')
            break;
        const char* at = c ? strchr(kAlphabet, c) : nullptr;
        if (!at)
            return std::string();
        value = value << 6 | static_cast<unsigned>(at - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(value >> bits & 0xFF);
        }
    }
    return bytes;
}

std::wstring ReadRecorderName(const std::wstring& host, int port)
{
    const std::string answer = Get(host, port, "/dvr/brief.xml");
    if (answer.compare(0, 12, "HTTP/1.1 200") != 0 && answer.compare(0, 12, "HTTP/1.0 200") != 0)
        return std::wstring();
    const size_t hostElement = answer.find("<Host");
    if (hostElement == std::string::npos)
        return std::wstring();
    const size_t attribute = answer.find("Name=\"", hostElement);
    if (attribute == std::string::npos)
        return std::wstring();
    const size_t start = attribute + 6;
    const size_t end = answer.find('"', start);
    if (end == std::string::npos)
        return std::wstring();
    const std::string utf16 = DecodeBase64(answer.substr(start, end - start));
    return std::wstring(reinterpret_cast<const wchar_t*>(utf16.data()), utf16.size() / 2);
}
