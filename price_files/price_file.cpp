#include "price_files/price_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>

#include <sys/stat.h>

#include "counting/counting.h"
#include "forecast/forecast.h"
#include "price_files/cells.h"
#include "price_files/dates.h"
#include "price_files/fields.h"
#include "price_files/price_file_messages.h"
#include "price_files/stock_title.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

// The value the rules see for a cell, as forecast::RuleValue gives it. That
// is the number read back from its rewritten text, which is the number as
// read: FormatNumber writes every finite value so that it reads back equal
// (the fuzzer holds it to that), so the text need not be written here.
double CellValue(std::string_view cell, CellColumn column, std::size_t line) {
    const CellNumber number = ReadCellNumber(cell);
    // Quote sites write "-" for a day whose volume they do not have.
    if (number.fault == CellNumber::Fault::kNotANumber && column == CellColumn::kVolume && WithoutBlanks(cell) == "-") {
        return 0.0;
    }
    if (number.fault == CellNumber::Fault::kNotANumber) throw NotANumber(line, column, cell);
    if (number.fault == CellNumber::Fault::kTooLarge) throw TooLarge(line, column, cell);
    return number.value;
}

// Hashes codes as views too, so that finding a row's stock copies nothing.
struct CodeHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view code) const { return std::hash<std::string_view>{}(code); }
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether `keep` has stocks counted as their days come, keeping none or
// only their last three.
bool CountsAsItReads(PriceFileReader::Keep keep) {
    return keep == PriceFileReader::Keep::kReportsOnly || keep == PriceFileReader::Keep::kLastDays;
}

// Of a stock whose days were kept, what `keep` asks to keep once it is
// reported: nothing, or its last three days on the latest scale.
TradingDays LastDaysOf(const Stock& stock, PriceFileReader::Keep keep, std::shared_ptr<DayArena> arena) {
    TradingDays last(std::move(arena));
    if (keep != PriceFileReader::Keep::kLastDays) return last;
    const std::size_t count = stock.days.size();
    for (std::size_t i = count > 3 ? count - 3 : 0; i < count; ++i) last.push_back(OnLatestScale(stock.days[i], stock.report));
    return last;
}

// A day's adjusted close ÷ its close; NaN where its row had no adjusted close.
struct AdjustedFactor {
    int date;
    double factor;
};

// Each day whose row had no adjusted close put on the adjusted scale by the
// factor of the nearest day that had one (the later on a tie), so that the
// report is the same whatever order the rows came in; a stock with none
// stays as its file has it. `days` are sorted by date, no date twice, and
// `factors` hold one for each.
void FillAdjustedGaps(TradingDays& days, std::vector<AdjustedFactor>& factors) {
    if (std::none_of(factors.begin(), factors.end(), [](const AdjustedFactor& f) { return std::isnan(f.factor); })) return;
    std::sort(factors.begin(), factors.end(), [](const AdjustedFactor& a, const AdjustedFactor& b) { return a.date < b.date; });
    const std::size_t count = std::min(days.size(), factors.size());
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> later(count, kNone);
    for (std::size_t i = count, next = kNone; i-- > 0;) {
        if (!std::isnan(factors[i].factor)) next = i;
        later[i] = next;
    }
    std::size_t earlier = kNone;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isnan(factors[i].factor)) {
            earlier = i;
            continue;
        }
        std::size_t nearest = later[i];
        if (earlier != kNone &&
            (nearest == kNone || DayNumber(days[i].date) - DayNumber(days[earlier].date) <
                                     DayNumber(days[nearest].date) - DayNumber(days[i].date))) {
            nearest = earlier;
        }
        if (nearest == kNone) return;
        const double factor = factors[nearest].factor;
        days[i].close *= factor;
        days[i].volume /= factor;
    }
}

// The one stock of a file without a code column named by its title line,
// as it stands in a cell or spread over several: "9433 ＫＤＤＩ（株）".
void NameByTitle(std::vector<Stock>& stocks, std::string_view title) {
    if (stocks.size() != 1 || title.empty()) return;
    std::string text;
    for (const char c : title) {
        if (c != '"') text += c == ',' || c == ';' || c == '\t' ? ' ' : c;
    }
    const std::optional<StockTitle> named = TitleOf(text);
    if (!named) return;
    stocks.front().code = named->code;
    if (stocks.front().name.empty()) stocks.front().name = named->name;
    stocks.front().titled = true;
}

}  // namespace

