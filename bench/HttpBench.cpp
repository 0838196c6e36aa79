// Module downloads over loopback from the stand-in recorder: HttpClient's
// Fetch with a Content-Length body and with a chunked body, beside a bare
// Winsock loop that makes the same calls as the exchange's read path
// (select, then recv of at most 4096 bytes) on the same file, in the same
// process and run. Under Wine every socket call is costly, so the bare loop
// is the anchor that shows what the exchange itself adds.
//
//   HttpBench.exe <port> <user> <password> <md5-8MiB> <md5-64MiB>
// The recorder serves /bench-N.bin (Content-Length) and /bench-N-chunked.bin
// (chunked) for N = 8 and 64.

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Base64.h"
#include "HttpClient.h"
#include "Md5Digest.h"
#include "WinsockSession.h"

namespace {

constexpr int kRepetitions = 3;

double Now()
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bare loop: one request, then select + recv(4096) until the recorder closes.
long long BareDownload(int port, const std::string& path, const std::string& credentials)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long long total = -1;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
            + "\r\nAuthorization: Basic " + credentials + "\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        char piece[4096];
        total = 0;
        for (;;) {
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(s, &readable);
            timeval wait = {5, 0};
            if (select(0, &readable, nullptr, nullptr, &wait) <= 0)
                break;
            const int received = recv(s, piece, sizeof(piece), 0);
            if (received <= 0)
                break;
            total += received;
        }
    }
    closesocket(s);
    return total;
}

struct Figures {
    // Median seconds of the bare loop and of Fetch, per coding.
    double bare[2];
    double fetch[2];
    // Median of bare time / Fetch time over adjacent pairs: robust against
    // other work on the machine drifting during the run.
    double ratio[2];
};

const char* const kSuffixes[2] = {".bin", "-chunked.bin"};

bool Measure(int sizeMiB, int repetitions, int port, const WideString& user, const WideString& password,
             const std::string& md5, Figures& out)
{
    const std::string base = "/bench-" + std::to_string(sizeMiB);
    const NarrowString credentials = user.Concat(L":").Concat(password).ToNarrow();
    const std::string encoded = Base64Encode(credentials.Text(), credentials.Length()).ToNarrow().Text();
    const long long size = static_cast<long long>(sizeMiB) * 1024 * 1024;
    std::vector<double> bare[2];
    std::vector<double> fetch[2];
    std::vector<double> ratio[2];
    for (int run = 0; run < repetitions; ++run) {
        for (int coding = 0; coding < 2; ++coding) {
            const std::string path = base + kSuffixes[coding];
            // The anchor reads the same bytes from the wire, framing included.
            double start = Now();
            const long long received = BareDownload(port, path, encoded);
            bare[coding].push_back(Now() - start);
            if (received < size) {
                fprintf(stderr, "bare loop received %lld bytes of %lld from %s\n", received, size, path.c_str());
                return false;
            }
            HttpClient client;
            ByteBuffer body;
            bool connected = false;
            bool authorised = false;
            start = Now();
            const bool done = client.Fetch(L"127.0.0.1", port, WideString(path.c_str()), user, password, body,
                                           connected, authorised);
            fetch[coding].push_back(Now() - start);
            ratio[coding].push_back(bare[coding].back() / fetch[coding].back());
            if (getenv("KV_BENCH_VERBOSE"))
                fprintf(stderr, "%s: bare %.2f s, Fetch %.2f s\n", path.c_str(), bare[coding].back(), fetch[coding].back());
            // Checked outside the timing, on the first run.
            if (!done || body.Length() != size
                || (run == 0 && md5 != Md5Digest::Hex(body.Data(), body.Length()).ToNarrow().Text())) {
                fprintf(stderr, "Fetch %s failed or gave the wrong bytes (%d bytes)\n", path.c_str(), body.Length());
                return false;
            }
        }
    }
    for (int coding = 0; coding < 2; ++coding) {
        out.bare[coding] = Median(bare[coding]);
        out.fetch[coding] = Median(fetch[coding]);
        out.ratio[coding] = Median(ratio[coding]);
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: HttpBench <port> <user> <password> <md5-8MiB> <md5-64MiB>\n");
        return 2;
    }
    WinsockSession winsock;
    const int port = _wtoi(argv[1]);
    const int sizes[2] = {8, 64};
    const int repetitions[2] = {7, 3};
    const char* const codings[2] = {"Content-Length", "chunked"};
    Figures figures[2];
    for (int i = 0; i < 2; ++i) {
        if (!Measure(sizes[i], repetitions[i], port, argv[2], argv[3], WideString(argv[4 + i]).ToNarrow().Text(),
                     figures[i]))
            return 1;
    }
    double lowest = 1e9;
    for (int i = 0; i < 2; ++i) {
        printf("%d MiB module (medians of %d runs):\n", sizes[i], repetitions[i]);
        for (int coding = 0; coding < 2; ++coding) {
            printf("  %-14s bare select+recv(4096) loop %6.1f MiB/s, Fetch %6.1f MiB/s: %.2f x bare loop\n",
                   codings[coding], sizes[i] / figures[i].bare[coding], sizes[i] / figures[i].fetch[coding],
                   figures[i].ratio[coding]);
            lowest = std::min(lowest, figures[i].ratio[coding]);
        }
    }
    bool linear = true;
    printf("64 MiB time / 8 MiB time (goal: at most 9):");
    for (int coding = 0; coding < 2; ++coding) {
        const double growth = figures[1].fetch[coding] / figures[0].fetch[coding];
        linear = linear && growth <= 9;
        printf(" %s Fetch %.2f (bare loop %.2f)%s", codings[coding], growth,
               figures[1].bare[coding] / figures[0].bare[coding], coding == 0 ? "," : "\n");
    }
    printf("goal at least 0.8 x bare loop for both codings: %s (lowest %.2f)\n", lowest >= 0.8 ? "met" : "NOT met",
           lowest);
    printf("goal time linear in size: %s\n", linear ? "met" : "NOT met");
    return 0;
}
