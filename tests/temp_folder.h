#pragma once

// A folder of a test's own, made afresh under the system's temporary folder
// with a name no other run has, and removed with all it holds at the end:
// two runs of a test at once never touch each other's files.

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <random>
#else
#include <stdlib.h>
#endif

class TempFolder {
public:
    // `name` begins the folder's name, as the test's files would be named.
    explicit TempFolder(std::u8string_view name) {
        const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
        // MinGW has no mkdtemp: a random name, taken only where none was.
        std::random_device random;
        do {
            const std::string number = std::to_string(random());
            path_ = base / (std::u8string(name) + u8"-" + std::u8string(number.begin(), number.end()));
        } while (!std::filesystem::create_directory(path_));
#else
        std::string pattern = (base / name).string() + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error("mkdtemp", base, std::error_code(errno, std::generic_category()));
        }
        path_ = pattern;
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
