/*
 * Helpers that set JSON values in place for the report and list writers. Each Set function writes
 * or erases keys in a document that may still hold an earlier stock's values, so a key that does
 * not apply is erased rather than left stale. Dumped turns a finished value into indented text
 * that a writer splices into a larger document.
 */
#include "reports/json_values.h"

#include <algorithm>
#include <cstddef>

#include "counting/counting.h"
#include "price_files/dates.h"
#include "price_files/text_encoding.h"

namespace backtest {

void SetFraction(json& out, int part, int whole) {
    // For example, 3 of 4 gives 0.75; the null keeps a zero count from dividing by zero.
    out = whole == 0 ? json(nullptr) : json(static_cast<double>(part) / whole);
}

void SetWhatWasPutRight(json& out, const Report& report) {
    if (report.rows_a_week_apart()) {
        out["rows_a_week_apart"] = {{"gaps", report.wide_gaps}, {"of", report.gaps}};
    } else {
        out.erase("rows_a_week_apart");
    }
    if (report.split_count > 0) {
        json& splits = out["splits"] = json::array();
        // split_count can exceed the splits kept, so only those kept are listed while
        // "split_count" still gives the full number.
        const auto listed = std::min<std::size_t>(static_cast<std::size_t>(report.split_count), report.splits.size());
        for (std::size_t i = 0; i < listed; ++i) {
            const Split& split = report.splits[i];
            splits.push_back({{"date", DateText(split.date)}, {"ratio", SplitRatio(split)}, {"confirmed", split.confirmed}});
        }
        out["split_count"] = report.split_count;
    } else {
        out.erase("splits");
        out.erase("split_count");
    }
}

void SetChances(json& out, const Report& report, const Chances& chances) {
    const auto set = [&](const char* key, double chance) { out[key] = report.called > 0 ? json(chance) : json(nullptr); };
    set("chance", chances.above);
    set("chance_adjusted", chances.above_adjusted);
    set("chance_below", chances.below);
    set("chance_below_adjusted", chances.below_adjusted);
}

json Code(const std::optional<std::string>& code) { return code ? json(*code) : json(nullptr); }

void SetFile(json& out, const std::string& file) {
    out["file"] = file;
    if (IsUtf8(file)) {
        out.erase("file_bytes");
        return;
    }
    // Two lowercase digits a byte, high nibble first: a byte 0x8E gives "8e".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : file) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    out["file_bytes"] = hex;
}

std::string Dumped(const json& value, int depth) {
    // The replace handler writes U+FFFD for invalid UTF-8 instead of throwing.
    const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        // On the last line find gives npos, so end is text.size() and append clamps the count.
        // With depth 1, "{\n  \"a\": 1\n}" becomes "  {\n    \"a\": 1\n  }".
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.append(indent).append(text, at, end + 1 - at);
        at = end + 1;
    }
    return out;
}

}  // namespace backtest
