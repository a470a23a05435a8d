#pragma once

// The lines of a price file as fields: split at the separator its header
// uses, with quotes as spreadsheets read them; the header's columns; a
// stock's code; and the notes that exports put under their rows.

#include <algorithm>
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace backtest {

// Splits records into fields at a separator. A quote opens a quoted field
// only at the start of a field; the field then runs to the closing quote,
// two quotes inside standing for one, and whatever follows it up to the
// separator is kept. The fields are views into the record, but for quoted
// fields that had to be rewritten, which live in the splitter until the
// next record.
class FieldSplitter {
public:
    // The first `most` fields at the most: a row's later columns go unread.
    std::span<const std::string_view> Split(std::string_view record, char separator,
                                            std::size_t most = std::numeric_limits<std::size_t>::max());

private:
    std::size_t QuotedField(std::string_view record, std::size_t pos, char separator, std::string_view& field_out);

    std::vector<std::string_view> fields_;
    std::deque<std::string> rewritten_;  // stays put as it grows, unlike a vector
};

// Without the spaces, tabs and carriage returns around it.
std::string_view Trimmed(std::string_view text);

inline constexpr int kNoColumn = -1;

// The names a header may give each column, in any case and with a unit or a
// mark after them (終値(円), Close*): the one list the reader, its messages,
// --help's neighbours in the docs and the manual pages follow.
enum class Column { kDate, kClose, kVolume, kCode, kName, kAdjustedClose, kAdjustedVolume };
struct ColumnNames {
    Column column;
    std::string_view key;  // for lists: date, close, volume, code, name
    std::span<const std::string_view> names;
};
inline constexpr std::string_view kDateNames[] = {"Date", "日付", "日付け", "年月日"};
inline constexpr std::string_view kCloseNames[] = {"Close", "終値", "Price"};
inline constexpr std::string_view kVolumeNames[] = {"Volume", "出来高", "売買高", "Vol."};
inline constexpr std::string_view kCodeNames[] = {"Code", "Symbol", "Ticker", "コード", "銘柄コード"};
inline constexpr std::string_view kNameNames[] = {"Name", "銘柄名", "銘柄", "名称"};
// A close and a volume adjusted for splits, which the backtest counts on.
inline constexpr std::string_view kAdjustedCloseNames[] = {"Adj Close", "調整後終値", "終値調整値", "AdjustmentClose"};
inline constexpr std::string_view kAdjustedVolumeNames[] = {"調整後出来高", "AdjustmentVolume"};
inline constexpr ColumnNames kColumnNames[] = {
    {Column::kDate, "date", kDateNames},       {Column::kClose, "close", kCloseNames},
    {Column::kVolume, "volume", kVolumeNames}, {Column::kCode, "code", kCodeNames},
    {Column::kName, "name", kNameNames},
    {Column::kAdjustedClose, "adjusted close", kAdjustedCloseNames},
    {Column::kAdjustedVolume, "adjusted volume", kAdjustedVolumeNames},
};

struct Columns {
    char separator = ',';
    int date = kNoColumn;
    int close = kNoColumn;
    int volume = kNoColumn;
    int code = kNoColumn;
    int name = kNoColumn;
    int adjusted_close = kNoColumn;   // read where rows have it; see PriceFileReader
    int adjusted_volume = kNoColumn;

    // The last column a row must have; a name may be missing.
    std::size_t needed() const { return static_cast<std::size_t>(std::max({date, close, volume, code, 0})); }
};

// The columns a header line names by kColumnNames, trying comma, tab and
// semicolon in turn: none unless it names a close and a volume column. The
// first column of each name counts.
std::optional<Columns> HeaderColumns(std::string_view record, FieldSplitter& splitter);

// Whether a line names a column of `names`, with any of the separators.
bool NamesColumn(std::string_view record, FieldSplitter& splitter, std::span<const std::string_view> names);

// A code as one stock has it: without the blanks around it, and with
// full-width letters and digits (U+FF10 to U+FF5A) as their ASCII forms.
// Rewritten codes live in `buffer`.
std::string_view StockCode(std::string_view code, std::string& buffer);

// A line that exports put under the rows: a note (※, #, 注).
bool IsNote(std::string_view text);

}  // namespace backtest
