#pragma once
// RecorderSim: runs the stand-in recorder (tools/recorder-sim, a Python
// program) on 127.0.0.1 for a test and stops it again.
//
// Under Wine, CreateProcessW starts the Linux interpreter, but waiting on its
// process handle fails, so the handle cannot tell when the server listens or
// end it; and the Linux process is re-parented at once, so the server cannot
// watch its parent either. Instead the server writes its port to a file once
// it listens, is stopped by a control request carrying a random token, and
// this object holds a watch connection to it: when this process ends, however
// it ends, the connection closes and the server stops. It also stops when no
// watch arrives within 30 s and after ten minutes, so a crashed test leaves
// nothing running.
//
// The repository root comes from KV_ROOT (a Unix path, set by
// scripts/wine-session.sh), else from this executable's place in
// build/<arch>/bin. Paths handed to the server are Unix paths: see UnixPath.

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "WinsockSession.h"

class RecorderSim {
public:
    // arguments: options of recorder_sim.py, such as L"--user", L"admin:1234".
    explicit RecorderSim(const std::vector<std::wstring>& arguments = {}) { Start(arguments); }
    ~RecorderSim() { Stop(); }
    RecorderSim(const RecorderSim&) = delete;
    RecorderSim& operator=(const RecorderSim&) = delete;

    bool IsRunning() const { return port_ > 0; }
    int Port() const { return port_; }
    // Why the server did not start, for the test's failure message.
    const std::string& StartError() const { return startError_; }

    // The server answers path with these bytes verbatim and then closes the
    // connection, or with hold keeps it open until the client closes it.
    bool SetAnswer(const std::string& path, const std::string& raw, bool hold = false)
    {
        return Control("answer?path=" + Escape(path) + (hold ? "&hold=1" : ""), raw, nullptr);
    }
    // One of the server's fault modes for path; an empty mode removes it.
    bool SetFault(const std::string& path, const std::string& mode)
    {
        return Control("fault?path=" + Escape(path) + "&mode=" + Escape(mode), "", nullptr);
    }
    // The raw head of the last request for path, empty when none came.
    std::string LastRequest(const std::string& path)
    {
        std::string reply;
        Control("last-request?path=" + Escape(path), "", &reply);
        return reply;
    }
    int RequestCount(const std::string& path)
    {
        std::string reply;
        return Control("count?path=" + Escape(path), "", &reply) ? atoi(reply.c_str()) : -1;
    }
    // Forgets logins, locks, answers and the request log.
    bool Reset() { return Control("reset", "", nullptr); }

    // Asks the server to stop and waits until it removed its port file.
    void Stop()
    {
        if (port_ <= 0)
            return;
        Control("stop", "", nullptr);
        closesocket(watch_);
        watch_ = INVALID_SOCKET;
        for (int i = 0; i < 150 && GetFileAttributesW(portFile_.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
            Sleep(20);
        DeleteFileW(portFile_.c_str());
        port_ = 0;
    }

    static std::string RepositoryRoot()
    {
        if (const char* root = getenv("KV_ROOT"))
            return root;
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path);
        for (int up = 0; up < 4; ++up)
            folder = folder.substr(0, folder.find_last_of(L'\\'));
        return UnixPath(folder);
    }

    // UTF-8 to UTF-16.
    static std::wstring Widen(const std::string& utf8)
    {
        const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
        std::wstring wide(units > 0 ? units - 1 : 0, L'\0');
        if (units > 1)
            MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], units);
        return wide;
    }

    // The Unix path of a Windows path, through Wine's own mapping.
    static std::string UnixPath(const std::wstring& windowsPath)
    {
        using UnixFileName = char*(CDECL*)(const wchar_t*);
        const auto convert = reinterpret_cast<UnixFileName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (convert) {
            if (char* unix = convert(windowsPath.c_str())) {
                std::string result(unix);
                HeapFree(GetProcessHeap(), 0, unix);
                return result;
            }
        }
        std::string result;
        for (size_t i = windowsPath.compare(0, 2, L"Z:") == 0 ? 2 : 0; i < windowsPath.size(); ++i)
            result += windowsPath[i] == L'\\' ? '/' : static_cast<char>(windowsPath[i]);
        return result;
    }

