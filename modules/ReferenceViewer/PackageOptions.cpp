#include "PackageOptions.h"

#include <windows.h>

#include <cwchar>

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
    return utf8;
}

PackageOptions PackageOptions::Parse(const std::wstring& text)
{
    PackageOptions options;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring pair = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = pair.find(L'=');
        if (equals == std::wstring::npos)
            continue;
        const std::wstring key = pair.substr(0, equals);
        const std::wstring value = pair.substr(equals + 1);
        if (key == L"result")
            options.result = _wtoi(value.c_str());
        else if (key == L"delay")
            options.delayMs = _wtoi(value.c_str());
        else if (key == L"language")
            options.language = value;
        else if (key == L"ready") {
            options.announceReady = value != L"0";
            options.announceFromOwnThread = value == L"thread";
        } else if (key == L"windowCalls")
            options.synchronousWindowCalls = value == L"sync";
        else if (key == L"quitDelay")
            options.quitDelayMs = _wtoi(value.c_str());
        else if (key == L"quit")
            options.quitStatus = ToUtf8(value);
        else if (key == L"name")
            options.name = value;
        else if (key == L"hostAnswer")
            options.hostAnswer = value;
    }
    return options;
}
