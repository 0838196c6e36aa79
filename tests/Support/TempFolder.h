#pragma once
// A fresh folder under the temporary folder for one test, removed with its
// files when the test ends.

#include <windows.h>

#include <string>

#include "WideString.h"

class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        static LONG counter = 0;
        const std::wstring name = std::wstring(base) + L"kvtest-" + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(InterlockedIncrement(&counter));
        CreateDirectoryW(name.c_str(), nullptr);
        path_ = name.c_str();
    }
    ~TempFolder() { RemoveTree(path_.Text()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const WideString& Path() const { return path_; }
    WideString File(const wchar_t* name) const
    {
        return WideString((std::wstring(path_.Text()) + L"\\" + name).c_str());
    }

    // Entries directly inside the folder, files and folders alike.
    size_t CountFiles() const { return CountEntries(path_); }

    // Entries directly inside any folder.
    static size_t CountEntries(const WideString& folder)
    {
        size_t count = 0;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((std::wstring(folder.Text()) + L"\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return 0;
        do {
            if (wcscmp(data.cFileName, L".") != 0 && wcscmp(data.cFileName, L"..") != 0)
                ++count;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return count;
    }

private:
    static void RemoveTree(const std::wstring& folder)
    {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path);
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    WideString path_;
};
