// Export and import of a 1,000-record connection history through the
// compressed container: time and the process's peak working set, with the
// encoder window sized to the input (what the program does) beside the full
// 128 MiB dictionary window. Each variant runs in a child process of its
// own, so that one variant's peak does not hide the other's.
//
//   CompressBench.exe            runs both children and prints the table
//   CompressBench.exe --child sized|full <folder>

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CompressedContainer.h"
#include "FileIo.h"
#include "SampleHistory.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kRepetitions = 5;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

int RunChild(bool sized, const std::wstring& folder)
{
    const std::string history = MakeSampleHistory(kRecords);
    ByteBuffer source;
    source.Write(history.data(), static_cast<int32_t>(history.size()));
    const WideString path = (folder + (sized ? L"\\sized.config" : L"\\full.config")).c_str();
    const SIZE_T before = PeakWorkingSet();

    std::vector<double> exports, imports;
    int32_t containerSize = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        LARGE_INTEGER t0, t1, t2;
        QueryPerformanceCounter(&t0);
        if (!WriteCompressedFile(source, path, sized ? EncoderWindow::SizedToInput : EncoderWindow::FullDictionary))
            return 1;
        QueryPerformanceCounter(&t1);
        ByteBlock file;
        ByteBuffer decoded;
        if (!ReadWholeFile(path, file))
            return 1;
        decoded.Reserve(static_cast<int32_t>(history.size()));
        if (!DecodeCompressed(file.Bytes(), file.Length(), decoded) || decoded.Length() != source.Length())
            return 1;
        QueryPerformanceCounter(&t2);
        exports.push_back(Milliseconds(t0, t1));
        imports.push_back(Milliseconds(t1, t2));
        containerSize = file.Length();
    }
    DeleteFileW(path.Text());
    printf("%zu %.3f %.3f %llu %llu %d\n", history.size(), Median(exports), Median(imports),
           static_cast<unsigned long long>(before), static_cast<unsigned long long>(PeakWorkingSet()),
           containerSize);
    return 0;
}

struct ChildResult {
    size_t input = 0;
    double exportMs = 0, importMs = 0;
    unsigned long long baseline = 0, peak = 0;
    int container = 0;
};

bool RunVariant(const wchar_t* variant, const std::wstring& folder, ChildResult& result)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring outputPath = folder + L"\\" + variant + L".txt";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return false;
    std::wstring command = L"\"" + std::wstring(self) + L"\" --child " + variant + L" \"" + folder + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(output);
    if (!started)
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    FILE* file = _wfopen(outputPath.c_str(), L"r");
    if (!file)
        return false;
    const int fields = fscanf(file, "%zu %lf %lf %llu %llu %d", &result.input, &result.exportMs, &result.importMs,
                              &result.baseline, &result.peak, &result.container);
    fclose(file);
    DeleteFileW(outputPath.c_str());
    return code == 0 && fields == 6;
}

double Mib(unsigned long long bytes)
{
    return bytes / (1024.0 * 1024.0);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc == 4 && wcscmp(argv[1], L"--child") == 0)
        return RunChild(wcscmp(argv[2], L"sized") == 0, argv[3]);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"kv-compress-bench";
    CreateDirectoryW(folder.c_str(), nullptr);
    ChildResult sized, full;
    if (!RunVariant(L"sized", folder, sized) || !RunVariant(L"full", folder, full)) {
        fprintf(stderr, "CompressBench: a child run failed\n");
        return 1;
    }
    RemoveDirectoryW(folder.c_str());

    printf("history: %d records, %zu bytes (median of %d runs each)\n", kRecords, sized.input, kRepetitions);
    printf("%-22s %10s %10s %10s %18s %16s\n", "encoder window", "export ms", "import ms", "container",
           "peak working set", "before the work");
    printf("%-22s %10.1f %10.1f %10d %14.1f MiB %12.1f MiB\n", "sized to the input", sized.exportMs,
           sized.importMs, sized.container, Mib(sized.peak), Mib(sized.baseline));
    printf("%-22s %10.1f %10.1f %10d %14.1f MiB %12.1f MiB\n", "full 128 MiB", full.exportMs, full.importMs,
           full.container, Mib(full.peak), Mib(full.baseline));
    printf("sized / full: export time %.3f, peak working set %.3f, container size %.4f\n",
           sized.exportMs / full.exportMs, static_cast<double>(sized.peak) / full.peak,
           static_cast<double>(sized.container) / full.container);
    const bool met = Mib(sized.peak) < 32.0;
    printf("goal: peak working set of the export under 32 MiB: %s (%.1f MiB)\n", met ? "met" : "NOT met",
           Mib(sized.peak));
    return 0;
}
