/*
 * Joins the stocks of many files by code into one stock each, then checks and backtests each. Add
 * gives each file an index in files_. AddStock appends a stock's days to the entry of its code,
 * found through entry_of_code_, or to a new entry when the code is new or absent. Each file's days
 * become a piece, and in_order stays true only while each piece starts after the last day before
 * it. Finish sorts entries that lost that order, finds dates given twice and too few days, and
 * runs the backtest. All joined days share one arena.
 */
#include "price_files/joined_stocks.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "counting/counting.h"
#include "price_files/fault_text.h"
#include "price_files/price_file.h"
#include "price_files/shown_text.h"

namespace backtest {

void JoinedStocks::Add(const std::string& file, std::vector<Stock> stocks) {
    files_.push_back(file);
    const auto index = static_cast<std::uint32_t>(files_.size() - 1);
    for (Stock& stock : stocks) AddStock(index, stock);
}

void JoinedStocks::AddStock(std::uint32_t file, Stock& stock) {
    std::size_t at = entries_.size();
    if (stock.code) {
        // try_emplace stores entries_.size() only for a new code, so `at` equals entries_.size()
        // exactly when a new entry is needed; a stock with no code always gets one.
        at = entry_of_code_.try_emplace(*stock.code, entries_.size()).first->second;
    }
    if (at == entries_.size()) {
        entries_.push_back({file, Stock{stock.code, stock.name, TradingDays(arena_), {}, nullptr, stock.titled}, {}, true, std::nullopt});
    }
    Entry& entry = entries_[at];
    // The name comes from the first file that gives one.
    if (entry.stock.name.empty()) entry.stock.name = stock.name;
    // The first fault an entry meets is kept, and later files add nothing to it.
    if (entry.fault) return;
    if (stock.fault) {
        entry.fault = NamedFault{files_[file], stock.code, stock.fault->line(), stock.fault->message()};
        return;
    }
    // A stock with no days adds no piece, so every piece holds at least one day.
    if (stock.days.empty()) return;
    TradingDays& days = entry.stock.days;
    if (!days.empty()) {
        const TradingDay& last = days.back();
        // Each piece is in date order, so only its first day can meet the last day kept; other
        // repeats are found by SortAcrossFiles. Example: a file ending 2024-12-30 and the next
        // starting 2024-12-30 names both lines.
        if (stock.days.front().date == last.date) {
            entry.fault = DateTwice(entry, entry.pieces.back().file, last.line, file, stock.days.front().line);
            return;
        }
        // A 2023 file after a 2024 one clears in_order, and Finish sorts the entry.
        entry.in_order = entry.in_order && stock.days.front().date > last.date;
    }
    // first_day is where this piece starts in the joined days; the next piece's first_day is where
    // it ends.
    entry.pieces.push_back({file, days.size()});
    for (const TradingDay& day : stock.days) days.push_back(day);
}

NamedFault JoinedStocks::DateTwice(const Entry& entry, std::uint32_t first_file, std::uint32_t first_line,
                                   std::uint32_t again_file, std::uint32_t again_line) const {
    // Within one file only the first line's number is named; across files, its path too.
    if (first_file == again_file) {
        return {files_[again_file], entry.stock.code, again_line,
                messages::Msg("the date of line {1} comes again", std::to_string(first_line))};
    }
    return {files_[again_file], entry.stock.code, again_line,
            messages::Msg("the date of {1}:{2} comes again", ShownPath(files_[first_file]), std::to_string(first_line))};
}

// Pieces that overlap in time: sorted by date, each day with its file, so
// that a date two files give names both.
std::optional<NamedFault> JoinedStocks::SortAcrossFiles(Entry& entry) const {
    struct Placed {
        TradingDay day;
        std::uint32_t file;
    };
    std::vector<Placed> placed;
    placed.reserve(entry.stock.days.size());
    for (std::size_t piece = 0; piece < entry.pieces.size(); ++piece) {
        const std::size_t end = piece + 1 < entry.pieces.size() ? entry.pieces[piece + 1].first_day : entry.stock.days.size();
        for (std::size_t day = entry.pieces[piece].first_day; day < end; ++day) {
            placed.push_back({entry.stock.days[day], entry.pieces[piece].file});
        }
    }
    // Ties go by file index and then line, so the two first places of a repeated date sit side by
    // side.
    const auto place = [](const Placed& p) { return std::tuple(p.day.date, p.file, p.day.line); };
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) { return place(a) < place(b); });
    for (std::size_t i = 1; i < placed.size(); ++i) {
        if (placed[i].day.date == placed[i - 1].day.date) {
            return DateTwice(entry, placed[i - 1].file, placed[i - 1].day.line, placed[i].file, placed[i].day.line);
        }
    }
    // placed holds one entry per day, so the sorted days overwrite the days one for one.
    for (std::size_t i = 0; i < placed.size(); ++i) entry.stock.days[i] = placed[i].day;
    return std::nullopt;
}

std::vector<JoinedStocks::Joined> JoinedStocks::Finish() {
    std::vector<Joined> joined;
    joined.reserve(entries_.size());
    for (Entry& entry : entries_) {
        std::optional<NamedFault> fault = std::move(entry.fault);
        if (!fault && !entry.in_order) fault = SortAcrossFiles(entry);
        // Fewer than 4 days in all is a fault, named at the file where the stock first came.
        if (!fault && entry.stock.days.size() < 4) {
            const PriceFileError too_few = TooFewDays(entry.stock.days.size());
            fault = NamedFault{files_[entry.first_file], entry.stock.code, too_few.line(), too_few.message()};
        }
        if (!fault) entry.stock.report = RunBacktest(entry.stock.days, {}, splits_);
        // Each entry's stock is moved out, so Finish is called once.
        joined.push_back({files_[entry.first_file], std::move(entry.stock), std::move(fault)});
    }
    return joined;
}

}  // namespace backtest
