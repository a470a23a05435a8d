#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>

#include "backtest.h"
#include "cells.h"
#include "dates.h"
#include "forecast.h"
#include "shown_text.h"
#include "text_encoding.h"

namespace backtest {
namespace {

using messages::Msg;

// Splits records into fields at a separator. A field that starts with a
// quote runs to the closing quote, two quotes inside standing for one. The
// fields are views into the record, but for quoted fields that had to be
// rewritten, which live in the splitter until the next record.
class FieldSplitter {
public:
    // The first `most` fields at the most: a row's later columns go unread.
    std::span<const std::string_view> Split(std::string_view record, char separator,
                                            std::size_t most = std::numeric_limits<std::size_t>::max()) {
        if (!rewritten_.empty()) rewritten_.clear();
        // The fields are written in place, and the vector keeps its size: a
        // push for each field cost a third of a row's time.
        if (fields_.size() < std::min<std::size_t>(most, 64)) fields_.resize(std::min<std::size_t>(most, 64));
        std::size_t count = 0;
        std::size_t pos = 0;
        while (count < most) {
            if (count == fields_.size()) fields_.resize(2 * count);
            std::size_t end = pos;
            if (pos < record.size() && record[pos] == '"') {
                end = Quoted(record, pos, separator, fields_[count]);
            } else {
                // Cells are short: a plain loop beats a call to memchr each.
                while (end < record.size() && record[end] != separator) ++end;
                fields_[count] = record.substr(pos, end - pos);
            }
            ++count;
            if (end >= record.size()) break;
            pos = end + 1;
        }
        return {fields_.data(), count};
    }

private:
    // The quoted field at `pos` into `field`; returns where it ends.
    std::size_t Quoted(std::string_view record, std::size_t pos, char separator, std::string_view& field_out) {
        const std::size_t close = record.find('"', pos + 1);
        const std::size_t end = std::min(record.find(separator, close == record.npos ? pos : close), record.size());
        if (close != record.npos && close + 1 == end) {
            field_out = record.substr(pos + 1, close - pos - 1);
            return end;
        }
        std::string& field = rewritten_.emplace_back();
        std::size_t at = pos + 1;
        for (; at < record.size(); ++at) {
            if (record[at] != '"') {
                field.push_back(record[at]);
            } else if (at + 1 < record.size() && record[at + 1] == '"') {
                field.push_back('"');
                ++at;
            } else {
                ++at;
                break;
            }
        }
        const std::size_t field_end = std::min(record.find(separator, at), record.size());
        field.append(record.substr(std::min(at, record.size()), field_end - std::min(at, record.size())));
        field_out = field;
        return field_end;
    }

    std::vector<std::string_view> fields_;
    std::deque<std::string> rewritten_;  // stays put as it grows, unlike a vector
};

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr int kNone = -1;

struct Columns {
    char separator = ',';
    int date = kNone;
    int close = kNone;
    int volume = kNone;
    int code = kNone;
    int name = kNone;

