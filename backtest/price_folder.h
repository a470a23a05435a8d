#pragma once

// The price files a folder holds: those the file dialogs offer, by the end
// of their names, so that a folder of exports opens without its notes,
// workbooks and pictures.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backtest {

// Without the dot; a name's end is compared without regard to case.
inline constexpr std::array<std::string_view, 3> kPriceFileExtensions = {"csv", "tsv", "txt"};

bool IsPriceFileName(std::string_view name);

// The paths of the price files directly in `utf8_folder`, in name order;
// none, with errno saying why, when it cannot be listed.
std::optional<std::vector<std::string>> PriceFilesIn(std::string_view utf8_folder);

}  // namespace backtest
