/*
 * Implements WideString, which owns one NUL-terminated UTF-16 heap buffer and its length, and
 * NarrowString, the move-only owner of ANSI bytes made by ToNarrow. Constructors and assignments
 * go through CopyWide or ConvertNarrow, so text_ is never null and an empty value still holds one
 * NUL unit. New results are handed over through the adopting constructor or Replace, which take a
 * new[] buffer without copying it. Both narrow conversions use the ANSI code page, and the number
 * parsers work on the narrow form.
 */
#include "WideString.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

wchar_t* CopyWide(const wchar_t* source, int32_t* lengthOut)
{
    // A null source counts as empty, which gives a one-unit buffer holding NUL with length 0.
    const int32_t length = source ? static_cast<int32_t>(wcslen(source)) : 0;
    wchar_t* buffer = new wchar_t[length + 1];
    if (length > 0)
        memcpy(buffer, source, length * sizeof(wchar_t));
    buffer[length] = L'\0';
    *lengthOut = length;
    return buffer;
}

// MultiByteToWideChar twice: once to measure, once to convert.
wchar_t* ConvertNarrow(const char* source, int32_t* lengthOut)
{
    // With source length -1 the count includes the terminating NUL: "ab" gives 3 units, so the
    // buffer has 3 and the length is 2; a failed or null conversion falls back to an empty buffer.
    int units = source ? MultiByteToWideChar(CP_ACP, 0, source, -1, nullptr, 0) : 0;
    if (units <= 0) {
        wchar_t* empty = new wchar_t[1];
        empty[0] = L'\0';
        *lengthOut = 0;
        return empty;
    }
    wchar_t* buffer = new wchar_t[units];
    MultiByteToWideChar(CP_ACP, 0, source, -1, buffer, units);
    buffer[units - 1] = L'\0';
    *lengthOut = units - 1;
    return buffer;
}

int ScanHex(const char* text)
{
    unsigned int value = 0;
    // When the text does not start with hex digits, sscanf stores nothing and value stays 0.
    sscanf(text, "%x", &value);
    return static_cast<int>(value);
}

} // namespace

WideString::WideString() : length_(0), text_(new wchar_t[1])
{
    text_[0] = L'\0';
}

WideString::WideString(const WideString& other) : length_(0), text_(CopyWide(other.text_, &length_)) {}

WideString::WideString(const char* narrow) : length_(0), text_(ConvertNarrow(narrow, &length_)) {}

WideString::WideString(const wchar_t* wide) : length_(0), text_(CopyWide(wide, &length_)) {}

WideString::WideString(AdoptTag, wchar_t* buffer, int32_t length) : length_(length), text_(buffer) {}

WideString::~WideString()
{
    delete[] text_;
}

// Takes ownership of a new[] buffer; callers build that buffer before calling, so freeing the old
// one cannot destroy their source.
void WideString::Replace(wchar_t* buffer, int32_t length)
{
    delete[] text_;
    text_ = buffer;
    length_ = length;
}

WideString& WideString::Assign(const WideString& other)
{
    return Assign(other.text_);
}

WideString& WideString::Assign(const char* narrow)
{
    int32_t length = 0;
    wchar_t* buffer = ConvertNarrow(narrow, &length);
    Replace(buffer, length);
    return *this;
}

WideString& WideString::Assign(const wchar_t* wide)
{
    // Copy before freeing so that assigning a string to itself is harmless.
    int32_t length = 0;
    wchar_t* buffer = CopyWide(wide, &length);
    Replace(buffer, length);
    return *this;
}

WideString WideString::Concat(const WideString& other) const
{
    return Concat(other.text_);
}

WideString WideString::Concat(const char* narrow) const
{
    return Concat(WideString(narrow).text_);
}

WideString WideString::Concat(const wchar_t* wide) const
{
    const int32_t own = static_cast<int32_t>(wcslen(text_));
    const int32_t more = wide ? static_cast<int32_t>(wcslen(wide)) : 0;
    wchar_t* buffer = new wchar_t[own + more + 1];
    memcpy(buffer, text_, own * sizeof(wchar_t));
    if (more > 0)
        memcpy(buffer + own, wide, more * sizeof(wchar_t));
    buffer[own + more] = L'\0';
    // The adopting constructor keeps buffer as it is, so the joined text is allocated once and
    // never copied again.
    return WideString(AdoptTag{}, buffer, own + more);
}

