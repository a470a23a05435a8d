#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "backtest.h"
#include "forecast.h"

namespace backtest {
namespace {

// One record of the file and the line it starts on. A quoted field may hold
// line breaks, so a record can span lines.
struct Record {
    std::size_t line;
    std::string_view text;
};

class RecordReader {
public:
    explicit RecordReader(std::string_view text) : text_(text) {}

    std::optional<Record> Next() {
        if (pos_ >= text_.size()) return std::nullopt;
        const std::size_t start = pos_;
        const std::size_t line = line_;
        bool quoted = false;
        while (pos_ < text_.size() && (quoted || text_[pos_] != '\n')) {
            if (text_[pos_] == '"') quoted = !quoted;
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        std::string_view record = text_.substr(start, pos_ - start);
        if (pos_ < text_.size()) {
            ++pos_;  // the line feed
            ++line_;
        }
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        return Record{line, record};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

// Splits records into fields at a separator. A field that starts with a
// quote runs to the closing quote, two quotes inside standing for one. The
// fields are views into the record, but for quoted fields that had to be
// rewritten, which live in the splitter until the next record.
class FieldSplitter {
public:
    const std::vector<std::string_view>& Split(std::string_view record, char separator) {
        fields_.clear();
        rewritten_.clear();
        std::size_t pos = 0;
        while (true) {
            std::size_t end = 0;
            if (pos < record.size() && record[pos] == '"') {
                end = Quoted(record, pos, separator);
            } else {
                end = std::min(record.find(separator, pos), record.size());
                fields_.push_back(record.substr(pos, end - pos));
            }
            if (end >= record.size()) break;
            pos = end + 1;
        }
        return fields_;
    }

private:
    // Adds the quoted field at `pos`; returns where it ends.
    std::size_t Quoted(std::string_view record, std::size_t pos, char separator) {
        const std::size_t close = record.find('"', pos + 1);
        const std::size_t end = std::min(record.find(separator, close == record.npos ? pos : close), record.size());
        if (close != record.npos && close + 1 == end) {
            fields_.push_back(record.substr(pos + 1, close - pos - 1));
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
        fields_.push_back(field);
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

bool NameIs(std::string_view name, std::initializer_list<std::string_view> wanted) {
    name = Trimmed(name);
    return std::any_of(wanted.begin(), wanted.end(), [name](std::string_view candidate) {
        return std::equal(name.begin(), name.end(), candidate.begin(), candidate.end(), [](char a, char b) {
            const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            return lower(a) == lower(b);
        });
    });
}

constexpr int kNone = -1;

struct Columns {
    char separator = ',';
    int date = kNone;
    int close = kNone;
    int volume = kNone;
};

std::optional<Columns> HeaderColumns(std::string_view record, FieldSplitter& splitter) {
    for (const char separator : {',', '\t', ';'}) {
        const std::vector<std::string_view>& fields = splitter.Split(record, separator);
        Columns columns{separator};
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const std::string_view name = fields[static_cast<std::size_t>(i)];
            if (columns.date == kNone && NameIs(name, {"date", "日付", "日付け", "年月日"})) columns.date = i;
            if (columns.close == kNone && NameIs(name, {"close", "終値"})) columns.close = i;
            if (columns.volume == kNone && NameIs(name, {"volume", "出来高"})) columns.volume = i;
        }
        if (columns.close != kNone && columns.volume != kNone) return columns;
    }
    return std::nullopt;
}

// Reads up to `most` digits (at least one); returns the position after them.
std::optional<std::size_t> Digits(std::string_view text, std::size_t pos, std::size_t least, std::size_t most,
                                  int& value) {
    value = 0;
    std::size_t count = 0;
    while (pos < text.size() && count < most && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos++] - '0');
        ++count;
    }
    if (count < least) return std::nullopt;
    return pos;
}

std::optional<std::size_t> Literal(std::string_view text, std::optional<std::size_t> pos, std::string_view what) {
    if (!pos || text.substr(*pos, what.size()) != what) return std::nullopt;
    return *pos + what.size();
}

bool ValidDate(int year, int month, int day) {
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[static_cast<std::size_t>(month - 1)]) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// YYYY-MM-DD, YYYY/M/D or YYYY年M月D日, as YYYYMMDD.
std::optional<int> ReadDate(std::string_view text) {
    text = Trimmed(text);
    struct Form {
        std::string_view after_year, after_month, after_day;
        std::size_t least, most;
    };
    static constexpr Form kForms[] = {{"-", "-", "", 2, 2}, {"/", "/", "", 1, 2}, {"年", "月", "日", 1, 2}};
    for (const Form& form : kForms) {
        int year = 0, month = 0, day = 0;
        auto pos = Digits(text, 0, 4, 4, year);
        pos = Literal(text, pos, form.after_year);
        if (pos) pos = Digits(text, *pos, form.least, form.most, month);
        pos = Literal(text, pos, form.after_month);
        if (pos) pos = Digits(text, *pos, form.least, form.most, day);
        pos = Literal(text, pos, form.after_day);
        if (pos && *pos == text.size() && ValidDate(year, month, day)) return year * 10000 + month * 100 + day;
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

double CellNumber(std::string_view cell, std::string_view column, std::size_t line) {
    const forecast::NumberPrefix number = forecast::ReadNumberPrefix(cell);
    if (number.end == 0 || !forecast::IsBlank(cell.substr(number.end))) {
        throw PriceFileError(line, "the " + std::string(column) + " " + Quoted(cell) + " is not a number alone");
    }
    if (!number.value) {
        throw PriceFileError(line, "the " + std::string(column) + " " + Quoted(cell) + " is too large");
    }
    return *number.value;
}

// Files come newest first or oldest first; only others need a real sort.
void SortByDate(std::vector<TradingDay>& days, std::vector<std::size_t>& lines) {
    const auto earlier = [](const TradingDay& a, const TradingDay& b) { return a.date < b.date; };
    if (std::is_sorted(days.begin(), days.end(), earlier)) return;
    if (std::is_sorted(days.rbegin(), days.rend(), earlier)) {
        std::reverse(days.begin(), days.end());
        std::reverse(lines.begin(), lines.end());
        return;
    }
    std::vector<std::size_t> order(days.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&days](std::size_t a, std::size_t b) { return days[a].date < days[b].date; });
    std::vector<TradingDay> sorted_days;
    std::vector<std::size_t> sorted_lines;
    sorted_days.reserve(days.size());
    sorted_lines.reserve(days.size());
    for (const std::size_t i : order) {
        sorted_days.push_back(std::move(days[i]));
        sorted_lines.push_back(lines[i]);
    }
    days = std::move(sorted_days);
    lines = std::move(sorted_lines);
}

}  // namespace

std::vector<TradingDay> ReadPriceFile(std::string_view text) {
    RecordReader reader(text);
    FieldSplitter splitter;
    std::optional<Columns> columns;
    std::optional<Record> record;
    while (!columns && (record = reader.Next())) columns = HeaderColumns(record->text, splitter);
    if (!columns) throw PriceFileError(0, "no header line names a close column (Close, 終値) and a volume column (Volume, 出来高)");
    const std::size_t header_line = record->line;

    std::vector<TradingDay> days;
    std::vector<std::size_t> lines;  // of each day, for the faults found once they are sorted
    while ((record = reader.Next())) {
        if (Trimmed(record->text).empty()) continue;
        const std::vector<std::string_view>& fields = splitter.Split(record->text, columns->separator);
        if (columns->date == kNone) {
            if (!ReadDate(fields[0])) {
                throw PriceFileError(header_line, "no date column (Date, 日付, 日付け, 年月日), and the first "
                                                  "column does not hold dates");
            }
            columns->date = 0;
        }
        const auto needed = static_cast<std::size_t>(std::max({columns->date, columns->close, columns->volume}));
        if (fields.size() <= needed) {
            throw PriceFileError(record->line, "the row has " + std::to_string(fields.size()) +
                                                   " fields, too few for the header's columns");
        }
        const std::string_view date_cell = fields[static_cast<std::size_t>(columns->date)];
        const std::optional<int> date = ReadDate(date_cell);
        if (!date) throw PriceFileError(record->line, "the date " + Quoted(date_cell) + " cannot be read");
        const std::string_view close = fields[static_cast<std::size_t>(columns->close)];
        if (Trimmed(close).empty() || Trimmed(close) == "-") continue;  // a day without trade
        const std::string_view volume = fields[static_cast<std::size_t>(columns->volume)];
        const double close_value = CellNumber(close, "close", record->line);
        CellNumber(volume, "volume", record->line);
        days.push_back({*date, std::string(close), std::string(volume), close_value});
        lines.push_back(record->line);
    }

    SortByDate(days, lines);
    for (std::size_t i = 1; i < days.size(); ++i) {
        if (days[i].date == days[i - 1].date) {
            const auto [first, again] = std::minmax(lines[i], lines[i - 1]);
            throw PriceFileError(again, "the date of line " + std::to_string(first) + " comes again");
        }
    }
    if (days.size() < 4) {
        throw PriceFileError(0, std::to_string(days.size()) + " trading days; a backtest needs at least 4");
    }
    return days;
}

}  // namespace backtest
