// The text table over the real built-in tables of this executable (the
// same resource script as the program's), parsed by the real MSXML.

#include "TextTable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BuiltInFile.h"
#include "ComApartment.h"

using Tesmar::Kavrilone::ReadBuiltInFile;
using Tesmar::Kavrilone::TextTable;

namespace {

// One expected text of a built-in table: an ID and the exact text a lookup should give for it.
struct Entry {
    const wchar_t* id;
    const wchar_t* text;
};

// Every entry of the English table, in file order.
const Entry kEnglish[] = {
    {L"ID_LANG_ENGLISH", L"English"},
    {L"ID_LANG_TRAD_CHINESE", L"正體中文"},
    {L"ID_MESSAGE_FONT", L"Tahoma"},
    {L"ID_MESSAGE_FONTSIZE", L"72"},
    {L"ID_COUNTDOWN_FONT", L"Tahoma"},
    {L"ID_COUNTDOWN_FONTSIZE", L"20"},
    {L"ID_MSG_LOADING", L"Loading..."},
    {L"ID_MSG_RECONNECTING", L"Reconnecting..."},
    {L"ID_MSG_NEW_VERSION", L"New version is available."},
    {L"ID_HOST", L"Host:"},
    {L"ID_PORT", L"Port:"},
    {L"ID_USER", L"User:"},
    {L"ID_PASSWORD", L"Password:"},
    {L"ID_CONNECT", L"Connect"},
    {L"ID_CLEAR", L"Clear"},
    {L"ID_DISCOVERY", L"Discover"},
    {L"ID_OFFLINE", L"Offline"},
    {L"ID_ALIAS", L"Alias:"},
    {L"ID_MSG_ALIAS", L"*Alias displayed only on Windows, no impact on DVR."},
    {L"ID_ERR_NOT_CONNECT", L"Can't connect"},
    {L"ID_ERR_NOT_DVR", L"This isn't a DVR"},
    {L"ID_ERR_NOT_SUPPORTED", L"Unsupported DVR"},
    {L"ID_ERR_WRONG_AUTHORIZED", L"Wrong user name or password"},
    {L"ID_ERR_NO_PERMISSION", L"Unauthorized access"},
    {L"ID_MSG_CLEAR", L"Clear all connection records?"},
    {L"ID_COLOR_R1", L"0"},
    {L"ID_COLOR_G1", L"0"},
    {L"ID_COLOR_B1", L"0"},
    {L"ID_COLOR_R2", L"255"},
    {L"ID_COLOR_G2", L"255"},
    {L"ID_COLOR_B2", L"255"},
    {L"ID_ERR_RETRY_1", L"( "},
    {L"ID_ERR_RETRY_2", L" attempts remaining)"},
    {L"ID_ERR_LOCKED", L"This IP will be locked for 30 minutes."},
    {L"ID_MSG_CLEAR_ONE", L"Clear this connection record?"},
    {L"ID_CLOSE", L"Close this window?"},
};

// Where the Japanese table differs from English, and its one extra entry.
const Entry kJapanese[] = {
    {L"ID_LANG_JAPANESE", L"日本語"},
    {L"ID_MESSAGE_FONT", L"標楷體"},
    {L"ID_MSG_LOADING", L"読み込み中…"},
    {L"ID_MSG_RECONNECTING", L"再接続中"},
    {L"ID_MSG_NEW_VERSION", L"新しいバージョンのダウンロード可能です。"},
    {L"ID_HOST", L"ホスト"},
    {L"ID_PORT", L"ポート"},
    {L"ID_USER", L"ユーザー"},
    {L"ID_PASSWORD", L"パスワード"},
    {L"ID_CONNECT", L"接続"},
    {L"ID_CLEAR", L"クリア"},
    {L"ID_DISCOVERY", L"ディスカバリー"},
    {L"ID_OFFLINE", L"オフライン"},
    {L"ID_ALIAS", L"別名"},
    {L"ID_MSG_ALIAS", L"*別名はWindows でのみ表示され、DVR には影響しません。"},
    {L"ID_ERR_NOT_CONNECT", L"接続できません"},
    {L"ID_ERR_NOT_DVR", L"DVRではありません"},
    {L"ID_ERR_NOT_SUPPORTED", L"サポートされていない DVRです"},
    {L"ID_ERR_WRONG_AUTHORIZED", L"ユーザー名またはパスワードに誤りがあります"},
    {L"ID_ERR_NO_PERMISSION", L"許可が拒否されました"},
    {L"ID_MSG_CLEAR", L"接続履歴をクリアしますか?"},
    {L"ID_ERR_RETRY_1", L"(残りの試行回数 "},
    {L"ID_ERR_RETRY_2", L")"},
    {L"ID_ERR_LOCKED", L"このIPは30分間ロックされます"},
    {L"ID_MSG_CLEAR_ONE", L"この接続記録を削除しますか?"},
    {L"ID_CLOSE", L"ウィンドウを閉じますか?"},
};

// Where the Traditional Chinese table differs from English.
const Entry kTradChinese[] = {
    {L"ID_MESSAGE_FONT", L"標楷體"},
    {L"ID_MSG_LOADING", L"載入中..."},
    {L"ID_MSG_RECONNECTING", L"重連中..."},
    {L"ID_MSG_NEW_VERSION", L"有新版本可下載."},
    {L"ID_HOST", L"位址:"},
    {L"ID_PORT", L"連接埠:"},
    {L"ID_USER", L"帳號:"},
    {L"ID_PASSWORD", L"密碼:"},
    {L"ID_CONNECT", L"連線"},
    {L"ID_CLEAR", L"清除"},
    {L"ID_DISCOVERY", L"探索"},
    {L"ID_OFFLINE", L"離線"},
    {L"ID_ALIAS", L"別名:"},
    {L"ID_MSG_ALIAS", L"*別名只在Windows上顯示，不會影響DVR。"},
    {L"ID_ERR_NOT_CONNECT", L"無法連線"},
    {L"ID_ERR_NOT_DVR", L"不是DVR"},
    {L"ID_ERR_NOT_SUPPORTED", L"不支援的DVR"},
    {L"ID_ERR_WRONG_AUTHORIZED", L"帳號或密碼錯誤"},
    {L"ID_ERR_NO_PERMISSION", L"沒有權限"},
    {L"ID_MSG_CLEAR", L"清除連線紀錄嗎?"},
    {L"ID_ERR_RETRY_1", L"(可重試 "},
    {L"ID_ERR_RETRY_2", L" 次)"},
    {L"ID_ERR_LOCKED", L"IP將被鎖定30分鐘"},
    {L"ID_MSG_CLEAR_ONE", L"清除此筆連線紀錄嗎?"},
    {L"ID_CLOSE", L"關閉這個視窗?"},
};

using Expected = std::map<std::wstring, std::wstring>;

// Later writes overwrite earlier ones, so the changes replace English texts key by key. For
// Japanese, ID_HOST becomes "ホスト" while ID_COLOR_R1 keeps "0", and ID_LANG_JAPANESE is added.
template <size_t N>
Expected EnglishWith(const Entry (&changes)[N])
{
    Expected texts;
    for (const Entry& entry : kEnglish)
        texts[entry.id] = entry.text;
    for (const Entry& entry : changes)
        texts[entry.id] = entry.text;
    return texts;
}

Expected EnglishTexts()
{
    Expected texts;
    for (const Entry& entry : kEnglish)
        texts[entry.id] = entry.text;
    return texts;
}

// The function-local statics are built once on first use, so the concurrent test's threads can
// share them. Any name other than these two, "French" included, expects English.
const Expected& TextsOf(const std::wstring& language)
{
    static const Expected english = EnglishTexts();
    static const Expected japanese = EnglishWith(kJapanese);
    static const Expected chinese = EnglishWith(kTradChinese);
    if (language == L"Japanese")
        return japanese;
    if (language == L"Trad_Chinese")
        return chinese;
    return english;
}

// Every ID any table has, plus ones none has.
std::vector<std::wstring> AllIds()
{
    // The Japanese map holds every English ID plus ID_LANG_JAPANESE, and the Traditional Chinese
    // table adds no ID of its own, so this covers every ID.
    std::vector<std::wstring> ids;
    for (const auto& entry : TextsOf(L"Japanese"))
        ids.push_back(entry.first);
    ids.push_back(L"ID_NOT_THERE");
    // IDs compare case-sensitively, so this lower-case form of ID_CLOSE must give an empty text,
    // as must the empty ID.
    ids.push_back(L"id_close");
    ids.push_back(L"");
    return ids;
}

std::wstring Lookup(TextTable& table, const wchar_t* language, const std::wstring& id)
{
    // Starting from "stale" shows up a lookup that leaves its output untouched. An unknown ID must
    // overwrite it with empty text, and GetText must return the very object it was given.
    WideString out(L"stale");
    WideString& result = table.GetText(out, language, id.c_str());
    EXPECT_EQ(&out, &result);
    return out.Text();
}

// The locale the table sees; tests set it.
struct FakeLocale {
    WideString name;
    // The lambda reads name through this on every call, so a test can change the locale after the
    // table is built. The FakeLocale must outlive the table.
    TextTable::LocaleSource Source()
    {
        return [this] { return name; };
    }
};

class TextTableTest : public ::testing::Test {
protected:
    // The table parses through MSXML on the calling thread, which needs COM initialised there.
    void SetUp() override { ASSERT_TRUE(apartment_.IsInitialized()); }

