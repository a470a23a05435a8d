#pragma once

// A PATH value's entries as the user wrote them: separated by ';', some
// unexpanded (%USERPROFILE%\bin), some empty. Adding or removing one entry
// leaves every other character of the value as it was, whatever its length:
// an installer that reads PATH into a string of fixed size and writes it
// back cuts a long PATH short.

#include <optional>
#include <string>
#include <string_view>

// Whether `path` has `entry` among its entries, compared as Windows compares
// folders: ASCII letters in any case, a trailing backslash aside.
bool HasPathEntry(std::wstring_view path, std::wstring_view entry);

// `path` with `entry` after its last entry.
std::wstring WithPathEntry(std::wstring_view path, std::wstring_view entry);

// `path` without its last entry that is `entry` (as HasPathEntry compares)
// and the separator before it (or after it, for the first); none where
// `path` has no such entry.
std::optional<std::wstring> WithoutPathEntry(std::wstring_view path, std::wstring_view entry);
