/*
 * Picks price files by the end of their names, lists those directly in a folder, and turns a list
 * of paths into the files to read. Folders are expanded first, with their faults recorded as they
 * come. Then each file is checked against the earlier ones by its FileId, so a file reached twice
 * is marked with its first path.
 */
#include "price_files/price_folder.h"

#include <cerrno>
#include <map>

#include "files/files.h"
#include "price_files/fault_text.h"
#include "price_files/text_encoding.h"

namespace backtest {

// Only the text after the last dot counts, lowercased: "Prices.CSV" gives "csv" and matches,
// "x.csv.bak" gives "bak", and a name without a dot never matches.
bool IsPriceFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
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
        // Hidden files (a Mac's ._x.csv beside x.csv) and an office program's
        // lock files (~$x.csv) are no one's prices.
        if (name.starts_with('.') || name.starts_with("~$")) continue;
        if (IsPriceFileName(name)) paths.push_back(PathIn(utf8_folder, name));
    }
    return paths;
}

std::vector<ListedFile> FilesOfList(const std::vector<std::string>& paths, bool folders) {
    std::vector<ListedFile> listed;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (!folders || path == "-" || !IsFolder(path)) {
            files.push_back(path);
            continue;
        }
        const std::optional<std::vector<std::string>> found = PriceFilesIn(path);
        if (!found || found->empty()) {
            // errno is read right after PriceFilesIn fails, before another call can change it; a
            // folder that is listed but holds no price files is a fault too.
            listed.push_back({path, found ? HoldsNoPriceFiles() : CannotBeRead(errno), std::nullopt});
            continue;
        }
        // A FIFO, a socket or a device named as a price file would hold up
        // every file after it: a folder stands for its regular files.
        for (const std::string& file : *found) {
            if (KindOf(file) == FileKind::kRegular) {
                files.push_back(file);
            } else {
                listed.push_back({file, NotARegularFile(), std::nullopt});
            }
        }
    }
    // Keyed by file identity, not by path: emplace keeps the first path, so a later path to the
    // same file gets it as first_name. "-" and a file whose IdOf fails have no id and are never
    // matched.
    std::map<FileId, std::string> first_names;
    for (const std::string& file : files) {
        const std::optional<FileId> id = file == "-" ? std::nullopt : IdOf(file);
        std::optional<std::string> first;
        if (id) {
            const auto [at, added] = first_names.emplace(*id, file);
            if (!added) first = at->second;
        }
        listed.push_back({file, std::nullopt, std::move(first)});
    }
    return listed;
}

}  // namespace backtest
