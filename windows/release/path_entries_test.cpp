/*
 * Checks the entry functions against a folder whose name has non-ASCII characters. One test adds
 * the folder to each path, finds it, removes it and expects the path back, including one of over
 * 3,000 characters with unexpanded and empty entries. The other lists paths with and without a
 * matching entry.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "windows/release/path_entries.h"

namespace {

const std::wstring kFolder = L"C:\\Users\\山田\\AppData\\Local\\Programs\\Yotsubane";

// A PATH read into the setup's own strings, 1,024 characters, and written
// back loses the rest: every entry stays as the user wrote it, whatever the
// value's length, unexpanded ones and empty ones too.
TEST(PathEntries, AddingAndRemovingKeepsEveryOtherCharacter) {
    std::wstring long_path = L"%USERPROFILE%\\bin;;C:\\Tools";
    while (long_path.size() < 3000) long_path += L";C:\\Long\\Folder\\" + std::to_wstring(long_path.size());
    const struct {
        const char* name;
        std::wstring path, added;
    } cases[] = {
        {"empty", L"", kFolder},
        {"one entry", L"C:\\bin", L"C:\\bin;" + kFolder},
        {"a separator last", L"C:\\bin;", L"C:\\bin;" + kFolder},
        {"3,000 characters, unexpanded and empty entries", long_path, long_path + L";" + kFolder},
    };
    for (const auto& [name, path, added] : cases) {
        SCOPED_TRACE(name);
        // The path must lack the folder, or removal could take an existing entry rather than the
        // added one.
        EXPECT_FALSE(HasPathEntry(path, kFolder));
        EXPECT_EQ(WithPathEntry(path, kFolder), added);
        EXPECT_TRUE(HasPathEntry(added, kFolder));
        const std::optional<std::wstring> removed = WithoutPathEntry(added, kFolder);
        ASSERT_TRUE(removed.has_value());
        // "C:\bin;" gives back "C:\bin": the separator went with the entry.
        EXPECT_EQ(*removed, path.ends_with(L";") ? path.substr(0, path.size() - 1) : path);
        // The untouched path has no such entry, so there is nothing to remove.
        EXPECT_EQ(WithoutPathEntry(path, kFolder), std::nullopt);
    }
}

TEST(PathEntries, OnlyTheSameFolderIsTheEntry) {
    const struct {
        const char* name;
        std::wstring path;
        std::optional<std::wstring> without;
    } cases[] = {
        {"first", kFolder + L";C:\\bin", L"C:\\bin"},
        {"between", L"C:\\a;" + kFolder + L";C:\\b", L"C:\\a;C:\\b"},
        {"in another case, with a backslash after", L"C:\\a;c:\\users\\山田\\appdata\\local\\programs\\yotsubane\\",
         L"C:\\a"},
        {"the last of two: the later one goes", kFolder + L";C:\\a;" + kFolder, kFolder + L";C:\\a"},
        {"a folder inside it", L"C:\\a;" + kFolder + L"\\bin", std::nullopt},
        {"a folder beginning like it", L"C:\\a;" + kFolder + L"2", std::nullopt},
        {"unexpanded", L"%LOCALAPPDATA%\\Programs\\Yotsubane", std::nullopt},
    };
    for (const auto& [name, path, without] : cases) {
        SCOPED_TRACE(name);
        // A case expects a match exactly when it lists a result, so both functions are held to the
        // same comparison.
        EXPECT_EQ(HasPathEntry(path, kFolder), without.has_value());
        EXPECT_EQ(WithoutPathEntry(path, kFolder), without);
    }
}

}  // namespace
