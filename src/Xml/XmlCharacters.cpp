/*
 * Checks and filters UTF-16 text against the XML 1.0 character set. Both functions walk the text
 * through ValidUnitsAt, which reports whether a valid character of one or two units starts at each
 * position. IsXmlText stops at the first invalid unit. WithoutNonXmlCharacters copies the valid
 * units and steps over each invalid one.
 */
#include "XmlCharacters.h"

#include <string>

namespace Tesmar {

namespace {

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsSingleUnitCharacter(wchar_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

// Walks text: how many units of valid characters start at i (1 or 2), or 0.
int ValidUnitsAt(const wchar_t* text, int32_t i, int32_t length)
{
    if (IsSingleUnitCharacter(text[i]))
        return 1;
    // The i + 1 < length check keeps a high surrogate in the last position from reading past the
    // text; such a surrogate counts as unpaired.
    if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1]))
        return 2;
    return 0;
}

} // namespace

bool IsXmlText(const WideString& text)
{
    const wchar_t* units = text.Text();
    const int32_t length = text.Length();
    for (int32_t i = 0; i < length;) {
        const int valid = ValidUnitsAt(units, i, length);
        if (valid == 0)
            return false;
        i += valid;
    }
    return true;
}

WideString WithoutNonXmlCharacters(const WideString& text)
{
    const wchar_t* units = text.Text();
    const int32_t length = text.Length();
    std::wstring kept;
    kept.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length;) {
        const int valid = ValidUnitsAt(units, i, length);
        kept.append(units + i, static_cast<size_t>(valid));
        // Stepping one unit past an invalid unit drops only that unit. In "\xD800A", the lone high
        // surrogate goes and "A" stays.
        i += valid > 0 ? valid : 1;
    }
    return WideString(kept.c_str());
}

} // namespace Tesmar
