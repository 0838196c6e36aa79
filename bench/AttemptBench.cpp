// One connection attempt against the stand-in recorder on loopback, with the
// module cached and with a cold cache (an 8 MiB module downloaded and
// checked): the median attempt split into its HTTP exchanges and the rest,
// which is what the launcher itself adds. Also the MD5 check's throughput
// on the 8 MiB module, for comparison with md5sum on the same file (see
// attempt-bench.sh, which runs both).
//
//   AttemptBench.exe <served-folder>   (a Windows path; the 8 MiB module is written there)

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ComApartment.h"
#include "FileIo.h"
#include "Md5Digest.h"
#include "ModuleCache.h"
#include "RecorderSim.h"
#include "Robot.h"
#include "TestEnv.h"
#include "WinsockSession.h"

using namespace Tesmar::Kavrilone;

namespace {

constexpr int32_t kModuleSize = 8 * 1024 * 1024;

class BenchRobot : public Robot {
public:
    explicit BenchRobot(IEnv* env) : Robot(env) { AddErrorHandler(&BenchRobot::OnError, this); }
    void Create(int, int, int, int, TesmarRobotRequest*) override {}
    void Reconnect() override {}
    void Move(int, int, int, int) override {}
    void Show(bool) override {}
    void Close() override {}
    int errors = 0;

private:
    static void OnError(void* context, Robot*, LaunchError* error)
    {
        error->handled = true;
        ++static_cast<BenchRobot*>(context)->errors;
    }
};

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Sample {
    double total;
    double exchanges;
};

bool TimedAttempt(IEnv& env, int port, Sample& sample)
{
    BenchRobot robot(&env);
    // The module returns from Run at once and makes no requests of its own.
    robot.Setup(WideString(L"127.0.0.1"), port, WideString(L"admin"), WideString(L"1234"), std::nullopt,
                WideString(L"delay=0;ready=0;name=bench"));
    DynamicLibrary library;
    const double start = Now();
    const bool ok = robot.Attempt(library);
    sample.total = Now() - start;
    sample.exchanges = robot.ExchangeMilliseconds();
    return ok && robot.errors == 0;
}

std::wstring BinaryFile(const wchar_t* name)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// Prints one row; returns the median time outside the exchanges.
double Report(const char* what, const std::vector<Sample>& samples)
{
    std::vector<double> totals, exchanges, rest;
    for (const Sample& sample : samples) {
        totals.push_back(sample.total);
        exchanges.push_back(sample.exchanges);
        rest.push_back(sample.total - sample.exchanges);
    }
    printf("%-44s %9.1f ms %12.1f ms %12.1f ms   (median of %zu)\n", what, Median(totals), Median(exchanges),
           Median(rest), samples.size());
    return Median(rest);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: AttemptBench <served-folder>\n");
        return 2;
    }
    ComApartment com;
    WinsockSession winsock;
    const std::wstring served = argv[1];
    CreateDirectoryW(served.c_str(), nullptr);

    // The reference module padded to 8 MiB: a DLL loads with data behind it.
    ByteBlock viewer;
    if (!ReadWholeFile(WideString(BinaryFile(L"ReferenceViewer.dll").c_str()), viewer) || viewer.Length() > kModuleSize) {
        fprintf(stderr, "AttemptBench: cannot read ReferenceViewer.dll\n");
        return 1;
    }
    std::vector<uint8_t> module(kModuleSize, 0);
    memcpy(module.data(), viewer.Bytes(), viewer.Length());
    for (size_t i = viewer.Length(); i < module.size(); ++i)
        module[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    const std::wstring modulePath = served + L"\\BenchViewer.dll";
    if (!WriteWholeFile(WideString(modulePath.c_str()), kModuleSize, module.data())) {
        fprintf(stderr, "AttemptBench: cannot write the module\n");
        return 1;
    }

    RecorderSim recorder({L"--user", L"admin:1234", L"--modules",
                          RecorderSim::Widen(RecorderSim::UnixPath(served))});
    if (!recorder.IsRunning()) {
        fprintf(stderr, "AttemptBench: %s\n", recorder.StartError().c_str());
        return 1;
    }
    TestEnv env;
    WideString cacheFolder;
    env.GetFolder(cacheFolder, FolderModule);

    std::vector<Sample> cold, cached;
    for (int i = 0; i < 5; ++i) {
        // Cold: the cache folder emptied before each attempt.
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((std::wstring(cacheFolder.Text()) + L"\\*.dll*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((std::wstring(cacheFolder.Text()) + L"\\" + data.cFileName).c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        Sample sample;
        if (!TimedAttempt(env, recorder.Port(), sample)) {
            fprintf(stderr, "AttemptBench: a cold attempt failed\n");
            return 1;
        }
        cold.push_back(sample);
    }
    for (int i = 0; i < 9; ++i) {
        Sample sample;
        if (!TimedAttempt(env, recorder.Port(), sample)) {
            fprintf(stderr, "AttemptBench: a cached attempt failed\n");
            return 1;
        }
        cached.push_back(sample);
    }

    // The anchor: what the platform itself needs for the cached attempt's
    // unavoidable local work, the check of the cached file and loading and
    // freeing it, measured on the same file in the same run.
    ManifestFile cachedEntry;
    cachedEntry.md5 = Md5Digest::Hex(module.data(), kModuleSize);
    WIN32_FIND_DATAW cachedData;
    HANDLE cachedFind = FindFirstFileW((std::wstring(cacheFolder.Text()) + L"\\BenchViewer.dll*").c_str(), &cachedData);
    if (cachedFind == INVALID_HANDLE_VALUE)
        return 1;
    FindClose(cachedFind);
    const WideString cachedPath = JoinPath(cacheFolder, WideString(cachedData.cFileName));
    std::vector<double> floors;
    for (int i = 0; i < 9; ++i) {
        const double start = Now();
        if (!PassesModuleCheck(cachedPath, cachedEntry))
            return 1;
        DynamicLibrary library;
        if (!library.Load(cachedPath.Text()))
            return 1;
        library.Free();
        floors.push_back(Now() - start);
    }

    std::vector<double> md5Rates;
    for (int i = 0; i < 5; ++i) {
        const double start = Now();
        const WideString digest = Md5Digest::Hex(module.data(), kModuleSize);
        const double elapsed = Now() - start;
        if (digest.Length() != 32)
            return 1;
        md5Rates.push_back(kModuleSize / 1048576.0 / (elapsed / 1000.0));
    }

    printf("%-44s %12s %15s %15s\n", "attempt", "total", "HTTP exchanges", "the rest");
    const double cachedRest = Report("cached module (manifest, check, load, run)", cached);
    Report("cold cache (8 MiB download and check)", cold);
    const double floor = Median(floors);
    printf("anchor: check and load of the cached file alone: %.1f ms; the cached attempt outside its exchanges is "
           "%.2f times that\n", floor, cachedRest / floor);
    printf("cached attempt outside its exchanges: %.1f ms (goal: within 50 ms): %s\n", cachedRest,
           cachedRest <= 50.0 ? "met" : "NOT met");
    printf("md5.module: %s\n", RecorderSim::UnixPath(modulePath).c_str());
    printf("md5.rate: %.1f MiB/s (platform MD5 over the 8 MiB module, median of 5)\n", Median(md5Rates));
    return 0;
}