    // The test executable carries the same built-in tables as the program.
    HMODULE module_ = GetModuleHandleW(nullptr);
    FakeLocale locale_;

private:
    ComApartment apartment_;
};

// Each lookup goes through the same table, so the first one may load the language and the rest
// must reuse it; missing IDs expect empty text.
void ExpectTable(TextTable& table, const wchar_t* language, const std::wstring& tableLanguage)
{
    const Expected& texts = TextsOf(tableLanguage);
    for (const std::wstring& id : AllIds()) {
        const auto found = texts.find(id);
        const std::wstring expected = found == texts.end() ? std::wstring() : found->second;
        EXPECT_EQ(expected, Lookup(table, language, id))
            << "language \"" << WideString(language).ToNarrow().Text() << "\", id "
            << WideString(id.c_str()).ToNarrow().Text();
    }
}

} // namespace

TEST_F(TextTableTest, EveryTextOfEveryTable)
{
    TextTable table(module_, locale_.Source());
    // One table serves all three names in turn, so each switch loads another table, and Language()
    // follows the last name asked for.
    for (const wchar_t* language : {L"English", L"Trad_Chinese", L"Japanese"}) {
        ExpectTable(table, language, language);
        EXPECT_STREQ(language, table.Language().Text());
    }
}

TEST_F(TextTableTest, TheLocaleChoosesForAnEmptyLanguage)
{
    struct Case {
        const wchar_t* locale;
        const wchar_t* language;
    };
    // Only the exact names zh-TW and ja-JP select another table. Other regions, a bare language
    // code, other letter case and an empty locale all give English.
    const Case cases[] = {
        {L"zh-TW", L"Trad_Chinese"}, {L"ja-JP", L"Japanese"}, {L"de-DE", L"English"}, {L"en-US", L"English"},
        {L"zh-HK", L"English"},      {L"zh-CN", L"English"},  {L"ja", L"English"},    {L"ZH-TW", L"English"},
        {L"ja-jp", L"English"},      {L"", L"English"},
    };
    for (const Case& c : cases) {
        locale_.name = c.locale;
        TextTable table(module_, locale_.Source());
        ExpectTable(table, L"", c.language);
        EXPECT_STREQ(c.language, table.Language().Text()) << WideString(c.locale).ToNarrow().Text();
        EXPECT_STREQ(c.language, TextTable::LanguageForLocale(c.locale).Text());
    }
}