    // The last column a row must have; a name may be missing.
    std::size_t needed() const { return static_cast<std::size_t>(std::max({date, close, volume, code, 0})); }
};

std::optional<Columns> HeaderColumns(std::string_view record, FieldSplitter& splitter) {
    for (const char separator : {',', '\t', ';'}) {
        const std::span<const std::string_view> fields = splitter.Split(record, separator);
        Columns columns{separator};
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const std::string_view name = fields[static_cast<std::size_t>(i)];
            const auto is = [name](std::initializer_list<std::string_view> wanted) {
                return ColumnNameIs(name, wanted);
            };
            if (columns.date == kNone && is({"date", "日付", "日付け", "年月日"})) columns.date = i;
            if (columns.close == kNone && is({"close", "終値"})) columns.close = i;
            if (columns.volume == kNone && is({"volume", "出来高"})) columns.volume = i;
            if (columns.code == kNone && is({"code", "symbol", "ticker", "コード", "銘柄コード"})) columns.code = i;
            if (columns.name == kNone && is({"name", "銘柄名", "銘柄", "名称"})) columns.name = i;
        }
        if (columns.close != kNone && columns.volume != kNone) return columns;
    }
    return std::nullopt;
}

// A cell as a message shows it, so that the message stays one short line.
std::string Quoted(std::string_view text) { return '"' + Shown(text) + '"'; }

// The value the rules see for a cell, as forecast::RuleValue gives it. That
// is the number read back from its rewritten text, which is the number as
// read: FormatNumber writes every finite value so that it reads back equal
// (the fuzzer holds it to that), so the text need not be written here.
enum class Column { kClose, kVolume };

double CellValue(std::string_view cell, Column column, std::size_t line) {
    const CellNumber number = ReadCellNumber(cell);
    const bool close = column == Column::kClose;
    if (number.fault == CellNumber::Fault::kNotANumber) {
        throw PriceFileError(line, close ? Msg("the close {1} is not a number alone", Quoted(cell))
                                         : Msg("the volume {1} is not a number alone", Quoted(cell)));
    }
    if (number.fault == CellNumber::Fault::kTooLarge) {
        throw PriceFileError(line, close ? Msg("the close {1} is too large", Quoted(cell))
                                         : Msg("the volume {1} is too large", Quoted(cell)));
    }
    return number.value;
}

// A line that exports put under the rows: a note (※, #, 注).
bool IsNote(std::string_view text) {
    while (text.starts_with(' ') || text.starts_with('\t')) text.remove_prefix(1);
    return text.starts_with("※") || text.starts_with("#") || text.starts_with("注");
}

// Files come newest first or oldest first; only others need a real sort,
// which is done in place: a copy would double what the days cost.
void SortByDate(TradingDays& days) {
    const auto earlier = [](const TradingDay& a, const TradingDay& b) { return a.date < b.date; };
    if (std::is_sorted(days.begin(), days.end(), earlier)) return;
    if (std::is_sorted(std::make_reverse_iterator(days.end()), std::make_reverse_iterator(days.begin()), earlier)) {
        std::reverse(days.begin(), days.end());
        return;
    }
    std::sort(days.begin(), days.end(), earlier);
}

// In date order, each date once. A date that comes again names its first
// two lines, whatever order the sort left them in.
void SortAndCheckDates(TradingDays& days) {
    SortByDate(days);
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (days[i].date != days[i - 1].date) continue;
        std::uint32_t first = std::min(days[i].line, days[i - 1].line);
        std::uint32_t again = std::max(days[i].line, days[i - 1].line);
        for (std::size_t j = i + 1; j < days.size() && days[j].date == days[i].date; ++j) {
            const std::uint32_t line = days[j].line;
            if (line < first) {
                again = first;
                first = line;
            } else if (line < again) {
                again = line;
            }
        }
        throw PriceFileError(again, Msg("the date of line {1} comes again", std::to_string(first)));
    }
}

// And enough of them.
void CheckDays(TradingDays& days) {
    SortAndCheckDates(days);
    if (days.size() < 4) throw TooFewDays(days.size());
}

// A code as one stock has it: without the blanks around it, and with
// full-width letters and digits (U+FF10 to U+FF5A) as their ASCII forms.
// Rewritten codes live in `buffer`.
std::string_view StockCode(std::string_view code, std::string& buffer) {
    // Most codes are plain letters and digits: nothing to trim or rewrite.
    const auto plain = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (!code.empty() && plain(code.front()) && plain(code.back()) && IsAscii(code)) return code;
    code = WithoutBlanks(code);
    if (IsAscii(code)) return code;
    buffer.clear();
    for (std::size_t at = 0; at < code.size(); ++at) {
        const auto second = at + 2 < code.size() ? static_cast<unsigned char>(code[at + 1]) : 0U;
        const auto third = at + 2 < code.size() ? static_cast<unsigned char>(code[at + 2]) : 0U;
        const bool full_width = static_cast<unsigned char>(code[at]) == 0xEF &&
                                ((second == 0xBC && ((third >= 0x90 && third <= 0x99) || (third >= 0xA1 && third <= 0xBA))) ||
                                 (second == 0xBD && third >= 0x81 && third <= 0x9A));
        if (!full_width) {
            buffer += code[at];
            continue;
        }
        // U+FF10 + k is '0' + k; EF BC 90 is U+FF10, EF BD 80 is U+FF40.
        const unsigned code_point = 0xFF00 + (second - 0xBC) * 0x40 + (third - 0x80);
        buffer += static_cast<char>(code_point - 0xFEE0);
        at += 2;
    }
    return buffer;
}

