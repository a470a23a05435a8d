#pragma once

// The code and name of a one-stock export without a code column, from its
// title line or its file's name, as brokers and quote sites write them:
// "7203.csv", "6758.T.csv", "任天堂（7974）.csv", "9984_ソフトバンクグループ.csv",
// "8306 三菱UFJ.csv", a title line "9433 ＫＤＤＩ（株）".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "price_files/price_file.h"

namespace backtest {

struct StockTitle {
    std::string code;
    std::string name;  // empty where there is none beside the code
};

// The securities code standing alone in `text` (four characters: a digit
// 1 to 9, a digit or capital letter, a digit, a digit or capital letter, as
// the newer codes such as 130A are; not inside a longer run of letters and
// digits) and the rest of the text around it as the name, separators,
// brackets and a market suffix (.T) aside. None where there is no code, or
// where the text is only a date or a year (20240105, 2024, 2024-01-05).
std::optional<StockTitle> TitleOf(std::string_view text);

// Gives the one stock of a file without a code column the code and name its
// file's name shows (TitleOf `file_name` less its extension), where its
// title line gave none; a stock with a code is left alone, and a name
// column's name is kept.
void NameByFile(std::vector<Stock>& stocks, std::string_view file_name);

}  // namespace backtest