struct PriceFileReader::State {
    explicit State(Reading reading)
        : keep(reading.keep),
          fewest_days(reading.fewest_days),
          splits(reading.splits),
          backwards_allowed(reading.backwards_allowed),
          backwards(reading.backwards),
          only_code(std::move(reading.only_code)) {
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
    std::string head;   // the first four bytes, which tell a workbook
    std::optional<std::size_t> close_only_line;  // a header line that lacks only a volume column
    std::optional<Utf16Decoder> utf16;
    std::string utf16_text;  // a chunk as UTF-8
    Keep keep = Keep::kDays;
    std::size_t fewest_days = 4;
    Splits splits = Splits::kTaken;
    std::optional<Reading> again;  // how the file must be read anew
    bool backwards_allowed = false;
    bool backwards = false;
    bool row_seen = false;  // reading backwards: the footer, if any, is behind
    std::optional<std::string> only_code;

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
    bool found_date_column = false;  // the first column, by its first date, not by its name
    // Which rows so far had an adjusted close and which had a gap in it: a
    // stock counted as its days come can take only one of the two.
    bool adjusted_seen = false;
    bool adjusted_gap_seen = false;
    std::string header_text;  // repeated on every page of a table pasted page by page
    std::string title;        // the first line before the header, which may name the stock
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
        // With an adjusted close and days kept, each day's adjusted ÷ raw
        // close, NaN where its row had none, for the gaps to be filled.
        std::vector<AdjustedFactor> factors;
        std::size_t first_line = 0;  // where the stock's first row is, which orders the stocks
    };
    std::vector<StockSoFar> stocks;
    std::unordered_map<std::string, std::size_t, CodeHash, std::equal_to<>> stock_of_code;
    std::size_t last_stock = 0;  // rows of one stock often come together
    // The last row's date cell, and what it read as: kept in place, for a
    // string assigned each day cost a stock's reading a fiftieth.
    std::array<char, 32> last_date_bytes{};
    std::size_t last_date_size = 0;
    std::optional<int> last_date;
    std::string code_buffer;
    std::optional<PriceFileError> footer;  // the first line that may be a footer, as the fault it is if not

    bool quoted() const { return quote == Quote::kQuoted; }
    void ScanQuotes(std::string_view segment);
    void Record(std::string_view record, bool unclosed_quote, bool ascii = false);
    std::size_t StockOf(std::string_view code);
    void AddDay(std::size_t stock, const TradingDay& day, double factor);
    Stock Finish(StockSoFar& stock);
    Text TextSoFar() const { return decoding == Decoding::kShiftJis ? Text::kShiftJis : Text::kUtf8OrShiftJis; }
    Reading AsShiftJis() const {
        return {Text::kShiftJis, keep, fewest_days, splits, backwards_allowed, backwards, header_line, only_code};
    }
    Reading KeepingDays() const { return {TextSoFar(), Keep::kDays, fewest_days, splits, false, false, 0, only_code}; }
    Reading Backwards() const { return {TextSoFar(), keep, fewest_days, splits, true, true, header_line, only_code}; }
    // A stock whose rows go back in time, in a file read forwards that can
    // be read from its end.
    bool MayReadBackwards(int date, int counted_to) const {
        return backwards_allowed && !backwards && !utf16 && date < counted_to;
    }
    std::optional<std::string_view> Decoded(std::string_view record, bool ascii);
    void Row(std::string_view text);
    double Adjust(std::span<const std::string_view> fields, double& close, double& volume);
    bool FeedText(std::string_view bytes);
};

PriceFileReader::PriceFileReader() : PriceFileReader(Reading{}) {}

PriceFileReader::PriceFileReader(Reading reading) : state_(std::make_unique<State>(reading)) {}

PriceFileReader::~PriceFileReader() = default;

