#pragma once

// A stock's trading days, kept in small blocks of one arena that all stocks
// of a file share. A market file holds thousands of short stocks side by
// side and a single stock can hold millions of days: small equal blocks cost
// a short stock little, a long one never copies what it holds, and moving a
// stock never throws, so a vector of stocks grows without copying any day.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "counting/day_arena.h"

namespace backtest {

// One trading day, as the backtest needs it: the values the rules see for
// its close and volume (as forecast::RuleValue gives them) and the line of
// the file it came from, for faults found once the days are sorted.
struct TradingDay {
    double close;
    double volume;
    std::int32_t date;  // YYYYMMDD
    std::uint32_t line;
};

// The days from 1970-01-01 to a date YYYYMMDD.
constexpr int DayNumber(int date) {
    // Howard Hinnant's days_from_civil.
    const int y = date / 10000 - (date / 100 % 100 <= 2 ? 1 : 0);
    const int m = date / 100 % 100, d = date % 100;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int year_of_era = y - era * 400;
    const int day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

class TradingDays {
    template <class Days, class Day>
    class Iterator;

public:
    static constexpr std::size_t kDaysPerBlock = 16;

    using value_type = TradingDay;
    using iterator = Iterator<TradingDays, TradingDay>;
    using const_iterator = Iterator<const TradingDays, const TradingDay>;

    // Days of their own; a reader gives the stocks of one file one arena.
    TradingDays() : TradingDays(std::make_shared<DayArena>()) {}
    explicit TradingDays(std::shared_ptr<DayArena> arena) : arena_(std::move(arena)) {}
    TradingDays(std::initializer_list<TradingDay> days) : TradingDays() {
        for (const TradingDay& day : days) push_back(day);
    }

    // Throws std::bad_alloc when memory runs out; the days held stay.
    void push_back(const TradingDay& day) {
        if (size_ % kDaysPerBlock == 0) {
            // Should the push fail, the block is the arena's to free.
            blocks_.push_back(static_cast<TradingDay*>(
                arena_->Allocate(kDaysPerBlock * sizeof(TradingDay), alignof(TradingDay))));
        }
        blocks_.back()[size_ % kDaysPerBlock] = day;
        ++size_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TradingDay& operator[](std::size_t i) { return blocks_[i / kDaysPerBlock][i % kDaysPerBlock]; }
    const TradingDay& operator[](std::size_t i) const { return blocks_[i / kDaysPerBlock][i % kDaysPerBlock]; }
    const TradingDay& front() const { return (*this)[0]; }
    const TradingDay& back() const { return (*this)[size_ - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    template <class Days, class Day>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TradingDay;
        using difference_type = std::ptrdiff_t;
        using pointer = Day*;
        using reference = Day&;

        Iterator() = default;
        Iterator(Days* days, std::size_t at) : days_(days), at_(at) {}

        reference operator*() const { return (*days_)[at_]; }
        pointer operator->() const { return &(*days_)[at_]; }
        reference operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return *this += 1; }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        Iterator operator--(int) {
            Iterator before = *this;
            --*this;
            return before;
        }
        Iterator& operator+=(difference_type n) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

    private:
        Days* days_ = nullptr;
        std::size_t at_ = 0;
    };

    std::shared_ptr<DayArena> arena_;
    std::vector<TradingDay*> blocks_;
    std::size_t size_ = 0;
};

}  // namespace backtest
