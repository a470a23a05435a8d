/*
 * Tests the messages library: which language a locale name or the user's environment picks, how
 * Say fills numbered placeholders in English and Japanese, and whether each Japanese catalog entry
 * keeps its English text's placeholders. Each test loops over a table of cases and streams the
 * input into any failure, so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "messages/catalog.h"
#include "messages/language.h"

namespace {

using messages::Language;
using messages::Msg;
using messages::Say;

TEST(Language, OfALocaleName) {
    // Only "ja" alone or followed by "_", "." or "@" is expected to give Japanese; "jam" and
    // "jv_ID" share the letters but stay English, as do the empty name, C and POSIX.
    const std::pair<const char*, Language> cases[] = {
        {"ja_JP.UTF-8", Language::kJapanese}, {"ja", Language::kJapanese},      {"ja_JP", Language::kJapanese},
        {"ja.eucJP", Language::kJapanese},    {"ja@x", Language::kJapanese},    {"", Language::kEnglish},
        {"C", Language::kEnglish},            {"C.UTF-8", Language::kEnglish},  {"en_US.UTF-8", Language::kEnglish},
        {"jam", Language::kEnglish},          {"jv_ID", Language::kEnglish},    {"POSIX", Language::kEnglish},
    };
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(messages::LanguageOfLocale(locale), language) << locale;
    }
}

#ifndef _WIN32
// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty
// decides, as it does for gettext.
TEST(Language, OfTheUser) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        Language language;
    };
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", Language::kJapanese},
        {nullptr, nullptr, "C.UTF-8", Language::kEnglish},
        {nullptr, nullptr, nullptr, Language::kEnglish},
        {"C", nullptr, "ja_JP.UTF-8", Language::kEnglish},
        {"", nullptr, "ja_JP.UTF-8", Language::kJapanese},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", Language::kJapanese},
        {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", Language::kEnglish},
        {"ja_JP.UTF-8", "C", "C", Language::kJapanese},
    };
    // Passing nullptr unsets the variable rather than leaving it unchanged, so a value set by an
    // earlier case cannot decide a later one; the 1 lets setenv overwrite.
    const auto set = [](const char* name, const char* value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    };
    // Each case sets all three variables before asking, so the outcome does not depend on the
    // order of the cases.
    for (const auto& [lc_all, lc_messages, lang, language] : cases) {
        set("LC_ALL", lc_all);
        set("LC_MESSAGES", lc_messages);
        set("LANG", lang);
        EXPECT_EQ(messages::UserLanguage(), language)
            << "LC_ALL=" << (lc_all ? lc_all : "(unset)") << " LC_MESSAGES=" << (lc_messages ? lc_messages : "(unset)")
            << " LANG=" << (lang ? lang : "(unset)");
    }
}
#endif

TEST(Say, PutsTheArgumentsInPlace) {
    // Arguments count from 1. {0}, {3} with one argument, {x} and an unclosed {1 are kept as
    // written, and an argument's own "{2}" is not replaced in turn, so substituted text is never
    // scanned again.
    const std::pair<messages::Message, std::string> cases[] = {
        {Msg("{2} before {1}", "a", "b"), "b before a"},
        {Msg("{1}{1}", "x"), "xx"},
        {Msg("{1} is {2}", "{2}", "y"), "{2} is y"},
        {Msg("{0} {3} {x} {1", "a"), "{0} {3} {x} {1"},
        {Msg("no arguments"), "no arguments"},
    };
    for (const auto& [message, said] : cases) {
        EXPECT_EQ(Say(Language::kEnglish, message), said) << message.text;
    }
}

TEST(Say, InJapanese) {
    const std::pair<messages::Message, std::string> cases[] = {
        {Msg("the date of line {1} comes again", "3"), "3行目の日付がもう一度出てきます"},
        {Msg("cannot be read: {1}", messages::SystemError(ENOENT)), "読めません: ファイルもフォルダーもありません"},
        {Msg("cannot be read: {1}", messages::SystemError(0)), "読めません: 入出力エラー"},
        // A text the catalog lacks stays English rather than being lost.
        {Msg("not in the catalog {1}", "x"), "not in the catalog x"},
        // A name that happens to be a catalog's text is not translated.
        {Msg("code {1}", "standard input"), "コード standard input"},
    };
    for (const auto& [message, said] : cases) {
        EXPECT_EQ(Say(Language::kJapanese, message), said) << message.text;
    }
    // In English the error's text is expected in the system's own wording, as strerror gives it.
    EXPECT_EQ(Say(Language::kEnglish, Msg("cannot be read: {1}", messages::SystemError(EACCES))),
              "cannot be read: Permission denied");
}

// Keeps three characters from each '{', so "{1} is {2}" gives {"{1}", "{2}"}. The multiset keeps
// repeats, so "{1}{1}" and "{1}" differ, and a '{' near the end gives a shorter piece.
std::multiset<std::string> Placeholders(std::string_view text) {
    std::multiset<std::string> found;
    for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
        found.emplace(text.substr(at, 3));
    }
    return found;
}

// A translation that dropped or mistyped a placeholder would lose a file
// name or a line number from its message.
TEST(Catalog, EveryTranslationKeepsItsPlaceholders) {
    const auto catalog = messages::JapaneseCatalog();
    // Without this, an empty or truncated catalog would pass the loop below without checking
    // anything.
    ASSERT_GT(catalog.size(), 40u);
    std::set<std::string_view> seen;
    for (const messages::Translation& entry : catalog) {
        SCOPED_TRACE(std::string(entry.english));
        // insert reports false for an English text it has already seen, which flags the entry as a
        // duplicate.
        EXPECT_TRUE(seen.insert(entry.english).second) << "twice";
        EXPECT_FALSE(entry.translated.empty());
        // A translation identical to its English text counts as one never made.
        EXPECT_NE(entry.translated, entry.english);
        EXPECT_EQ(Placeholders(entry.translated), Placeholders(entry.english));
    }
}

}  // namespace
