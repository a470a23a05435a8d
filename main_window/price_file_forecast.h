#pragma once

// A price file opened in the window, read as yotsubane-forecast --backtest
// reads it: the stocks it holds to choose from, and for one of them the six
// entries of its last three trading days and the record of the verdict they
// give on that stock. Plain C++; texts in UTF-8, messages in Japanese, as
// the window is.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backtest/price_file.h"

// The texts of the dialogs that open a file and choose a stock.
inline constexpr std::string_view kOpenFileTitle = "株価ファイルを開く";
struct FileType {
    std::string_view name;
    std::string_view patterns;  // separated by ";"
};
inline constexpr FileType kFileTypes[] = {
    {"株価ファイル (CSV・TSV・テキスト)", "*.csv;*.tsv;*.txt"},
    {"すべてのファイル", "*"},
};
inline constexpr std::string_view kChooseStockTitle = "銘柄を選ぶ";
inline constexpr std::string_view kChooseStockPrompt = "このファイルには複数の銘柄があります。予想する銘柄を選んでください:";
inline constexpr std::string_view kFaultTitle = "株価ファイルを読めません";

struct StockChoice {
    std::size_t stock;  // for PriceFileForecast::Forecast
    std::string text;   // its code, and its name where the file has one
};

struct FileForecast {
    // In keyboard order (today's close, today's volume, yesterday's …), as
    // FormatNumber writes them.
    std::array<std::string, 6> entries;
    // Lines for the verdict's tool tip: the file, its last date, how often
    // the verdict was given on it and what followed, the hit ratio beside
    // its yardsticks, and the conclusion, in the command line's words.
    std::string record;
};

class PriceFileForecast {
public:
    // The file at `path` (UTF-8), or the one line yotsubane-forecast would
    // print for it, without the program's name.
    static std::variant<PriceFileForecast, std::string> Open(const std::string& path);

    // The stocks to choose from, in code order: empty when the file holds
    // one stock, which is stock 0.
    std::vector<StockChoice> Choices() const;

    // The entries and record of one stock, or its one-line fault (fewer than
    // three days, a date given twice). Three days give the entries and so
    // the verdict, and a record that says it needs four.
    std::variant<FileForecast, std::string> Forecast(std::size_t stock) const;

private:
    PriceFileForecast(std::string path, std::vector<backtest::Stock> stocks);

    std::string path_;
    std::vector<backtest::Stock> stocks_;
};

// What a window lends to opening a file: its dialogs and its controls.
struct FileWindow {
    std::function<void(const std::string& fault)> show_fault;  // in a message box
    std::function<std::optional<std::size_t>(const std::vector<StockChoice>&)> choose_stock;
    std::function<void(const std::array<std::string, 6>& entries)> set_entries;
    std::function<void()> press_forecast;  // as a press of 予測 does
    std::function<void(const std::string& record)> add_record;  // to the verdict's tool tip
};

// Opens the price file at `path` (UTF-8) into a window: the entries, the
// forecast and the record, or a fault that changes nothing; a file of
// several stocks asks which, and nothing changes if none is chosen.
void OpenPriceFileInto(const std::string& path, const FileWindow& window);
