#pragma once

// The files the backtest reads and the picture it writes, by UTF-8 names
// on every platform: on Windows through the wide-character functions, so
// that any name works whatever the ANSI code page.

#include <compare>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file opened for reading bytes, or null with errno saying why.
std::FILE* OpenForReading(std::string_view utf8_name);

// What a name leads to, whichever names or links lead there: the device
// and inode, or on Windows the volume and file index. None when the name
// cannot be looked up.
struct FileId {
    std::uint64_t device;
    std::uint64_t file;
    auto operator<=>(const FileId&) const = default;
};
std::optional<FileId> IdOf(std::string_view utf8_name);

// Whether two names are one file (the same device and inode, or on Windows
// volume and file index), whichever names or links lead there. False when
// either does not exist.
bool SameFile(std::string_view a, std::string_view b);

// Why no file could be made at `utf8_name`, as an errno value, or 0: a name
// that is not there yet needs a folder that is there (ENOENT, ENOTDIR) and
// may be written into (EACCES, EROFS). A name that is there is left to the
// writing itself.
int CannotMakeFileAt(std::string_view utf8_name);

// What a name is, following links: nothing yet, a regular file, a stream
// (a FIFO or a character device, written into as it is), or anything else
// (a folder, a socket, a block device), which no picture may replace.
enum class FileKind { kNone, kRegular, kStream, kOther };
FileKind KindOf(std::string_view utf8_name);

// Whether the name is a folder's, following links.
bool IsFolder(std::string_view utf8_name);

// The names of what a folder holds directly, but for folders, in byte order
// of their UTF-8; none, with errno saying why, when it cannot be listed.
std::optional<std::vector<std::string>> NamesIn(std::string_view utf8_folder);

// The last part of a path: the file's own name.
std::string_view FileNameOf(std::string_view path);

// A name in a folder: the two joined by the platform's separator.
std::string PathIn(std::string_view utf8_folder, std::string_view name);

// A stream opened for writing bytes as they come, or null with errno
// saying why: a FIFO blocks until something reads it, as a shell's > does.
std::FILE* OpenStreamForWriting(std::string_view utf8_name);

// Whether standard input is read from the file `name`.
bool IsStandardInput(std::string_view name);

// A file written whole or not at all: the bytes go to a new file beside it,
// which takes the file's place (and an existing file's owner, group and
// permissions, as far as the process may set them) only once all of it is
// written and on disk. Until then, and on any failure, an earlier file of
// that name stays as it was, and the new one is removed; on Unix it is
// removed too when SIGINT, SIGTERM or SIGHUP ends the program. The new
// file's name is its own (the process and a random number), so that files
// left by a program that was killed never stand in the way. A name that is
// a symbolic link stays one: its target is replaced.
class ReplacingFile {
public:
#ifdef _WIN32
    using Name = std::wstring;
#else
    using Name = std::string;
#endif

    explicit ReplacingFile(std::string_view utf8_name);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once anything failed; error() then says why, as an errno value.
    bool Write(std::string_view bytes);
    bool Commit();
    int error() const { return error_; }

private:
    bool Fail(int error_number);

    Name name_;
    Name temporary_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};
