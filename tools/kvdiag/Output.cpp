/*
 * Writes kvdiag's output as UTF-8 bytes through WriteFile, so it does not depend on the console
 * code page. Facts go to standard output as "name: value" lines and failures go to standard error
 * with a "kvdiag: " prefix.
 */
#include "Output.h"

#include <windows.h>

#include <string>

namespace {

std::string ToUtf8(const wchar_t* text)
{
    // This first call asks for the size including the terminator. A result of 1 or less means
    // empty text or a failed conversion, and both give an empty string.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
    // Drops the terminator that WideCharToMultiByte wrote.
    utf8.resize(static_cast<size_t>(bytes - 1));
    return utf8;
}

void WriteAll(DWORD stream, const std::string& bytes)
{
    HANDLE handle = GetStdHandle(stream);
    size_t done = 0;
    // Loops until every byte is written, because WriteFile may write only part of the data. It
    // stops silently on an error or a zero-byte write.
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr)
            || written == 0)
            return;
        done += written;
    }
}

} // namespace

void PrintLine(const WideString& text)
{
    WriteAll(STD_OUTPUT_HANDLE, ToUtf8(text.Text()) + "\n");
}

void PrintFact(const char* name, const WideString& value)
{
    WriteAll(STD_OUTPUT_HANDLE, std::string(name) + ": " + ToUtf8(value.Text()) + "\n");
}

void PrintFact(const char* name, int64_t value)
{
    WriteAll(STD_OUTPUT_HANDLE, std::string(name) + ": " + std::to_string(value) + "\n");
}

// Always returns 1, so commands can return Fail(...) directly as their exit code.
int Fail(const WideString& reason)
{
    WriteAll(STD_ERROR_HANDLE, "kvdiag: " + ToUtf8(reason.Text()) + "\n");
    return 1;
}
