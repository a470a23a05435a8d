#pragma once

// The language the user reads, and a message put into it.

#include <string>
#include <string_view>

#include "messages/message.h"

namespace messages {

enum class Language { kEnglish, kJapanese };

// The language a POSIX locale name asks for: "ja", "ja_JP.UTF-8" and
// "ja_JP@x" are Japanese, anything else (also "" and "C") English.
Language LanguageOfLocale(std::string_view locale);

// On Windows the user's UI language; elsewhere the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, as gettext reads them.
Language UserLanguage();

// The message in `language`, its arguments in place. A text the catalog
// lacks stays English, so that nothing is ever lost for want of a
// translation.
std::string Say(Language language, const Message& message);

// The same in the user's language.
std::string Say(const Message& message);

// A usage error as command-line tools say it, in the user's language: the
// program and the mistake on one line, where to learn more on the next.
std::string UsageErrorLines(std::string_view program, std::string_view mistake);

}  // namespace messages
