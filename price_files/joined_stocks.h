#pragma once

// A market exported one file per day, or a stock one file per year: the
// stocks of many files joined by code into one each, in the order their
// codes first come. A stock of a file without a code column stays a stock
// of its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "price_files/fault_text.h"
#include "price_files/price_file.h"

namespace backtest {

class JoinedStocks {
public:
    // The joined stocks are counted taking their splits or as they stand.
    explicit JoinedStocks(Splits splits = Splits::kTaken) : splits_(splits) {}

    // The stocks of the next file, read with PriceFileReader::Keep::kDaysToJoin.
    void Add(const std::string& file, std::vector<Stock> stocks);

    // Each stock with its report and its days, or with its fault: a date
    // that two places give (the two first, by the order of the files and
    // their lines), a fault one file found, or too few days in all.
    struct Joined {
        std::string file;  // where the stock first came
        Stock stock;
        std::optional<NamedFault> fault;
    };
    std::vector<Joined> Finish();

private:
    // The days of a stock as the files gave them; each piece comes from one
    // file, in date order.
    struct Piece {
        std::uint32_t file;
        std::size_t first_day;
    };
    struct Entry {
        std::uint32_t first_file;
        Stock stock;
        std::vector<Piece> pieces;
        bool in_order = true;  // every piece after the one before
        std::optional<NamedFault> fault;
    };

    void AddStock(std::uint32_t file, Stock& stock);
    std::optional<NamedFault> SortAcrossFiles(Entry& entry) const;
    NamedFault DateTwice(const Entry& entry, std::uint32_t first_file, std::uint32_t first_line,
                         std::uint32_t again_file, std::uint32_t again_line) const;

    Splits splits_;
    std::shared_ptr<DayArena> arena_ = std::make_shared<DayArena>();
    std::vector<std::string> files_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> entry_of_code_;
};

}  // namespace backtest