private:
    void Start(const std::vector<std::wstring>& arguments)
    {
        if (!winsock_.IsStarted()) {
            startError_ = "WSAStartup failed";
            return;
        }
        std::random_device random;
        char token[33];
        snprintf(token, sizeof(token), "%08x%08x%08x%08x", random(), random(), random(), random());
        token_ = token;
        static LONG counter = 0;
        const std::string name = "/tmp/kv-recorder-sim-" + std::to_string(GetCurrentProcessId()) + "-"
            + std::to_string(InterlockedIncrement(&counter)) + ".port";
        portFile_ = L"Z:" + Widen(name);
        for (wchar_t& c : portFile_)
            c = c == L'/' ? L'\\' : c;
        DeleteFileW(portFile_.c_str());

        std::wstring command = L"/usr/bin/python3 "
            + Quote(Widen(RepositoryRoot() + "/tools/recorder-sim/recorder_sim.py")) + L" --port-file "
            + Quote(Widen(name)) + L" --token " + Widen(token_) + L" --lifetime 600 --watch-within 30";
        for (const std::wstring& argument : arguments)
            command += L" " + Quote(argument);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            startError_ = "CreateProcessW failed: " + std::to_string(GetLastError());
            return;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);

        for (int i = 0; i < 750; ++i) {
            FILE* file = _wfopen(portFile_.c_str(), L"rb");
            if (file) {
                int port = 0;
                const bool read = fscanf(file, "%d", &port) == 1;
                fclose(file);
                if (read && port > 0) {
                    port_ = port;
                    if (!Watch()) {
                        startError_ = "the stand-in recorder refused the watch connection";
                        Stop();
                    }
                    return;
                }
            }
            Sleep(20);
        }
        startError_ = "the stand-in recorder wrote no port file within 15 s";
    }

    // Opens the watch connection and waits for its answer head.
    bool Watch()
    {
        watch_ = Connect();
        if (watch_ == INVALID_SOCKET)
            return false;
        const std::string request = "POST /.control/" + token_ + "/watch HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
        send(watch_, request.data(), static_cast<int>(request.size()), 0);
        std::string head;
        char byte;
        while (head.find("\r\n\r\n") == std::string::npos) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(watch_, &readable);
            timeval wait = {10, 0};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0 || recv(watch_, &byte, 1, 0) != 1)
                return false;
            head += byte;
        }
        return head.compare(0, 13, "HTTP/1.1 200 ") == 0;
    }

    SOCKET Connect() const
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s == INVALID_SOCKET)
            return s;
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            closesocket(s);
            return INVALID_SOCKET;
        }
        return s;
    }

    // One control request over a plain socket (independent of the code under test).
    bool Control(const std::string& command, const std::string& body, std::string* replyOut)
    {
        if (port_ <= 0)
            return false;
        SOCKET s = Connect();
        std::string reply;
        if (s != INVALID_SOCKET) {
            const std::string request = "POST /.control/" + token_ + "/" + command
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            size_t sent = 0;
            while (sent < request.size()) {
                const int result = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
                if (result <= 0)
                    break;
                sent += result;
            }
            char piece[4096];
            for (;;) {
                fd_set readable;
                FD_ZERO(&readable);
                FD_SET(s, &readable);
                timeval wait = {10, 0};
                if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                    break;
                const int received = recv(s, piece, sizeof(piece), 0);
                if (received <= 0)
                    break;
                reply.append(piece, received);
            }
            closesocket(s);
        }
        const size_t end = reply.find("\r\n\r\n");
        if (reply.compare(0, 13, "HTTP/1.1 200 ") != 0 || end == std::string::npos)
            return false;
        if (replyOut)
            *replyOut = reply.substr(end + 4);
        return true;
    }

    static std::string Escape(const std::string& text)
    {
        static const char kHex[] = "0123456789ABCDEF";
        std::string escaped;
        for (unsigned char c : text) {
            if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                escaped += static_cast<char>(c);
            } else {
                escaped += '%';
                escaped += kHex[c >> 4];
                escaped += kHex[c & 15];
            }
        }
        return escaped;
    }

    // Quoted for the Windows command line (which Wine splits into the Linux argv).
    static std::wstring Quote(const std::wstring& argument)
    {
        if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
            return argument;
        std::wstring quoted = L"\"";
        size_t backslashes = 0;
        for (wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            quoted += c;
        }
        quoted.append(backslashes * 2, L'\\');
        return quoted + L"\"";
    }

    WinsockSession winsock_;
    SOCKET watch_ = INVALID_SOCKET;
    std::string token_;
    std::wstring portFile_;
    std::string startError_;
    int port_ = 0;
};
