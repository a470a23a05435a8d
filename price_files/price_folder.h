#pragma once

// The price files a folder holds: those the file dialogs offer, by the end
// of their names, so that a folder of exports opens without its notes,
// workbooks and pictures.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/message.h"

namespace backtest {

// Without the dot; a name's end is compared without regard to case.
inline constexpr std::array<std::string_view, 3> kPriceFileExtensions = {"csv", "tsv", "txt"};

bool IsPriceFileName(std::string_view name);

// The paths of the price files directly in `utf8_folder`, in name order,
// but for hidden files and office lock files (~$x.csv); none, with errno
// saying why, when it cannot be listed.
std::optional<std::vector<std::string>> PriceFilesIn(std::string_view utf8_folder);

// What reading `paths` as a list reads: with `folders`, a folder stands for
// the price files directly in it, and one that cannot be listed or holds
// none comes first as a fault, and so does a name in it that is no regular
// file (a FIFO, a socket, a device), which is not read; then each file in order, a file an earlier
// name already led to (a link, a second path, a folder and a file in it)
// with that first name, not to be read again. "-" stands for itself.
struct ListedFile {
    std::string path;
    std::optional<messages::Message> fault;
    std::optional<std::string> first_name;
};
std::vector<ListedFile> FilesOfList(const std::vector<std::string>& paths, bool folders);

}  // namespace backtest
