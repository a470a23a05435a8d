#pragma once

// Backtesting the forecast on a stock's daily price history, as quote sites
// and brokers export it: which verdict the rules gave on each trading day
// and whether the next day's close rose or fell. Standard library only, but
// for the system's converter (iconv, or Windows' own) to decode Shift_JIS;
// nothing here depends on the locale. Memory grows with the trading days
// at the most (24 bytes each, and a little for each stock), never with the
// size of a line or of the file, nor with the order of its rows; a reader
// that keeps only reports needs no days for stocks whose rows come in date
// order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "language.h"
#include "message.h"
#include "trading_days.h"

namespace backtest {

// A fault in a price file; `line` is the line of the file it is on, or 0
// when it belongs to no line (no header, too few trading days). what() is
// the message in English; message() puts it in the user's language.
class PriceFileError : public std::runtime_error {
public:
    PriceFileError(std::size_t line, messages::Message message)
        : std::runtime_error(messages::Say(messages::Language::kEnglish, message)),
          line_(line),
          message_(std::move(message)) {}
    std::size_t line() const { return line_; }
    const messages::Message& message() const { return message_; }

private:
    std::size_t line_;
    messages::Message message_;
};

// The longest line a price file may have, and how many lines are searched
// for its header; both bound what hostile input can cost.
inline constexpr std::size_t kMaxLineBytes = 1 << 20;
inline constexpr std::size_t kHeaderSearchLines = 100;

struct VerdictCounts {
    int days = 0;
    int rose = 0;
    int fell = 0;
    int unchanged = 0;
};

// The yardsticks a rule must beat, all on the `called` days: how many rose
// (what "always up" would have hit), how the rules split their calls, how
// often tomorrow moved the way today did, and how far the close moved after
// each kind of verdict.
struct Report {
    std::array<VerdictCounts, 5> by_score;  // scores -2 to +2
    int first_date = 0;
    int last_date = 0;
    int called = 0;     // days with a falling or rising verdict, followed by a fall or a rise
    int hits = 0;       // those where the direction was the verdict's
    int called_up = 0;  // those with a rising verdict
    int rose = 0;       // those followed by a rise
    int moved = 0;      // those on which today's close moved from yesterday's
    int moved_alike = 0;  // of those, the ones where tomorrow moved the same way
    // Sums of |tomorrow's close - today's| / today's close, and their days,
    // after 「明日は大きな変化はないでしょう」 and after the other verdicts
    // (days with a close of 0 aside).
    double move_after_no_change = 0;
    int move_days_no_change = 0;
    double move_after_other = 0;
    int move_days_other = 0;
    std::optional<std::string_view> latest;  // the verdict for the day after the last; none when pooled
};

// A called day, in date order, for the pictures.
struct Call {
    std::size_t index;  // of the day among the trading days
    int date;
    double close;
    bool hit;
    bool rose;
    bool called_up;
    bool moved;        // today's close moved from yesterday's
    bool moved_alike;  // and tomorrow's moved the same way
};

// The backtest as the days come, one at a time in date order, holding only
// the last three: what RunBacktest gives for all the days added so far.
// Trivially destructible, so that it may live in a DayArena.
class Backtest {
public:
    // The day follows the last one added. Gives the day before it when
    // that one was called, now that its next day is known.
    std::optional<Call> Add(const TradingDay& day);

    std::size_t days() const { return days_; }
    // The last day added, and the two before it (oldest first), as many as
    // were added.
    std::span<const TradingDay> last_days() const;
    // The report, with the verdict for the day after the last: at least
    // three days must have been added.
    Report Finish() const;

private:
    std::optional<Call> Count(const TradingDay& tomorrow);

    std::array<TradingDay, 3> last_{};  // oldest first
    std::size_t days_ = 0;
    Report report_;
};

// A stock's trading days, or what spoiled them. A file with a code column
// (Code, Symbol, Ticker, コード, 銘柄コード) holds many stocks, one per code
// in the order they first come; a file without one holds one, with no code.
// A code is read without the blanks around it (space, tab, U+3000, U+00A0)
// and with full-width letters and digits as ASCII ones, so that "７２０３",
// " 7203" and "7203　" are one stock, 7203.
struct Stock {
    std::optional<std::string> code;  // none without a code column
    // From a name column (Name, 銘柄名, 銘柄, 名称): the first a row of the
    // stock gives, blanks around it aside; empty without.
    std::string name;
    // Its days in date order, when the reader keeps them (see Keep).
    TradingDays days;
    Report report;  // as RunBacktest gives it for the days
    // Of this stock alone: its other rows were read. A pointer, so that each
    // stock of a market of many pays 8 bytes for the fault it seldom has.
    std::unique_ptr<PriceFileError> fault;
};
// A vector of stocks that grows moves them, never copying their days.
static_assert(std::is_nothrow_move_constructible_v<Stock>);

// The fault of a stock with too few days for a backtest.
PriceFileError TooFewDays(std::size_t days);

// Reads a daily price file as it arrives, in chunks of any size, and keeps
// only its trading days and their backtests; with Keep::kReportsOnly, only
// the backtests, and the days of a stock whose rows do not come in date
// order only while they are sorted.
//
// Text: UTF-8 (a byte-order mark is skipped) or, when it is not valid
// UTF-8, Shift_JIS (code page 932), with LF or CRLF line ends.
// The header is the first line that names a close column (Close, 終値) and a
// volume column (Volume, 出来高), trimmed and in any case; lines before it
// are skipped, and its separator (comma, tab or semicolon) is the file's.
// Fields may be double-quoted as in RFC 4180; as spreadsheets read them, only
// a quote that begins a field opens a quoted one, and a quote anywhere else
// is an ordinary character (5" screen). The date column is named Date,
// 日付, 日付け or 年月日, or else is the first column if its first value is a
// date. Dates read YYYY-MM-DD, YYYY/M/D, YYYY年M月D日, YYYYMMDD, D-Mon-YY or
// D-Mon-YYYY (English month abbreviations in any case; two-digit years 69 to
// 99 are 19xx, 00 to 68 20xx); rows may come in any order. A row whose close
// is empty or "-" is a day without trade and is dropped. Close and volume
// cells must each be wholly one number as ReadNumber reads it, blanks around
// it aside.
//
// A file with a code column keeps each stock's own faults (the same date
// twice, fewer than four trading days) in that Stock, and reads on.
// Throws PriceFileError for: a line that is neither UTF-8 nor Shift_JIS, a
// line over kMaxLineBytes, no header within kHeaderSearchLines lines, a row
// without the header's columns, a quote that is not closed where that
// spoils a row, a date that cannot be read, the same date twice, a cell that
// is not wholly a number or too large for a double, fewer than four trading
// days. A cell named in a message is cut to 40 characters and its control
// characters escaped, so that every message is one short line.
class PriceFileReader {
public:
    enum class Text { kUtf8OrShiftJis, kShiftJis };
    // kDaysToJoin: the days, sorted and each date once, but neither
    // counted nor reported, to be joined with other files' days.
    enum class Keep { kDays, kReportsOnly, kDaysToJoin };
    struct Reading {
        Text text = Text::kUtf8OrShiftJis;
        Keep keep = Keep::kDays;
    };
    PriceFileReader();
    explicit PriceFileReader(Reading reading);
    ~PriceFileReader();
    PriceFileReader(const PriceFileReader&) = delete;
    PriceFileReader& operator=(const PriceFileReader&) = delete;

