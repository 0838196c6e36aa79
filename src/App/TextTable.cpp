/*
 * Resolves the requested language, reloads the single table under the lock when the language
 * changes, and then scans the pairs for the ID.
 */
#include "TextTable.h"

#include "BuiltInFile.h"
#include "ByteBuffer.h"
#include "XDocument.h"

namespace Tesmar::Kavrilone {

TextTable::TextTable(HMODULE module, LocaleSource localeName) : module_(module), localeName_(std::move(localeName)) {}

WideString TextTable::UserLocaleName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) < 1)
        return WideString();
    return WideString(name);
}

WideString TextTable::LanguageForLocale(const WideString& localeName)
{
    if (localeName.Equals(L"zh-TW"))
        return WideString(L"Trad_Chinese");
    if (localeName.Equals(L"ja-JP"))
        return WideString(L"Japanese");
    return WideString(L"English");
}

WideString& TextTable::GetText(WideString& out, const WideString& language, const WideString& id)
{
    // The locale is asked for again on every call with an empty language, so a locale change takes
    // effect at the next lookup.
    const WideString name = language.IsEmpty() ? LanguageForLocale(localeName_()) : language;
    std::lock_guard<std::mutex> guard(lock_);
    // The table reloads only when the resolved name differs from the last one; "Japanese" followed
    // by an empty language under ja-JP loads once.
    if (name.NotEquals(language_)) {
        // The name is kept even when English stands in for it, so that the
        // next lookup in the same language does not try again.
        language_ = name;
        if (!LoadTextTable(name))
            LoadTextTable(L"English");
    }
    // A linear scan in which the first matching pair wins when an ID appears twice.
    for (const auto& entry : entries_) {
        if (entry.first.Equals(id)) {
            out = entry.second;
            return out;
        }
    }
    out = WideString();
    return out;
}

WideString TextTable::Language() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return language_;
}

int32_t TextTable::LoadCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return loadCount_;
}

bool TextTable::LoadTextTable(const WideString& language)
{
    // Counts every attempt, failed ones included; always runs under lock_, which GetText holds.
    ++loadCount_;
    // The table is cleared first, so a failed load leaves it empty rather than holding the
    // previous language.
    entries_.clear();
    ByteBlock file;
    if (ReadBuiltInFile(module_, WideString(L"Text_").Concat(language).Concat(L".xml"), file).Length() == 0)
        return false;
    ByteBuffer buffer;
    buffer.Reserve(file.Length());
    buffer.Write(file.Bytes(), file.Length());
    // Rewinds to the start, because the write left the position at the end of the data.
    buffer.Seek(0, 0);
    XDocument document;
    if (!document.LoadBuffer(buffer))
        return false;
    const XElement* root = document.Root();
    // A document with no root element counts as loaded, with no entries.
    if (!root)
        return true;
    for (const XElement* entry : root->Elements(L"Text")) {
        // Text elements that have no ID attribute are skipped.
        if (const XAttribute* id = entry->Attribute(L"ID"))
            entries_.emplace_back(id->Value(), entry->Value());
    }
    return true;
}

} // namespace Tesmar::Kavrilone
