/*
 * Checks manifest fields before they become file names, builds a module's cache file name, and
 * verifies module bytes against the manifest. ModuleCacheName needs a plain Name and a 32-digit
 * MD5, then checks the joined name again; PassesModuleCheck hashes a memory block or a file read
 * in 1 MiB pieces and compares the hex digest.
 */
#include "ModuleCache.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <vector>

#include "Handle.h"
#include "Md5Digest.h"

namespace Tesmar::Kavrilone {

namespace {

bool IsReservedDeviceName(const wchar_t* name)
{
    // Windows maps these to devices whatever the extension: "NUL.dll" is NUL.
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    // The stem is the text before the first dot with trailing blanks dropped, so "nul .txt" has
    // stem "nul" and is reserved.
    size_t stem = wcscspn(name, L".");
    while (stem > 0 && name[stem - 1] == L' ')
        --stem;
    for (const wchar_t* device : kDevices) {
        if (wcslen(device) == stem && _wcsnicmp(name, device, stem) == 0)
            return true;
    }
    // A four-character stem such as "COM1" or "lpt9" is reserved when its last character is one of
    // the listed digits.
    if (stem == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0)) {
        const wchar_t digit = name[3];
        // COM0 to COM9 and the superscript digits Windows also reserves.
        return (digit >= L'0' && digit <= L'9') || digit == 0x00B9 || digit == 0x00B2 || digit == 0x00B3;
    }
    return false;
}

} // namespace

bool IsPlainFileName(const WideString& name)
{
    const wchar_t* text = name.Text();
    const int32_t length = name.Length();
    if (length == 0 || length >= MAX_PATH)
        return false;
    bool onlyDots = true;
    for (int32_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c < 0x20 || c == 0x7F || wcschr(L"\\/:*?\"<>|", c))
            return false;
        if (c != L'.')
            onlyDots = false;
    }
    // Names made only of dots, or ending in a dot or blank, such as "..", "a." or "a ", are
    // refused.
    if (onlyDots || text[length - 1] == L'.' || text[length - 1] == L' ')
        return false;
    return !IsReservedDeviceName(text);
}

bool IsHexDigest(const WideString& text)
{
    if (text.Length() != 32)
        return false;
    for (int32_t i = 0; i < 32; ++i) {
        if (!iswxdigit(text.Text()[i]) || text.Text()[i] > 0x7F)
            return false;
    }
    return true;
}

WideString ModuleCacheName(const ManifestFile& file)
{
    if (!file.version || !file.md5 || !IsPlainFileName(file.name) || !IsHexDigest(*file.md5))
        return WideString();
    wchar_t name[MAX_PATH];
    const int written = _snwprintf(name, MAX_PATH, L"%ls.%ls-%ls", file.name.Text(), file.version->Text(),
                                   file.md5->Text());
    // A negative or full count means the name did not fit, so it is refused rather than cut.
    if (written < 0 || written >= MAX_PATH)
        return WideString();
    const WideString cacheName(name);
    // Version is not checked on its own, so the joined name is checked again: a version holding
    // "\" makes it fail.
    return IsPlainFileName(cacheName) ? cacheName : WideString();
}

namespace {

bool DigestMatches(Md5Digest& digest, const WideString& expected)
{
    const WideString hex = digest.FinishHex();
    // An empty hex digest means hashing failed, and it never matches.
    return !hex.IsEmpty() && hex.EqualsNoCase(expected);
}

} // namespace

bool PassesModuleCheck(const uint8_t* bytes, int32_t count, const ManifestFile& file)
{
    if (!file.md5 || (file.size > 0 && count != file.size))
        return false;
    Md5Digest digest;
    return digest.Update(bytes, count) && DigestMatches(digest, *file.md5);
}

bool PassesModuleCheck(const WideString& path, const ManifestFile& file)
{
    if (!file.md5)
        return false;
    UniqueHandle handle(CreateFileW(path.Text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size;
    // Sizes beyond the int32_t range are refused, and a positive manifest Size must equal the file
    // size exactly.
    if (!handle || !GetFileSizeEx(handle.Get(), &size) || size.QuadPart > 0x7FFFFFFF
        || (file.size > 0 && size.QuadPart != file.size))
        return false;
    constexpr DWORD kPiece = 1 << 20;
    std::vector<uint8_t> piece(kPiece);
    Md5Digest digest;
    LONGLONG left = size.QuadPart;
    while (left > 0) {
        DWORD read = 0;
        // A read of 0 bytes while left is still above 0 means the file got shorter, which counts
        // as a failure.
        if (!ReadFile(handle.Get(), piece.data(), kPiece, &read, nullptr) || read == 0)
            return false;
        if (!digest.Update(piece.data(), static_cast<int32_t>(read)))
            return false;
        left -= read;
    }
    return DigestMatches(digest, *file.md5);
}

} // namespace Tesmar::Kavrilone
