#pragma once

// The values the JSON report and the JSON list write alike. Each is set in
// place: a writer fills one document for every stock of a market, and a
// value that is already there costs no allocation.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "counting/report.h"
#include "counting/statistics.h"

namespace backtest {

using nlohmann::json;

// part / whole, or null where whole is 0.
void SetFraction(json& out, int part, int whole);

// Only where they apply: rows a week or more apart ("rows_a_week_apart"),
// and the splits the counts were put right for ("splits", "split_count");
// a key that does not apply is taken out of `out`.
void SetWhatWasPutRight(json& out, const Report& report);

// "chance", "chance_adjusted", "chance_below" and "chance_below_adjusted",
// as Chances has them; null where the report called no day.
void SetChances(json& out, const Report& report, const Chances& chances);

// A code, or null for a file without a code column.
json Code(const std::optional<std::string>& code);

// "file", and where the name is not UTF-8 (JSON's text would have U+FFFD in
// place of its odd bytes) "file_bytes", its bytes exactly in hex, so that a
// script can open the file it names.
void SetFile(json& out, const std::string& file);

// A value as nlohmann's dump(2) writes it `depth` levels down; a file name
// need not be UTF-8, and must not stop the document.
std::string Dumped(const json& value, int depth);

}  // namespace backtest
