/*
 * Picks the user's language and puts a Message into it. Say looks the text up in the catalog, then
 * copies it byte by byte, putting each argument where its placeholder stands.
 */
#include "messages/language.h"

#include <cstdlib>

#include "messages/catalog.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace messages {

namespace {

std::string_view InLanguage(Language language, std::string_view english) {
    return language == Language::kJapanese ? Translated(JapaneseCatalog(), english) : english;
}

}  // namespace

Language LanguageOfLocale(std::string_view locale) {
    // "ja_JP.UTF-8" has '_' after "ja" and is Japanese; "jam" is not.
    const bool japanese = locale.starts_with("ja") && (locale.size() == 2 || locale[2] == '_' ||
                                                       locale[2] == '.' || locale[2] == '@');
    return japanese ? Language::kJapanese : Language::kEnglish;
}

Language UserLanguage() {
#ifdef _WIN32
    // Only the primary language counts, so every Japanese sublanguage is Japanese.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::kJapanese : Language::kEnglish;
#else
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is set decides, even when it is English: LC_ALL=C outweighs
        // LANG=ja_JP.UTF-8.
        if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
    }
    return Language::kEnglish;
#endif
}

std::string Say(Language language, const Message& message) {
    const std::string_view text = InLanguage(language, message.text);
    std::string said;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // One digit only: "{10}" is copied as text. `at + 2 < size` keeps the closing brace inside
        // the text.
        const bool placeholder = text[at] == '{' && at + 2 < text.size() && text[at + 1] >= '1' &&
                                 text[at + 1] <= '9' && text[at + 2] == '}';
        const std::size_t index = placeholder ? static_cast<std::size_t>(text[at + 1] - '1') : 0;
        // A placeholder past the arguments, such as "{3}" with two, is copied as written.
        if (!placeholder || index >= message.args.size()) {
            said += text[at];
            continue;
        }
        const Argument& arg = message.args[index];
        if (arg.is_list) {
            for (std::size_t item = 0; item < arg.list.size(); ++item) {
                if (item > 0) said += language == Language::kJapanese ? "、" : ", ";
                said += arg.list[item];
            }
        } else {
            said += arg.is_phrase ? InLanguage(language, arg.text) : std::string_view(arg.text);
        }
        // Skips the digit and the brace; the loop's own step skips the opening brace.
        at += 2;
    }
    return said;
}

std::string Say(const Message& message) { return Say(UserLanguage(), message); }

std::string UsageErrorLines(std::string_view program, std::string_view mistake) {
    const std::string name(program);
    return name + ": " + std::string(mistake) + "\n" + Say(Msg("Try '{1} --help' for the usage.", name)) + "\n";
}

}  // namespace messages