TEST_F(TextTableTest, UnknownLanguageFallsBackToEnglishOnce)
{
    TextTable table(module_, locale_.Source());
    // Nothing is loaded at construction: the first lookup loads.
    EXPECT_EQ(0, table.LoadCount());
    EXPECT_TRUE(table.Language().IsEmpty());
    EXPECT_EQ(L"Close this window?", Lookup(table, L"French", L"ID_CLOSE"));
    EXPECT_STREQ(L"French", table.Language().Text()) << "the asked name is kept";
    EXPECT_EQ(2, table.LoadCount()) << "French tried, then English";
    ExpectTable(table, L"French", L"English");
    EXPECT_EQ(2, table.LoadCount()) << "no new try for the same name";

    // Names select built-in files without regard to case, but the current
    // language compares exactly.
    EXPECT_EQ(L"日本語", Lookup(table, L"JAPANESE", L"ID_LANG_JAPANESE"));
    EXPECT_EQ(3, table.LoadCount());
    EXPECT_EQ(L"", Lookup(table, L"English", L"ID_LANG_JAPANESE"));
    EXPECT_EQ(4, table.LoadCount());
}

TEST_F(TextTableTest, SwitchingBetweenNamedAndLocaleLanguageReloads)
{
    locale_.name = L"ja-JP";
    TextTable table(module_, locale_.Source());
    // Even rounds name English, and odd rounds pass an empty name that the ja-JP locale turns into
    // Japanese. The language changes every round, so round i leaves i + 1 loads.
    for (int i = 0; i < 6; ++i) {
        const bool english = i % 2 == 0;
        EXPECT_EQ(english ? L"Close this window?" : L"ウィンドウを閉じますか?",
                  Lookup(table, english ? L"English" : L"", L"ID_CLOSE"));
        EXPECT_EQ(i + 1, table.LoadCount());
    }
    // Same language again: no reload, whichever way it is named.
    EXPECT_EQ(L"ウィンドウを閉じますか?", Lookup(table, L"Japanese", L"ID_CLOSE"));
    EXPECT_EQ(6, table.LoadCount());

    locale_.name = L"de-DE";
    EXPECT_EQ(L"Close this window?", Lookup(table, L"", L"ID_CLOSE")) << "the locale is read at every call";
}