// Hashes codes as views too, so that finding a row's stock copies nothing.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>{}(code); }
};

PriceFileError NeitherEncoding(std::size_t line) {
    return PriceFileError(line, Msg("the file is neither UTF-8 nor Shift_JIS"));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

struct PriceFileReader::State {
    explicit State(Reading reading)
        : keep(reading.keep) {
        if (reading.text == Text::kShiftJis) {
            decoding = Decoding::kShiftJis;
            shift_jis.emplace();
        }
    }

    // How the lines read so far were decoded. kAmbiguous: some were not
    // ASCII, and were both UTF-8 and Shift_JIS; they were read as UTF-8.
    enum class Decoding { kAscii, kAmbiguous, kUtf8, kShiftJis } decoding = Decoding::kAscii;
    std::optional<ShiftJisDecoder> shift_jis;
    std::string decoded;
    // UTF-16 is known by its byte-order mark, in the first two bytes.
    enum class ByteOrder { kUnknown, kNone, kUtf16 } byte_order = ByteOrder::kUnknown;
    std::string start;  // the first bytes, until they tell
    std::optional<Utf16Decoder> utf16;
    std::string utf16_text;  // a chunk as UTF-8
    Keep keep = Keep::kDays;
    std::optional<Reading> again;  // how the file must be read anew

    // The record being gathered: a quoted field may hold line breaks, so a
    // record can span lines, and chunks. Where the scan of its quotes is:
    // only a quote that begins a field opens a quoted one, and in one, a
    // quote closes it unless another follows.
    enum class Quote { kFieldStart, kUnquoted, kQuoted, kQuoteInQuoted } quote = Quote::kFieldStart;
    std::string pending;
    bool ascii_chunk = false;  // the chunk being fed is ASCII throughout, so each line of it is
    std::size_t line = 1;         // the line being scanned
    std::size_t record_line = 1;  // the line the record starts on
    std::size_t quote_line = 0;   // the line its open quote opened on

    FieldSplitter splitter;
    std::optional<Columns> columns;
    std::size_t header_line = 0;
    std::shared_ptr<DayArena> arena = std::make_shared<DayArena>();
    // A stock as it is read. With kReportsOnly, its backtest as its days
    // come, unless its rows leave date order: then it keeps its days. Both
    // are small, and the backtest lives in the arena: the stocks are moved
    // each time their vector grows, which with their reports in them took a
    // third of the time for 10^5 codes.
    struct StockSoFar {
        std::optional<std::string> code;
        TradingDays days;
        std::string name;
        Backtest* backtest = nullptr;
    };
    std::vector<StockSoFar> stocks;
    std::unordered_map<std::string, std::size_t, CodeHash, std::equal_to<>> stock_of_code;
    std::size_t last_stock = 0;  // rows of one stock often come together
    std::string last_date_cell;  // the last row's date, and what it read as
    std::optional<int> last_date;
    std::string code_buffer;
    std::optional<PriceFileError> footer;  // the first line that may be a footer, as the fault it is if not

    bool quoted() const { return quote == Quote::kQuoted; }
    void ScanQuotes(std::string_view segment);
    void Record(std::string_view record, bool unclosed_quote, bool ascii = false);
    std::size_t StockOf(std::string_view code);
    void AddDay(std::size_t stock, const TradingDay& day);
    Stock Finish(StockSoFar& stock);
    Reading AsShiftJis() const { return {Text::kShiftJis, keep}; }
    Reading KeepingDays() const {
        return {decoding == Decoding::kShiftJis ? Text::kShiftJis : Text::kUtf8OrShiftJis, Keep::kDays};
    }
    std::optional<std::string_view> Decoded(std::string_view record, bool ascii);
    void Row(std::string_view text);
    bool FeedText(std::string_view bytes);
    PriceFileError BrokenUtf16() const { return PriceFileError(line, Msg("the UTF-16 text has half a character")); }
    PriceFileError UnclosedQuote() const {
        return PriceFileError(quote_line, Msg("a quote opens on this line and is never closed"));
    }
};

PriceFileReader::PriceFileReader() : PriceFileReader(Reading{}) {}

PriceFileReader::PriceFileReader(Reading reading) : state_(std::make_unique<State>(reading)) {}

PriceFileReader::~PriceFileReader() = default;

bool PriceFileReader::Feed(std::string_view bytes) {
    State& s = *state_;
    if (s.byte_order == State::ByteOrder::kUnknown) {
        const std::size_t taken = std::min(bytes.size(), 2 - s.start.size());
        s.start.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (s.start.size() < 2) return true;
        if (s.start == "\xFF\xFE" || s.start == "\xFE\xFF") {
            s.byte_order = State::ByteOrder::kUtf16;
            s.utf16.emplace(s.start == "\xFE\xFF");
        } else {
            s.byte_order = State::ByteOrder::kNone;
            if (!s.FeedText(s.start)) return false;
        }
    }
    if (!s.utf16) return s.FeedText(bytes);
    s.utf16_text.clear();
    const bool whole = s.utf16->Decode(bytes, s.utf16_text);
    // The lines before a broken character are read first, so that its
    // line is the same whatever the chunks.
    if (!s.FeedText(s.utf16_text)) return false;
    if (!whole) throw s.BrokenUtf16();
    return true;
}

bool PriceFileReader::State::FeedText(std::string_view bytes) {
    State& s = *this;
    s.ascii_chunk = IsAscii(bytes);
    while (!bytes.empty() && !s.again) {
        const auto* newline = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - bytes.data()) : bytes.size();
        const std::string_view segment = bytes.substr(0, length);
        bytes.remove_prefix(newline ? length + 1 : length);
        // A line cut by the chunk's end is scanned whole, so that its quotes
        // read alike whatever the chunks.
        if (s.quoted() || !newline || std::memchr(segment.data(), '"', segment.size()) != nullptr) {
            s.ScanQuotes(segment);
        }
        if (s.pending.size() + segment.size() > kMaxLineBytes) {
            if (s.quoted()) throw s.UnclosedQuote();
            throw PriceFileError(s.line, Msg("the line is too long (over 1 MiB)"));
        }
        if (newline && !s.quoted()) s.quote = State::Quote::kFieldStart;
        if (!newline) {
            s.pending.append(segment);
        } else if (s.quoted()) {
            s.pending.append(segment) += '\n';
            ++s.line;
        } else if (s.pending.empty()) {
            s.Record(segment, false, s.ascii_chunk);
            s.record_line = ++s.line;
        } else {
            s.pending.append(segment);
            s.Record(s.pending, false);
            s.pending.clear();
            s.record_line = ++s.line;
        }
    }
    return !s.again;
}

