// Prints what the price file reader knows by name, a line a kind: its key,
// then the names, tab-separated: the text encodings ("encoding"), then the
// names of each column. docs_test holds --help, the docs and the manual
// pages to these lists.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "price_files/fields.h"
#include "price_files/text_encoding.h"

namespace {

void PrintLine(std::string_view key, std::span<const std::string_view> names) {
    std::string line(key);
    for (const std::string_view name : names) line.append("\t").append(name);
    std::puts(line.c_str());
}

}  // namespace

int main() {
    PrintLine("encoding", backtest::kTextEncodings);
    for (const backtest::ColumnNames& column : backtest::kColumnNames) PrintLine(column.key, column.names);
}