bool PriceFileReader::Feed(std::string_view bytes) {
    State& s = *state_;
    if (s.head.size() < 4) {
        s.head.append(bytes.substr(0, 4 - s.head.size()));
        // An Excel workbook, .xlsx (a zip) or .xls, whatever it is named.
        if (s.head == "PK\x03\x04" || s.head == "\xD0\xCF\x11\xE0") throw ExcelWorkbook();
    }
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
    if (!whole) throw HalfACharacter(s.line);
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
            if (s.quoted()) throw UnclosedQuote(s.quote_line);
            throw LineTooLong(s.line);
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

void PriceFileReader::NextLineIs(std::size_t line) { state_->line = state_->record_line = line; }

void PriceFileReader::ReadForwards() { state_->again = state_->KeepingDays(); }

std::optional<std::vector<Stock>> PriceFileReader::Finish() {
    State& s = *state_;
    if (s.byte_order == State::ByteOrder::kUnknown && !s.FeedText(s.start)) return std::nullopt;
    if (s.utf16 && !s.utf16->whole()) throw HalfACharacter(s.line);
    if (!s.pending.empty() || s.quoted()) s.Record(s.pending, s.quoted());
    if (!s.columns) {
        throw s.close_only_line ? NoVolumeColumn(*s.close_only_line) : NoHeader();
    }
    if (s.again) return std::nullopt;
    // The one stock asked for may have gone from the file: none, not a fault.
    if (s.stocks.empty() && s.only_code && s.columns->code != kNoColumn) return std::vector<Stock>();
    if (s.stocks.empty()) s.stocks.push_back({std::nullopt, TradingDays(s.arena), {}, nullptr, {}});
    // Read backwards, the stocks in the order their first rows stand.
    if (s.backwards) {
        std::stable_sort(s.stocks.begin(), s.stocks.end(),
                         [](const State::StockSoFar& a, const State::StockSoFar& b) { return a.first_line < b.first_line; });
    }
    std::vector<Stock> stocks;
    stocks.reserve(s.stocks.size());
    for (State::StockSoFar& stock : s.stocks) stocks.push_back(s.Finish(stock));
    if (s.columns->code == kNoColumn) NameByTitle(stocks, s.title);
    return stocks;
}

// The stock's report from its days, counted or kept.
Stock PriceFileReader::State::Finish(StockSoFar& so_far) {
    Stock stock{std::move(so_far.code), std::move(so_far.name), std::move(so_far.days), {}, nullptr, false};
    Backtest* counted = stock.days.empty() ? so_far.backtest : nullptr;
    const bool any_day = counted != nullptr || !stock.days.empty();
    try {
        if (counted != nullptr) {
            if (counted->days() < fewest_days) throw TooFewDays(counted->days());
            stock.report = counted->Finish();
            if (keep == Keep::kLastDays) {
                for (const TradingDay& day : counted->last_days()) stock.days.push_back(day);
            }
        } else if (keep == Keep::kDaysToJoin) {
            SortAndCheckDates(stock.days);
            FillAdjustedGaps(stock.days, so_far.factors);
        } else {
            CheckDays(stock.days, fewest_days);
            FillAdjustedGaps(stock.days, so_far.factors);
            stock.report = RunBacktest(stock.days, {}, splits);
            if (CountsAsItReads(keep)) stock.days = LastDaysOf(stock, keep, arena);
        }
    } catch (const PriceFileError& fault) {
        // One stock of a market file spoils only its own report.
        if (columns->code == kNoColumn || !any_day) throw;
        stock.fault = std::make_unique<PriceFileError>(fault);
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
            throw close_only_line ? NoVolumeColumn(*close_only_line) : NoHeaderInFirstLines();
        }
        columns = HeaderColumns(*text, splitter);
        header_line = record_line;
        if (!columns && title.empty()) title.assign(text->substr(0, 256));
        if (!columns && !close_only_line && NamesColumn(*text, splitter, kCloseNames)) close_only_line = record_line;
        if (columns) header_text.assign(Trimmed(*text));
        return;
    }
    try {
        const bool footer_before = footer.has_value();
        Row(*text);
        // A quote left open to the end took the lines after it: no footer.
        if (unclosed_quote && footer && !footer_before) throw UnclosedQuote(quote_line);
    } catch (const PriceFileError&) {
        // Read backwards, a fault is named as the file read forwards names
        // it: the first in the file, which may be further up.
        if (backwards) {
            again = KeepingDays();
            return;
        }
        if (unclosed_quote) throw UnclosedQuote(quote_line);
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
    if (decoding != Decoding::kUtf8 && utf8) {
        // Whether it could be Shift_JIS too is all that matters, and the
        // bytes' shape tells it without the converter: a shape the converter
        // refuses only keeps the file ambiguous a line longer.
        decoding = HasShiftJisShape(record) ? Decoding::kAmbiguous : Decoding::kUtf8;
    } else if (decoding != Decoding::kUtf8) {
        if (!shift_jis) shift_jis.emplace();
        if (!shift_jis->Decode(record, decoded)) throw NeitherEncoding(record_line);
        if (decoding == Decoding::kAmbiguous) {
            again = AsShiftJis();
            return std::nullopt;
        }
        decoding = Decoding::kShiftJis;
        return decoded;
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
    const std::size_t most =
        static_cast<std::size_t>(std::max({static_cast<int>(needed), columns->name, columns->adjusted_close,
                                           columns->adjusted_volume})) + 1;
    const std::span<const std::string_view> fields = splitter.Split(text, columns->separator, most);
    const bool note = IsNote(text);
    if (note || fields.size() <= needed) {
        // Backwards, the footer comes first; such a line above a row is a
        // fault, which the file read forwards names.
        if (backwards) {
            if (row_seen) again = KeepingDays();
            return;
        }
        if (!footer) {
            footer = note ? NoteBeforeRows(record_line) : TooFewFields(record_line, fields.size());
        }
        return;
    }
    if (footer) throw *footer;
    row_seen = true;
    if (columns->date == kNoColumn) {
        if (!ReadDate(fields[0])) {
            throw NoDateColumn(header_line);
        }
        columns->date = 0;
        found_date_column = true;
    }
    const std::string_view date_cell = fields[static_cast<std::size_t>(columns->date)];
    // A market's rows come a day at a time: the date is mostly the last one.
    if (!last_date || date_cell.size() != last_date_size ||
        !SameShortText(date_cell, std::string_view(last_date_bytes.data(), last_date_size))) {
        last_date = found_date_column ? ReadDate(date_cell) : ReadDateCell(date_cell);
        // The header again, as every page of a table pasted page by page has it.
        if (!last_date && Trimmed(text) == header_text) return;
        if (!last_date) throw UnreadableDate(record_line, date_cell);
        // A longer cell is read anew each row: its size matches none kept.
        const bool fits = date_cell.size() <= last_date_bytes.size();
        if (fits) std::copy(date_cell.begin(), date_cell.end(), last_date_bytes.begin());
        last_date_size = fits ? date_cell.size() : std::numeric_limits<std::size_t>::max();
    }
    const std::optional<int> date = last_date;
    const std::string_view close = fields[static_cast<std::size_t>(columns->close)];
    if (IsNoTrade(close)) return;
    const std::string_view volume = fields[static_cast<std::size_t>(columns->volume)];
    double close_value = CellValue(close, CellColumn::kClose, record_line);
    double volume_value = CellValue(volume, CellColumn::kVolume, record_line);
    const double factor = Adjust(fields, close_value, volume_value);
    if (again) return;
    if (record_line > std::numeric_limits<std::uint32_t>::max()) {
        throw TooManyLines(record_line);
    }
    const std::string_view code = columns->code == kNoColumn ? std::string_view() : fields[static_cast<std::size_t>(columns->code)];
    if (only_code && columns->code != kNoColumn && StockCode(code, code_buffer) != *only_code) return;
    const std::size_t stock = StockOf(code);
    if (columns->name != kNoColumn && static_cast<std::size_t>(columns->name) < fields.size()) {
        // The first name in the file: backwards, the last one met.
        const std::string_view name = WithoutBlanks(fields[static_cast<std::size_t>(columns->name)]);
        if (backwards ? !name.empty() && name != stocks[stock].name : stocks[stock].name.empty()) {
            stocks[stock].name = name;
        }
    }
    if (backwards) stocks[stock].first_line = record_line;
    AddDay(stock, {close_value, volume_value, *date, static_cast<std::uint32_t>(record_line)}, factor);
}

// On the scale of the adjusted close where the file gives one, so that a
// split is no move: the close is the adjusted close, the volume the adjusted
// volume or else the volume times close / adjusted close. Gives the factor
// (adjusted ÷ close), or NaN for a row whose adjusted close is a gap (empty,
// 0 or a mark of no value: not yet published, a holiday), which takes its
// factor from the nearest row that has one (FillAdjustedGaps) and is left
// raw meanwhile. A stock counted as its days come cannot wait for that
// row: a gap beside an adjusted close has the file read again keeping days.
double PriceFileReader::State::Adjust(std::span<const std::string_view> fields, double& close, double& volume) {
    if (columns->adjusted_close == kNoColumn) return 1;
    const auto cell_at = [&fields](int column) {
        const auto at = static_cast<std::size_t>(column);
        return at < fields.size() ? fields[at] : std::string_view();
    };
    const std::string_view cell = cell_at(columns->adjusted_close);
    const CellNumber adjusted_close = ReadCellNumber(cell);
    if (adjusted_close.fault == CellNumber::Fault::kTooLarge) throw TooLarge(record_line, CellColumn::kAdjustedClose, cell);
    const bool gap = IsNoTrade(cell) || (adjusted_close.fault == CellNumber::Fault::kNone && adjusted_close.value == 0);
    if (!gap && !(adjusted_close.fault == CellNumber::Fault::kNone && adjusted_close.value > 0)) {
        throw NotANumber(record_line, CellColumn::kAdjustedClose, cell);
    }
    (gap ? adjusted_gap_seen : adjusted_seen) = true;
    if (adjusted_seen && adjusted_gap_seen && CountsAsItReads(keep)) {
        again = KeepingDays();
        return 1;
    }
    if (gap) return std::numeric_limits<double>::quiet_NaN();
    if (columns->adjusted_volume != kNoColumn && !IsNoTrade(cell_at(columns->adjusted_volume))) {
        volume = CellValue(cell_at(columns->adjusted_volume), CellColumn::kAdjustedVolume, record_line);
    } else {
        volume = volume * close / adjusted_close.value;
        if (!std::isfinite(volume)) throw TooLarge(record_line, CellColumn::kVolume, cell_at(columns->volume));
    }
    const double factor = adjusted_close.value / close;
    close = adjusted_close.value;
    return factor;
}

// A stock whose rows leave date order can still be sorted while every day
// counted is among the last three its backtest holds, as they were read;
// after that, or once a split has put them on another scale, the file is
// read again keeping the days.
void PriceFileReader::State::AddDay(std::size_t stock, const TradingDay& day, double factor) {
    TradingDays& days = stocks[stock].days;
    if (!CountsAsItReads(keep) || !days.empty()) {
        days.push_back(day);
        if (columns->adjusted_close != kNoColumn && !CountsAsItReads(keep)) stocks[stock].factors.push_back({day.date, factor});
        return;
    }
    Backtest*& counted = stocks[stock].backtest;
    if (counted == nullptr) counted = new (arena->Allocate(sizeof(Backtest), alignof(Backtest))) Backtest(*arena, splits);
    Backtest& backtest = *counted;
    if (backtest.days() == 0 || day.date > backtest.last_date()) {
        backtest.Add(day);
    } else if (MayReadBackwards(day.date, backtest.last_date())) {
        again = Backwards();
    } else if (backtest.days() > backtest.last_days().size() || backtest.rescaled() || backtest.holding()) {
        again = KeepingDays();
    } else {
        for (const TradingDay& earlier : backtest.last_days()) days.push_back(earlier);
        days.push_back(day);
    }
}

std::size_t PriceFileReader::State::StockOf(std::string_view code) {
    if (columns->code == kNoColumn) {
        if (stocks.empty()) {
            stocks.push_back({std::nullopt, TradingDays(arena), {}, nullptr, {}});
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
        if (guess < stocks.size() && SameShortText(*stocks[guess].code, code)) {
            last_stock = guess;
            return guess;
        }
    }
    auto at = stock_of_code.find(code);
    if (at == stock_of_code.end()) {
        at = stock_of_code.emplace(std::string(code), stocks.size()).first;
        stocks.push_back({std::string(code), TradingDays(arena), {}, nullptr, {}, record_line});
    }
    last_stock = at->second;
    return last_stock;
}

namespace {

// The stocks as asked for, when they were `read` keeping days that `keep`
// does not ask for; one arena holds what is left of them.
std::vector<Stock> Kept(std::vector<Stock> stocks, PriceFileReader::Keep read, PriceFileReader::Keep keep) {
    if (read == keep || !CountsAsItReads(keep)) {
        return stocks;
    }
    const auto arena = std::make_shared<DayArena>();
    for (Stock& stock : stocks) {
        if (!stock.days.empty()) stock.days = LastDaysOf(stock, keep, arena);
    }
    return stocks;
}

// Reads a file from its start as `reading` asks, reading it again as the
// reader asks until it is read whole: each reading again moves towards
// Shift_JIS with the days kept, which is never read again, by way of a
// reading backwards at the most once, so five readings at the most. `feed` gives the reader every byte and says whether it took
// them all; `rewind` makes the next `feed` start again.
std::vector<Stock> ReadAgainAsAsked(PriceFileReader::Reading reading, PriceFileReader::Keep keep,
                                    const std::function<bool(PriceFileReader&, const PriceFileReader::Reading&)>& feed,
                                    const std::function<void()>& rewind) {
    constexpr int kReadings = 5;
    for (int attempt = 0; attempt < kReadings; ++attempt) {
        PriceFileReader reader(reading);
        if (feed(reader, reading)) {
            if (std::optional<std::vector<Stock>> stocks = reader.Finish()) return Kept(std::move(*stocks), reading.keep, keep);
        }
        reading = reader.ReadAgainAs();
        rewind();
    }
    throw NeitherEncoding(0);  // not reached
}

}  // namespace

std::vector<Stock> ReadPriceFile(std::string_view bytes, std::size_t chunk, PriceFileReader::Keep keep, Splits splits) {
    const auto feed = [&](PriceFileReader& reader, const PriceFileReader::Reading&) {
        bool whole = true;
        for (std::size_t at = 0; at < bytes.size() && whole; at += chunk) whole = reader.Feed(bytes.substr(at, chunk));
        return whole;
    };
    return ReadAgainAsAsked({PriceFileReader::Text::kUtf8OrShiftJis, keep, 4, splits, false, false, 0, std::nullopt}, keep,
                            feed, [] {});
}

namespace {

// A regular file's size and time of change: a file cut or written to while
// it is read would give a report of a file that never was. None for pipes,
// devices and the like, which change as they are read.
struct Snapshot {
    long long size;
    long long seconds;
    long long nanoseconds;
    bool operator==(const Snapshot&) const = default;
};

std::optional<Snapshot> SnapshotOf(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0) return std::nullopt;
    return Snapshot{status.st_size, status.st_mtime, 0};
#else
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return Snapshot{status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
#endif
}

}  // namespace

namespace {

void StopIfAsked(const std::atomic<bool>* stop) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw ReadingStopped();
}

bool SeekTo(std::FILE* file, long long offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// A regular file read backwards (PriceFileReader::Reading): its lines up to
// `header_line` as they stand, then each other from the last up. False where
// the reader asks for another reading, or a line may run on into the next.
bool FeedBackwards(PriceFileReader& reader, std::FILE* file, std::size_t header_line, std::vector<char>& buffer,
                   const std::atomic<bool>* stop) {
    const auto read = [&](long long at, std::size_t size) {
        if (!SeekTo(file, at)) throw CannotRead(errno);
        const std::size_t n = std::fread(buffer.data(), 1, size, file);
        if (std::ferror(file)) throw CannotRead(errno);
        return n;
    };
    // The lines up to the header, and where the rows start.
    std::size_t lines = 0;
    long long data_start = -1, offset = 0;
    while (data_start < 0) {
        StopIfAsked(stop);
        const std::size_t n = read(offset, buffer.size());
        if (n == 0) return true;  // nothing under the header
        std::size_t take = n;
        for (std::size_t i = 0; i < n && data_start < 0; ++i) {
            if (buffer[i] == '\n' && ++lines == header_line) {
                data_start = offset + static_cast<long long>(i) + 1;
                take = i + 1;
            }
        }
        if (!reader.Feed({buffer.data(), take})) return false;
        offset += static_cast<long long>(n);
    }
    // The number of the last line, and where the file ends.
    std::size_t last_line = header_line;
    long long end = data_start;
    char last_byte = '\n';
    for (std::size_t n; (n = read(end, buffer.size())) > 0; end += static_cast<long long>(n)) {
        StopIfAsked(stop);
        last_line += static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n), '\n'));
        last_byte = buffer[n - 1];
    }
    if (last_byte != '\n') ++last_line;
    // Each line from the last up, with its own line break.
    std::string carry, line;
    std::size_t number = last_line;
    bool at_end = true;  // a file that ends with a line break has no line after it
    const auto give = [&](std::string_view piece) {
        if (std::exchange(at_end, false) && piece.empty() && last_byte == '\n') return true;
        if (std::count(piece.begin(), piece.end(), '"') % 2 != 0) {
            reader.ReadForwards();
            return false;
        }
        line.assign(piece) += '\n';
        reader.NextLineIs(number--);
        return reader.Feed(line);
    };
    for (long long pos = end; pos > data_start;) {
        StopIfAsked(stop);
        const auto size = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(buffer.size()), pos - data_start));
        pos -= static_cast<long long>(size);
        if (read(pos, size) != size) throw CannotRead(errno);
        std::size_t piece_end = size;
        for (std::size_t i = size; i > 0; --i) {
            if (buffer[i - 1] != '\n') continue;
            carry.insert(0, buffer.data() + i, piece_end - i);
            if (!give(carry)) return false;
            carry.clear();
            piece_end = i - 1;
        }
        carry.insert(0, buffer.data(), piece_end);
        // A line too long for a row: the reading forwards names it.
        if (carry.size() > kMaxLineBytes) {
            reader.ReadForwards();
            return false;
        }
    }
    return give(carry);
}

}  // namespace