PriceFileReader::Reading PriceFileReader::ReadAgainAs() const { return state_->again.value_or(Reading{}); }

std::optional<std::vector<Stock>> PriceFileReader::Finish() {
    State& s = *state_;
    if (s.byte_order == State::ByteOrder::kUnknown && !s.FeedText(s.start)) return std::nullopt;
    if (s.utf16 && !s.utf16->whole()) throw s.BrokenUtf16();
    if (!s.pending.empty() || s.quoted()) s.Record(s.pending, s.quoted());
    if (!s.columns) {
        throw PriceFileError(0, Msg("no header line names a close column (Close, 終値) and a volume column (Volume, 出来高)"));
    }
    if (s.again) return std::nullopt;
    if (s.stocks.empty()) s.stocks.push_back({std::nullopt, TradingDays(s.arena), {}});
    std::vector<Stock> stocks;
    stocks.reserve(s.stocks.size());
    for (State::StockSoFar& stock : s.stocks) stocks.push_back(s.Finish(stock));
    return stocks;
}

// The stock's report from its days, counted or kept.
Stock PriceFileReader::State::Finish(StockSoFar& so_far) {
    Stock stock{std::move(so_far.code), std::move(so_far.name), std::move(so_far.days), {}, std::nullopt};
    const Backtest* counted = stock.days.empty() ? so_far.backtest : nullptr;
    const bool any_day = counted != nullptr || !stock.days.empty();
    try {
        if (counted != nullptr) {
            if (counted->days() < 4) throw TooFewDays(counted->days());
            stock.report = counted->Finish();
        } else if (keep == Keep::kDaysToJoin) {
            SortAndCheckDates(stock.days);
        } else {
            CheckDays(stock.days);
            stock.report = RunBacktest(stock.days);
            if (keep == Keep::kReportsOnly) stock.days = TradingDays(arena);
        }
    } catch (const PriceFileError& fault) {
        // One stock of a market file spoils only its own report.
        if (columns->code == kNone || !any_day) throw;
        stock.fault = fault;
        stock.days = TradingDays();
    }
    return stock;
}