    // Reads the next bytes. False when the file must be read again from its
    // start, as ReadAgainAs says: a line turned out not to be UTF-8 after
    // earlier lines that were not ASCII were read as UTF-8, so the file is
    // Shift_JIS; or, with kReportsOnly, a row came before days of its stock
    // that were already counted and let go, so the days must be kept.
    [[nodiscard]] bool Feed(std::string_view bytes);
    Reading ReadAgainAs() const;

    // At the end of the file: its stocks, each with its report and the
    // trading days kept, in date order; none when the file must be read
    // again after all, as ReadAgainAs says.
    std::optional<std::vector<Stock>> Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A whole file already in memory, fed in chunks of `chunk` bytes.
std::vector<Stock> ReadPriceFile(std::string_view bytes, std::size_t chunk = 1 << 16,
                                 PriceFileReader::Keep keep = PriceFileReader::Keep::kDays);

// A file as it is read, never held whole; read again from its start when the
// reader asks. Standard input from a pipe cannot be read again: there the
// days are always kept, and a file that turns out to be Shift_JIS late is a
// PriceFileError that says so.
std::vector<Stock> ReadPriceFile(std::FILE* file, PriceFileReader::Keep keep = PriceFileReader::Keep::kDays);

// Forecasts each day d[t], t = 2 … n-2, from d[t], d[t-1], d[t-2] and counts
// what d[t+1]'s close did; a day whose sums leave the double range has no
// verdict and is not counted. `days` are in date order, at least four. Each
// called day also goes to `on_call`, when given, as it is counted.
Report RunBacktest(const TradingDays& days, const std::function<void(const Call&)>& on_call = {});

static_assert(std::is_trivially_destructible_v<Backtest>);

// The reports of many stocks as one: the counts added up, the period from
// the earliest day to the latest, no latest verdict. AddToPool adds one
// report to such a pool, which starts as Report{}.
Report Pool(const std::vector<Report>& reports);
void AddToPool(Report& pooled, const Report& report);

// The mean of the sums of moves after a verdict, as 値動き gives it; none
// when there were no days or the mean is beyond the double range (a close
// of 1e-300 followed by one of 1e300), in the text and the JSON alike.
std::optional<double> MeanMove(double sum, int days);

// The chance that a forecaster with no information, calling rises on the
// same share of the days as the rules did, is right at least as often: the
// binomial tail at p = q·r + (1 - q)(1 - r), q the rules' share of rising
// calls, r the share of rises. 1 when nothing was called.
double BlindChance(const Report& report);

// The hit ratio that forecaster expects: q·r + (1 - q)(1 - r), with q =
// called_up / called and r = rose / called; 0.5 when nothing was called.
double BlindHitRatio(int called_up, int rose, int called);

// P(X >= hits) for X binomial with `called` trials of chance `p`.
double ChanceOfAtLeast(int hits, int called, double p = 0.5);

// The 95 % Wilson score interval of hits / called (z = 1.96).
std::pair<double, double> WilsonInterval(int hits, int called);

// What a report comes to, in plain words: too few days called to say
// (fewer than 30); better than chance (the blind forecaster does as well
// less than 5 % of the time) and than both yardsticks, 常に上げ and 前日と同
// じ向き; worse than chance (it does at most as well less than 5 % of the
// time); or not to be told from chance.
enum class Conclusion { kTooFew, kBetter, kWorse, kLikeChance };
Conclusion ConclusionOf(const Report& report);
std::string_view ConclusionKey(Conclusion conclusion);       // too_few, better, worse, like_chance
std::string_view ConclusionSentence(Conclusion conclusion);  // Japanese, one sentence

// The report's figures as tab-separated UTF-8 lines; FormatReport ends them
// with 見立て and the sentence of its conclusion.
std::string FormatFigures(const Report& report);
std::string FormatReport(const Report& report);

// YYYYMMDD as YYYY-MM-DD.
std::string DateText(int date);

}  // namespace backtest
