#pragma once

// What a click on 予測 does, whatever window shows it: the six entry texts
// go in, in keyboard order (today's close, today's volume, yesterday's …);
// out come the texts the engine rewrote, the verdict line and the
// explanation behind it. Plain C++, texts in UTF-8.

#include <array>
#include <optional>
#include <string>

struct ForecastClick {
    std::array<std::optional<std::string>, 6> rewritten;  // nullopt: the entry stays as it is
    std::string verdict;
    // The rules that held, a line each with its weight, or a line saying none
    // did; empty when there is no verdict.
    std::string why;
};

ForecastClick OnForecastClick(const std::array<std::string, 6>& entries);

// The most characters (UTF-16 code units) an entry holds, however they come
// (typed, pasted again and again, dropped): what Windows' edit control and
// Qt's QLineEdit hold by default, hundreds of times what a price needs, and
// little enough that a full entry answers every key and change of focus at
// once.
inline constexpr int kEntryMostCharacters = 32767;
