/*
 * Loads a file's version resource through the Windows version API, then reads either the four
 * fixed version numbers or the OriginalFilename string from it; a third function gives a loaded
 * module's path. Each failure gives an all-zero or empty result, never an error.
 */
#include "VersionResource.h"

#include <windows.h>

#include <vector>

namespace {

bool LoadVersionInfo(const WideString& path, std::vector<BYTE>& data)
{
    DWORD ignored = 0;
    // A size of 0 means the file has no version resource or cannot be read.
    const DWORD size = GetFileVersionInfoSizeW(path.Text(), &ignored);
    if (size == 0)
        return false;
    data.resize(size);
    return GetFileVersionInfoW(path.Text(), 0, size, data.data()) != FALSE;
}

} // namespace

FileVersion ReadFileVersion(const WideString& path)
{
    FileVersion version;
    std::vector<BYTE> data;
    if (!LoadVersionInfo(path, data))
        return version;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed
        || length < sizeof(VS_FIXEDFILEINFO))
        return version;
    // Each 32-bit field packs two 16-bit numbers, high word first: dwFileVersionMS 0x00010004
    // gives major 1, minor 4.
    version.major = HIWORD(fixed->dwFileVersionMS);
    version.minor = LOWORD(fixed->dwFileVersionMS);
    version.build = HIWORD(fixed->dwFileVersionLS);
    version.revision = LOWORD(fixed->dwFileVersionLS);
    return version;
}

WideString ReadOriginalFileName(const WideString& path)
{
    std::vector<BYTE> data;
    if (!LoadVersionInfo(path, data))
        return WideString();
    wchar_t* name = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\StringFileInfo\\000904b0\\OriginalFilename",
                        reinterpret_cast<void**>(&name), &length)
        || !name || length == 0)
        return WideString();
    return WideString(name);
}

WideString GetModulePath(void* module)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
    // GetModuleFileNameW returns MAX_PATH when it had to cut the path, so a cut path counts as a
    // failure too.
    if (length == 0 || length >= MAX_PATH)
        return WideString();
    return WideString(path);
}
