/*
 * Splits a PATH value at each ';' into spans and compares each span with a folder, ignoring ASCII
 * case and one trailing backslash. Adding appends the folder, with a separator only where one is
 * missing. Removing searches the spans from the last and cuts one matching span plus one
 * neighbouring separator, copying every other character unchanged.
 */
#include "windows/release/path_entries.h"

#include <algorithm>
#include <vector>

namespace {

std::wstring_view WithoutTrailingBackslash(std::wstring_view folder) {
    // Only one backslash goes, so "C:\a\\" compares as "C:\a\". A lone "\" is kept.
    if (folder.size() > 1 && folder.back() == L'\\') folder.remove_suffix(1);
    return folder;
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
    a = WithoutTrailingBackslash(a);
    b = WithoutTrailingBackslash(b);
    if (a.size() != b.size()) return false;
    // Characters outside A–Z, such as 山, must match exactly.
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Where each entry starts and ends in `path`.
struct Span {
    std::size_t begin, end;
};

std::vector<Span> EntriesOf(std::wstring_view path) {
    std::vector<Span> entries;
    for (std::size_t begin = 0;;) {
        // When no ';' remains, find returns npos, which min turns into the end. "a;;b" gives
        // {0,1}, {2,2}, {3,4}, and an empty path gives one empty span {0,0}.
        const std::size_t end = std::min(path.find(L';', begin), path.size());
        entries.push_back({begin, end});
        if (end == path.size()) return entries;
        begin = end + 1;
    }
}

}  // namespace

bool HasPathEntry(std::wstring_view path, std::wstring_view entry) {
    for (const Span& span : EntriesOf(path)) {
        if (SameFolder(path.substr(span.begin, span.end - span.begin), entry)) return true;
    }
    return false;
}

std::wstring WithPathEntry(std::wstring_view path, std::wstring_view entry) {
    std::wstring with(path);
    // No separator is added to an empty path or after a trailing ';', so "C:\bin;" gains no empty
    // entry.
    if (!with.empty() && with.back() != L';') with += L';';
    return with += entry;
}

std::optional<std::wstring> WithoutPathEntry(std::wstring_view path, std::wstring_view entry) {
    const std::vector<Span> entries = EntriesOf(path);
    for (std::size_t i = entries.size(); i-- > 0;) {
        const Span& span = entries[i];
        if (!SameFolder(path.substr(span.begin, span.end - span.begin), entry)) continue;
        if (entries.size() == 1) return std::wstring();
        // The separator before it goes with it, or after it for the first.
        const std::size_t cut_begin = i > 0 ? span.begin - 1 : span.begin;
        // In "a;F;b", the match is at i=1 with span {2,3}, so [1,3) is cut, giving "a;b". In "F;b"
        // it is at i=0, so [0,2) is cut, giving "b".
        const std::size_t cut_end = i > 0 ? span.end : span.end + 1;
        return std::wstring(path.substr(0, cut_begin)) += path.substr(cut_end);
    }
    return std::nullopt;
}
