#pragma once
// TextTable: the language text table behind IEnv::GetText. Every text the
// user sees, and the status screen's fonts, sizes and colours, are (ID,
// text) pairs read from one of the built-in XML tables "Text_<language>.xml"
// (English, Trad_Chinese, Japanese). An empty language stands for the
// user's locale: zh-TW gives Trad_Chinese, ja-JP gives Japanese, anything
// else English. One table is loaded at a time; asking for another language
// replaces it.
//
// Concurrency: the main thread, the launcher's worker thread and the status
// screen call GetText at once, possibly for different languages. One lock
// covers both the replacement and the lookup, so no call ever reads a table
// that another call is replacing. This keeps the single table and its
// reload-on-change behaviour exactly; the lock is held for a scan of about
// forty pairs, or for a reload (a 2 KB document, about half a millisecond),
// which happens only when the language changes.
//
// Loading parses XML with MSXML: callers' threads have initialised COM.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "WideString.h"

namespace Tesmar::Kavrilone {

class TextTable {
public:
    // Gives the user's locale name, such as "ja-JP"; empty when there is none.
    using LocaleSource = std::function<WideString()>;

    // The tables are read from module's built-in files; the locale from
    // localeName (by default the user's, from Windows).
    explicit TextTable(HMODULE module, LocaleSource localeName = UserLocaleName);
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // The text of id (case-sensitive) in language, or the empty string when
    // the table has no such ID. A language without a built-in table loads
    // the English one in its place. Safe from several threads at once.
    // Returns out.
    WideString& GetText(WideString& out, const WideString& language, const WideString& id);

    // The language last asked for (after resolving an empty name), which
    // may differ from the table loaded in its place; empty before the first
    // lookup.
    WideString Language() const;
    // How many table loads have been tried, fallbacks included.
    int32_t LoadCount() const;

    // GetUserDefaultLocaleName, or empty when it fails.
    static WideString UserLocaleName();
    // The language an empty name stands for under a locale: exact,
    // case-sensitive matches of "zh-TW" and "ja-JP", else "English".
    static WideString LanguageForLocale(const WideString& localeName);

private:
    // Replaces the table with the built-in one of language; false when
    // there is none or it does not parse (the table is then empty).
    bool LoadTextTable(const WideString& language);

    mutable std::mutex lock_;
    HMODULE module_;
    LocaleSource localeName_;
    WideString language_;
    std::vector<std::pair<WideString, WideString>> entries_;
    int32_t loadCount_ = 0;
};

} // namespace Tesmar::Kavrilone