void PriceFileReader::State::ScanQuotes(std::string_view segment) {
    // Until the header is found, any of the separators it may use.
    const auto separates = [this](char c) {
        return columns ? c == columns->separator : c == ',' || c == '\t' || c == ';';
    };
    for (const char c : segment) {
        switch (quote) {
            case Quote::kFieldStart:
                if (c == '"') {
                    quote = Quote::kQuoted;
                    quote_line = line;
                } else if (!separates(c)) {
                    quote = Quote::kUnquoted;
                }
                break;
            case Quote::kUnquoted:
                if (separates(c)) quote = Quote::kFieldStart;
                break;
            case Quote::kQuoted:
                if (c == '"') quote = Quote::kQuoteInQuoted;
                break;
            case Quote::kQuoteInQuoted:
                quote = c == '"' ? Quote::kQuoted : separates(c) ? Quote::kFieldStart : Quote::kUnquoted;
                break;
        }
    }
}

void PriceFileReader::State::Record(std::string_view record, bool unclosed_quote, bool ascii) {
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    const std::optional<std::string_view> text = Decoded(record, ascii);
    if (!text) return;
    if (!columns) {
        if (record_line > kHeaderSearchLines) {
            throw PriceFileError(0, Msg("no header line in the first {1} names a close column (Close, 終値) and a "
                                            "volume column (Volume, 出来高)",
                                            std::to_string(kHeaderSearchLines)));
        }
        columns = HeaderColumns(*text, splitter);
        header_line = record_line;
        return;
    }
    try {
        const bool footer_before = footer.has_value();
        Row(*text);
        // A quote left open to the end took the lines after it: no footer.
        if (unclosed_quote && footer && !footer_before) throw UnclosedQuote();
    } catch (const PriceFileError&) {
        if (unclosed_quote) throw UnclosedQuote();
        throw;
    }
}

