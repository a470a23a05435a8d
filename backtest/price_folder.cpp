/*
 * Selects a folder's price files by the part of each name after its last dot, lowercased and
 * compared with kPriceFileExtensions. PriceFilesIn keeps the order NamesIn gives, joins each match
 * to the folder with PathIn, and returns nullopt when NamesIn does.
 */
#include "backtest/price_folder.h"

#include "backtest/text_encoding.h"
#include "files/files.h"

namespace backtest {

bool IsPriceFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name with no dot is never a price file; "prices." has an empty end and matches none.
    if (dot == std::string_view::npos) return false;
    std::string end(name.substr(dot + 1));
    for (char& c : end) c = AsciiLower(c);
    for (const std::string_view extension : kPriceFileExtensions) {
        if (end == extension) return true;
    }
    return false;
}

std::optional<std::vector<std::string>> PriceFilesIn(std::string_view utf8_folder) {
    const std::optional<std::vector<std::string>> names = NamesIn(utf8_folder);
    if (!names) return std::nullopt;
    std::vector<std::string> paths;
    for (const std::string& name : *names) {
        if (IsPriceFileName(name)) paths.push_back(PathIn(utf8_folder, name));
    }
    return paths;
}

}  // namespace backtest
