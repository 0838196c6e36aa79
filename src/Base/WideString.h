#pragma once
// WideString: the one string type of the program. UTF-16 text with value
// semantics, one owned heap buffer per value, never null. Narrow text is
// always in the system's ANSI code page (CP_ACP), never UTF-8.

#include <cstdint>
#include <vector>

class NarrowString;
class WideString;

using WideStringList = std::vector<WideString>;

class WideString {
public:
    WideString();
    WideString(const WideString& other);
    WideString(const char* narrow);      // ANSI code page; null gives ""
    WideString(const wchar_t* wide);     // null gives ""
    ~WideString();

    WideString& operator=(const WideString& other) { return Assign(other); }
    WideString& operator=(const char* narrow) { return Assign(narrow); }
    WideString& operator=(const wchar_t* wide) { return Assign(wide); }

    WideString& Assign(const WideString& other);
    WideString& Assign(const char* narrow);
    WideString& Assign(const wchar_t* wide);

    // Never null; NUL-terminated.
    const wchar_t* Text() const { return text_; }
    int32_t Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }

    WideString Concat(const WideString& other) const;
    WideString Concat(const char* narrow) const;
    WideString Concat(const wchar_t* wide) const;
    WideString& Append(const WideString& other);
    WideString& Append(const char* narrow);

    // Exact code-unit comparison.
    bool Equals(const WideString& other) const;
    bool Equals(const wchar_t* wide) const;
    bool Equals(const char* narrow) const;
    bool NotEquals(const WideString& other) const { return !Equals(other); }
    bool NotEquals(const char* narrow) const { return !Equals(narrow); }
    // Code-unit comparison after simple (ordinal) upper-case folding.
    bool EqualsNoCase(const WideString& other) const;

    // Index of the first occurrence of needle, or -1; an empty needle is found at 0.
    int32_t Find(const WideString& needle) const;
    // Maximal runs of characters not in delimiters; never yields empty tokens.
    WideStringList Split(const WideString& delimiters) const;

    WideString ToLower() const;
    NarrowString ToNarrow() const;

    // wvsprintf-style formatting into at most 999 narrow characters; longer
    // output is cut. String arguments for %s are narrow text.
    static WideString Format(const wchar_t* format, ...);
    static WideString FromInt(int value);
    int ToInt() const;            // atoi rules: no leading digits gives 0
    int ParseHex() const;         // "%x" rules: no hex digits gives 0
    int ParseHexByte() const;     // low 8 bits of ParseHex

private:
    struct AdoptTag {};
    WideString(AdoptTag, wchar_t* buffer, int32_t length);
    void Replace(wchar_t* buffer, int32_t length);

    int32_t length_;
    wchar_t* text_;
};

bool EqualsNoCase(const WideString& a, const WideString& b);

// Read-only result of WideString::ToNarrow: ANSI code-page bytes, NUL-terminated.
class NarrowString {
public:
    NarrowString(NarrowString&& other) noexcept;
    NarrowString& operator=(NarrowString&& other) noexcept;
    NarrowString(const NarrowString&) = delete;
    NarrowString& operator=(const NarrowString&) = delete;
    ~NarrowString();

    const char* Text() const { return text_; }
    int32_t Length() const { return length_; }

private:
    friend class WideString;
    NarrowString(char* text, int32_t length) : length_(length), text_(text) {}

    int32_t length_;
    char* text_;
};
