#include "price_files/fields.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "price_files/cells.h"
#include "price_files/text_encoding.h"

namespace backtest {
namespace {

// The first `separator` at or after `pos`, or the record's size. Eight bytes
// at a time: cells are a few bytes to a word, too short for memchr to pay,
// and a byte at a time was a sixth of a row's reading.
std::size_t NextSeparator(std::string_view record, std::size_t pos, char separator) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(separator);
    for (; pos + 8 <= record.size(); pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, record.data() + pos, 8);
        word ^= pattern;
        // The high bit of exactly the bytes that are zero, with no carry
        // from one byte into the next.
        const std::uint64_t zero = ~(((word & kLows) + kLows) | word | kLows);
        if (zero == 0) continue;
        if constexpr (std::endian::native == std::endian::little) {
            return pos + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
        } else {
            return pos + static_cast<std::size_t>(std::countl_zero(zero)) / 8;
        }
    }
    while (pos < record.size() && record[pos] != separator) ++pos;
    return pos;
}

}  // namespace

std::span<const std::string_view> FieldSplitter::Split(std::string_view record, char separator, std::size_t most) {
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
            end = QuotedField(record, pos, separator, fields_[count]);
        } else {
            end = NextSeparator(record, pos, separator);
            fields_[count] = record.substr(pos, end - pos);
        }
        ++count;
        if (end >= record.size()) break;
        pos = end + 1;
    }
    return {fields_.data(), count};
}

// The quoted field at `pos` into `field_out`; returns where it ends.
std::size_t FieldSplitter::QuotedField(std::string_view record, std::size_t pos, char separator,
                                       std::string_view& field_out) {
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

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

namespace {

int& ColumnOf(Columns& columns, Column column) {
    switch (column) {
        case Column::kDate: return columns.date;
        case Column::kClose: return columns.close;
        case Column::kVolume: return columns.volume;
        case Column::kCode: return columns.code;
        case Column::kAdjustedClose: return columns.adjusted_close;
        case Column::kAdjustedVolume: return columns.adjusted_volume;
        case Column::kName: break;
    }
    return columns.name;
}

}  // namespace

std::optional<Columns> HeaderColumns(std::string_view record, FieldSplitter& splitter) {
    for (const char separator : {',', '\t', ';'}) {
        const std::span<const std::string_view> fields = splitter.Split(record, separator);
        Columns columns{separator};
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            const std::string_view name = fields[static_cast<std::size_t>(i)];
            for (const ColumnNames& known : kColumnNames) {
                int& column = ColumnOf(columns, known.column);
                if (column == kNoColumn && ColumnNameIs(name, known.names)) column = i;
            }
        }
        if (columns.close != kNoColumn && columns.volume != kNoColumn) return columns;
    }
    return std::nullopt;
}

bool NamesColumn(std::string_view record, FieldSplitter& splitter, std::span<const std::string_view> names) {
    for (const char separator : {',', '\t', ';'}) {
        for (const std::string_view field : splitter.Split(record, separator)) {
            if (ColumnNameIs(field, names)) return true;
        }
    }
    return false;
}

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

bool IsNote(std::string_view text) {
    while (text.starts_with(' ') || text.starts_with('\t')) text.remove_prefix(1);
    return text.starts_with("※") || text.starts_with("#") || text.starts_with("注");
}

}  // namespace backtest
