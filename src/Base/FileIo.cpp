/*
 * Reads and writes whole files through the C runtime's wide-path stdio, with UniqueFile closing
 * each stream on every return path. ReplaceWholeFile writes a fresh temporary file in the target's
 * folder through WriteWholeFile and then moves it over the target, so only the move touches the
 * target name. ReplaceWholeFile and JoinPath both work in MAX_PATH buffers and fail rather than
 * cut a longer path.
 */
#include "FileIo.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <limits>

#include "Handle.h"

bool ReadWholeFile(const WideString& path, ByteBlock& block)
{
    UniqueFile file(_wfopen(path.Text(), L"rb"));
    if (!file)
        return false;
    // The size is measured by seeking to the end, and the position is then restored for the read.
    const int64_t start = _ftelli64(file.Get());
    if (_fseeki64(file.Get(), 0, SEEK_END) != 0)
        return false;
    const int64_t size = _ftelli64(file.Get());
    _fseeki64(file.Get(), start, SEEK_SET);
    // The block's length is a signed 32-bit count with two terminators behind it.
    if (size < 0 || size > std::numeric_limits<int32_t>::max() - 2) {
        block.Clear();
        return false;
    }
    uint8_t* bytes = block.Allocate(static_cast<int32_t>(size));
    const size_t read = size > 0 ? fread(bytes, 1, static_cast<size_t>(size), file.Get()) : 0;
    if (static_cast<int64_t>(read) != size) {
        // After a short read the block keeps only the bytes actually read.
        block.Truncate(static_cast<int32_t>(read));
        return false;
    }
    return true;
}

bool WriteWholeFile(const WideString& path, int32_t length, const void* bytes)
{
    if (length < 0)
        return false;
    UniqueFile file(_wfopen(path.Text(), L"wb"));
    if (!file)
        return false;
    const size_t written = length > 0 ? fwrite(bytes, 1, length, file.Get()) : 0;
    // fclose flushes buffered data, so a failed close also counts as a failed write.
    return written == static_cast<size_t>(length) && file.Close();
}

bool ReplaceWholeFile(const WideString& path, int32_t length, const void* bytes)
{
    wchar_t folder[MAX_PATH];
    // Copying a longer path into folder would cut it.
    if (lstrlenW(path.Text()) >= MAX_PATH)
        return false;
    lstrcpynW(folder, path.Text(), MAX_PATH);
    // A bare file name has no folder part, so the current folder is used, which is where that name
    // resolves.
    if (!PathRemoveFileSpecW(folder) || folder[0] == L'\0')
        lstrcpyW(folder, L".");
    wchar_t temporary[MAX_PATH];
    // A unique value of 0 makes the call create an empty file with a fresh name starting with kv.
    if (GetTempFileNameW(folder, L"kv", 0, temporary) == 0)
        return false;
    // The temporary file lies in the target's folder, so the move stays on one volume. On any
    // failure the temporary file is removed.
    if (!WriteWholeFile(temporary, length, bytes)
        || !MoveFileExW(temporary, path.Text(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary);
        return false;
    }
    return true;
}

WideString JoinPath(const WideString& folder, const WideString& name)
{
    wchar_t buffer[MAX_PATH];
    if (folder.Length() >= MAX_PATH)
        return WideString();
    lstrcpynW(buffer, folder.Text(), MAX_PATH);
    if (!PathAppendW(buffer, name.Text()))
        return WideString();
    return WideString(buffer);
}