// The record as UTF-8, or nullopt when the file must be read again as
// Shift_JIS. A file is UTF-8 unless some line is not; the lines that are
// ASCII read the same either way.
std::optional<std::string_view> PriceFileReader::State::Decoded(std::string_view record, bool ascii) {
    if (decoding == Decoding::kShiftJis) {
        if (!shift_jis->Decode(record, decoded)) throw NeitherEncoding(record_line);
        return decoded;
    }
    if (ascii || IsAscii(record)) return record;
    const bool utf8 = IsUtf8(record);
    if (decoding != Decoding::kUtf8) {
        if (!shift_jis) shift_jis.emplace();
        const bool shift_jis_too = shift_jis->Decode(record, decoded);
        if (!utf8 && !shift_jis_too) throw NeitherEncoding(record_line);
        if (!utf8 && decoding == Decoding::kAmbiguous) {
            again = AsShiftJis();
            return std::nullopt;
        }
        if (!utf8) {
            decoding = Decoding::kShiftJis;
            return decoded;
        }
        decoding = shift_jis_too ? Decoding::kAmbiguous : Decoding::kUtf8;
    }
    if (!utf8) throw NeitherEncoding(record_line);
    if (record_line == 1 && record.substr(0, 3) == kByteOrderMark) record.remove_prefix(3);
    return record;
}

// Lines under the last row that are short or notes are a footer, and are
// dropped; among the rows, the first of them is a fault.
void PriceFileReader::State::Row(std::string_view text) {
    if (Trimmed(text).empty()) return;
    const std::size_t needed = columns->needed();
    const std::size_t most = std::max(needed, static_cast<std::size_t>(std::max(columns->name, 0))) + 1;
    const std::span<const std::string_view> fields = splitter.Split(text, columns->separator, most);
    const bool note = IsNote(text);
    if (note || fields.size() <= needed) {
        if (!footer) {
            footer = note ? PriceFileError(record_line, Msg("a note (※, #, 注) comes before more rows"))
                          : PriceFileError(record_line, Msg("the row has {1} fields, too few for the header's columns",
                                                            std::to_string(fields.size())));
        }
        return;
    }
    if (footer) throw *footer;
    if (columns->date == kNone) {
        if (!ReadDate(fields[0])) {
            throw PriceFileError(header_line, Msg("no date column (Date, 日付, 日付け, 年月日), and the first "
                                                  "column does not hold dates"));
        }
        columns->date = 0;
    }
    const std::string_view date_cell = fields[static_cast<std::size_t>(columns->date)];
    // A market's rows come a day at a time: the date is mostly the last one.
    if (!last_date || date_cell != last_date_cell) {
        last_date = ReadDate(date_cell);
        if (!last_date) throw PriceFileError(record_line, Msg("the date {1} cannot be read", Quoted(date_cell)));
        last_date_cell.assign(date_cell);
    }
    const std::optional<int> date = last_date;
    const std::string_view close = fields[static_cast<std::size_t>(columns->close)];
    if (IsNoTrade(close)) return;
    const std::string_view volume = fields[static_cast<std::size_t>(columns->volume)];
    const double close_value = CellValue(close, Column::kClose, record_line);
    const double volume_value = CellValue(volume, Column::kVolume, record_line);
    if (record_line > std::numeric_limits<std::uint32_t>::max()) {
        throw PriceFileError(record_line, Msg("the file has too many lines"));
    }
    const std::string_view code = columns->code == kNone ? std::string_view() : fields[static_cast<std::size_t>(columns->code)];
    const std::size_t stock = StockOf(code);
    if (columns->name != kNone && stocks[stock].name.empty() && static_cast<std::size_t>(columns->name) < fields.size()) {
        stocks[stock].name = WithoutBlanks(fields[static_cast<std::size_t>(columns->name)]);
    }
    AddDay(stock, {close_value, volume_value, *date, static_cast<std::uint32_t>(record_line)});
}

// A stock whose rows leave date order can still be sorted while every day
// counted is among the last three its backtest holds; after that, the file
// is read again keeping the days.
void PriceFileReader::State::AddDay(std::size_t stock, const TradingDay& day) {
    TradingDays& days = stocks[stock].days;
    if (keep != Keep::kReportsOnly || !days.empty()) {
        days.push_back(day);
        return;
    }
    Backtest*& counted = stocks[stock].backtest;
    if (counted == nullptr) counted = new (arena->Allocate(sizeof(Backtest), alignof(Backtest))) Backtest();
    Backtest& backtest = *counted;
    if (backtest.days() == 0 || day.date > backtest.last_days().back().date) {
        backtest.Add(day);
    } else if (backtest.days() > backtest.last_days().size()) {
        again = KeepingDays();
    } else {
        for (const TradingDay& earlier : backtest.last_days()) days.push_back(earlier);
        days.push_back(day);
    }
}