namespace {

std::vector<Stock> ReadFile(std::FILE* file, PriceFileReader::Keep keep, std::size_t fewest_days, Splits splits,
                            const std::atomic<bool>* stop, const std::optional<std::string>& only_code) {
    const std::optional<Snapshot> before = SnapshotOf(file);
    // A pipe is read once: its days are kept, in case its rows leave date order.
    const bool seekable = std::fseek(file, 0, SEEK_CUR) == 0;
    const PriceFileReader::Keep first_keep =
        seekable || !CountsAsItReads(keep) ? keep : PriceFileReader::Keep::kDays;
    std::vector<char> buffer(1 << 16);
    const auto feed = [&](PriceFileReader& reader, const PriceFileReader::Reading& reading) {
        if (reading.backwards) return FeedBackwards(reader, file, reading.header_line, buffer, stop);
        bool whole = true;
        std::size_t n = 0;
        while (whole && (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
            StopIfAsked(stop);
            whole = reader.Feed({buffer.data(), n});
        }
        if (std::ferror(file)) throw CannotRead(errno);
        return whole;
    };
    const auto rewind = [file] {
        if (std::fseek(file, 0, SEEK_SET) != 0) throw PipeCannotBeReadAgain();
    };
    std::vector<Stock> stocks = ReadAgainAsAsked({PriceFileReader::Text::kUtf8OrShiftJis, first_keep, fewest_days, splits,
                                                  seekable && before.has_value(), false, 0, only_code},
                                                 keep, feed, rewind);
    if (before && SnapshotOf(file) != before) throw ChangedWhileRead();
    return stocks;
}

}  // namespace

std::vector<Stock> ReadPriceFile(std::FILE* file, PriceFileReader::Keep keep, std::size_t fewest_days, Splits splits,
                                 const std::atomic<bool>* stop) {
    return ReadFile(file, keep, fewest_days, splits, stop, std::nullopt);
}

std::vector<Stock> ReadStockOfFile(std::FILE* file, const std::optional<std::string>& code, Splits splits,
                                   const std::atomic<bool>* stop) {
    return ReadFile(file, PriceFileReader::Keep::kDays, 4, splits, stop, code);
}

}  // namespace backtest