TEST_F(TextTableTest, ModuleWithoutTablesGivesEmptyTexts)
{
    // A module without the built-in tables gives empty texts for every language, including the one
    // the locale picks.
    TextTable table(GetModuleHandleW(L"kernel32.dll"), locale_.Source());
    for (const wchar_t* language : {L"English", L"Japanese", L""}) {
        EXPECT_EQ(L"", Lookup(table, language, L"ID_CLOSE"));
        EXPECT_EQ(L"", Lookup(table, language, L"ID_LANG_ENGLISH"));
    }
}

TEST_F(TextTableTest, UserLocaleNameComesFromWindows)
{
    wchar_t expected[LOCALE_NAME_MAX_LENGTH] = {};
    // A zero return means the system call failed, and then there is no value to compare against.
    ASSERT_GT(GetUserDefaultLocaleName(expected, LOCALE_NAME_MAX_LENGTH), 0);
    EXPECT_STREQ(expected, TextTable::UserLocaleName().Text());
}

TEST_F(TextTableTest, BuiltInFilesAreFoundWithoutRegardToCase)
{
    ByteBlock block;
    for (const wchar_t* name : {L"Text_English.xml", L"TEXT_ENGLISH.XML", L"text_trad_chinese.Xml"}) {
        ASSERT_GT(ReadBuiltInFile(module_, name, block).Length(), 100) << WideString(name).ToNarrow().Text();
        // The 42 bytes are the 3-byte UTF-8 byte-order mark plus the 39 characters of the
        // declaration.
        EXPECT_EQ(0, memcmp(block.Bytes(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", 42));
        // The two checks read one and two bytes past Length, so the block must hold two zero bytes
        // after its data.
        EXPECT_EQ(0, block.Bytes()[block.Length()]);
        EXPECT_EQ(0, block.Bytes()[block.Length() + 1]);
    }
    // The block still holds a table from the loop, so a length of 0 shows that a failed read
    // empties it rather than keeping the old content.
    EXPECT_EQ(0, ReadBuiltInFile(module_, L"Background.jpg", block).Length());
    EXPECT_EQ(0, ReadBuiltInFile(module_, L"Text_French.xml", block).Length());
}

// Two threads switch languages back and forth while a third reads in the
// locale's language: every text must be the whole text of the language
// asked for.
TEST_F(TextTableTest, ConcurrentLookupsNeverSeeAnotherLanguageOrATornTable)
{
    locale_.name = L"ja-JP";
    TextTable table(module_, locale_.Source());
    constexpr int kRounds = 2000;
    std::atomic<int> wrong{0};
    std::atomic<int> lookups{0};
    // Each thread makes its own ComApartment, because COM is initialised per thread. Mismatches go
    // into atomic counters and are checked only after every join.
    auto run = [&](std::vector<const wchar_t*> languages) {
        ComApartment apartment;
        const wchar_t* ids[] = {L"ID_CLOSE", L"ID_ERR_RETRY_1", L"ID_MSG_ALIAS", L"ID_LANG_JAPANESE"};
        for (int i = 0; i < kRounds; ++i) {
            // With two languages and four IDs, the first thread pairs English only with ID_CLOSE
            // and ID_MSG_ALIAS, and Traditional Chinese only with the other two. With three
            // languages, the second thread meets every pairing within 12 rounds.
            const wchar_t* language = languages[i % languages.size()];
            // The empty name must resolve to Japanese because the locale is ja-JP.
            const std::wstring tableLanguage = *language ? language : L"Japanese";
            const Expected& texts = TextsOf(tableLanguage);
            const std::wstring id = ids[i % 4];
            const auto found = texts.find(id);
            WideString out;
            table.GetText(out, language, id.c_str());
            if ((found == texts.end() ? std::wstring() : found->second) != out.Text())
                ++wrong;
            ++lookups;
        }
    };
    std::thread first(run, std::vector<const wchar_t*>{L"English", L"Trad_Chinese"});
    std::thread second(run, std::vector<const wchar_t*>{L"Japanese", L"English", L"Trad_Chinese"});
    std::thread reader(run, std::vector<const wchar_t*>{L""});
    first.join();
    second.join();
    reader.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(3 * kRounds, lookups.load());
    EXPECT_GT(table.LoadCount(), kRounds) << "the languages did alternate";
}