WideString& WideString::Append(const WideString& other)
{
    // Copies by the stored lengths and builds the whole new buffer before Replace frees the old
    // one, so appending a string to itself works: "ab" gives "abab".
    const int32_t total = length_ + other.length_;
    wchar_t* buffer = new wchar_t[total + 1];
    memcpy(buffer, text_, length_ * sizeof(wchar_t));
    memcpy(buffer + length_, other.text_, other.length_ * sizeof(wchar_t));
    buffer[total] = L'\0';
    Replace(buffer, total);
    return *this;
}

WideString& WideString::Append(const char* narrow)
{
    return Append(WideString(narrow));
}

bool WideString::Equals(const WideString& other) const
{
    return Equals(other.text_);
}

bool WideString::Equals(const wchar_t* wide) const
{
    return wcscmp(text_, wide ? wide : L"") == 0;
}

bool WideString::Equals(const char* narrow) const
{
    return Equals(WideString(narrow));
}

bool WideString::EqualsNoCase(const WideString& other) const
{
    // Ordinal comparison with case ignored, so no locale rules apply and the result does not
    // depend on the user's language.
    return CompareStringOrdinal(text_, -1, other.text_, -1, TRUE) == CSTR_EQUAL;
}

bool EqualsNoCase(const WideString& a, const WideString& b)
{
    return a.EqualsNoCase(b);
}

int32_t WideString::Find(const WideString& needle) const
{
    const wchar_t* found = wcsstr(text_, needle.text_);
    return found ? static_cast<int32_t>(found - text_) : -1;
}

WideStringList WideString::Split(const WideString& delimiters) const
{
    WideStringList tokens;
    const wchar_t* cursor = text_;
    for (;;) {
        // Skips a run of delimiters first, so leading, trailing and repeated delimiters make no
        // token: "a,,b," split on "," gives "a" and "b".
        cursor += wcsspn(cursor, delimiters.text_);
        if (*cursor == L'\0')
            break;
        const size_t run = wcscspn(cursor, delimiters.text_);
        wchar_t* buffer = new wchar_t[run + 1];
        memcpy(buffer, cursor, run * sizeof(wchar_t));
        buffer[run] = L'\0';
        tokens.push_back(WideString(AdoptTag{}, buffer, static_cast<int32_t>(run)));
        cursor += run;
    }
    return tokens;
}

WideString WideString::ToLower() const
{
    WideString lower(*this);
    CharLowerW(lower.text_);
    return lower;
}

NarrowString WideString::ToNarrow() const
{
    // The measured byte count includes the terminating NUL; when measuring fails, one byte is used
    // and the result is an empty NUL-terminated string.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text_, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        bytes = 1;
    char* buffer = new char[bytes];
    buffer[0] = '\0';
    WideCharToMultiByte(CP_ACP, 0, text_, -1, buffer, bytes, nullptr, nullptr);
    buffer[bytes - 1] = '\0';
    return NarrowString(buffer, bytes - 1);
}

WideString WideString::Format(const wchar_t* format, ...)
{
    // wvsprintfA writes up to 1024 characters whatever the buffer; the
    // counted form keeps the output inside these 1000 bytes.
    char buffer[1000] = {};
    const NarrowString narrowFormat = WideString(format).ToNarrow();
    va_list args;
    va_start(args, format);
    wvnsprintfA(buffer, sizeof(buffer), narrowFormat.Text(), args);
    va_end(args);
    buffer[sizeof(buffer) - 1] = '\0';
    return WideString(buffer);
}

WideString WideString::FromInt(int value)
{
    return Format(L"%d", value);
}

int WideString::ToInt() const
{
    return atoi(ToNarrow().Text());
}

int WideString::ParseHex() const
{
    return ScanHex(ToNarrow().Text());
}

int WideString::ParseHexByte() const
{
    // Keeps only the low byte: "1FF" parses to 0x1FF and gives 0xFF.
    return ParseHex() & 0xFF;
}

NarrowString::NarrowString(NarrowString&& other) noexcept : length_(other.length_), text_(other.text_)
{
    // The moved-from object keeps a null text_ and length 0, and delete[] on null in its
    // destructor does nothing.
    other.text_ = nullptr;
    other.length_ = 0;
}

NarrowString& NarrowString::operator=(NarrowString&& other) noexcept
{
    if (this != &other) {
        delete[] text_;
        text_ = other.text_;
        length_ = other.length_;
        other.text_ = nullptr;
        other.length_ = 0;
    }
    return *this;
}

NarrowString::~NarrowString()
{
    delete[] text_;
}