std::size_t PriceFileReader::State::StockOf(std::string_view code) {
    if (columns->code == kNone) {
        if (stocks.empty()) {
            stocks.push_back({std::nullopt, TradingDays(arena), {}});
        }
        return 0;
    }
    code = StockCode(code, code_buffer);
    // Rows of one stock often come together, and a market's days come one
    // after another in the same order of codes: the last stock or the one
    // after it (or the first, after the last) is mostly the one, without a
    // look-up.
    const std::size_t next = last_stock + 1 < stocks.size() ? last_stock + 1 : 0;
    for (const std::size_t guess : {last_stock, next}) {
        if (guess < stocks.size() && *stocks[guess].code == code) {
            last_stock = guess;
            return guess;
        }
    }
    auto at = stock_of_code.find(code);
    if (at == stock_of_code.end()) {
        at = stock_of_code.emplace(std::string(code), stocks.size()).first;
        stocks.push_back({std::string(code), TradingDays(arena), {}});
    }
    last_stock = at->second;
    return last_stock;
}

// The stocks as asked for, when they were read again keeping their days.
std::vector<Stock> Kept(std::vector<Stock> stocks, PriceFileReader::Keep keep) {
    if (keep == PriceFileReader::Keep::kReportsOnly) {
        for (Stock& stock : stocks) {
            if (!stock.days.empty()) stock.days = TradingDays();
        }
    }
    return stocks;
}

// Each reading again moves towards Shift_JIS with the days kept, which is
// never read again: three readings at the most.
constexpr int kReadings = 3;

std::vector<Stock> ReadPriceFile(std::string_view bytes, std::size_t chunk, PriceFileReader::Keep keep) {
    PriceFileReader::Reading reading{PriceFileReader::Text::kUtf8OrShiftJis, keep};
    for (int attempt = 0; attempt < kReadings; ++attempt) {
        PriceFileReader reader(reading);
        bool whole = true;
        for (std::size_t at = 0; at < bytes.size() && whole; at += chunk) whole = reader.Feed(bytes.substr(at, chunk));
        if (whole) {
            if (std::optional<std::vector<Stock>> stocks = reader.Finish()) return Kept(std::move(*stocks), keep);
        }
        reading = reader.ReadAgainAs();
    }
    throw NeitherEncoding(0);  // not reached
}

std::vector<Stock> ReadPriceFile(std::FILE* file, PriceFileReader::Keep keep) {
    // A pipe is read once: its days are kept, in case its rows leave date order.
    const bool seekable = std::fseek(file, 0, SEEK_CUR) == 0;
    PriceFileReader::Reading reading{PriceFileReader::Text::kUtf8OrShiftJis,
                                     seekable || keep != PriceFileReader::Keep::kReportsOnly ? keep : PriceFileReader::Keep::kDays};
    std::vector<char> buffer(1 << 16);
    for (int attempt = 0; attempt < kReadings; ++attempt) {
        PriceFileReader reader(reading);
        bool whole = true;
        std::size_t n = 0;
        while (whole && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            whole = reader.Feed({buffer.data(), n});
        }
        if (std::ferror(file)) throw PriceFileError(0, Msg("cannot be read: {1}", messages::SystemError(errno)));
        if (whole) {
            if (std::optional<std::vector<Stock>> stocks = reader.Finish()) return Kept(std::move(*stocks), keep);
        }
        reading = reader.ReadAgainAs();
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            throw PriceFileError(0, Msg("the text turns out to be Shift_JIS after lines read as UTF-8, and a pipe "
                                        "cannot be read again: give the file by its name"));
        }
    }
    throw NeitherEncoding(0);  // not reached
}

}  // namespace backtest
