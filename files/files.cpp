/*
 * Implements the header's file operations by UTF-8 name, with each function choosing Windows
 * wide-character calls or POSIX calls through #ifdef. Small platform helpers in the unnamed
 * namespace (native names, exclusive creation, syncing, permissions, rename, removal, signal
 * cleanup) let ReplacingFile keep one body for both platforms. A ReplacingFile is used in order:
 * the constructor creates an exclusively opened temporary beside the target, Write appends bytes,
 * Commit flushes, syncs, closes and renames it over the target, and the destructor removes any
 * temporary still there. The first error is kept in error_, and every later Write or Commit
 * returns false. On POSIX the temporary's name also sits in a global buffer, one name at a time,
 * so a signal handler can unlink it.
 */
#include "files/files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include "wide_text/wide_text.h"
#else
#include <dirent.h>
#include <unistd.h>
#endif
#include <algorithm>

namespace {

#ifdef _WIN32
// On Windows both slash and backslash end a folder name; PathIn appends the last of these, the
// backslash.
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

#ifdef _WIN32

ReplacingFile::Name NativeName(std::string_view utf8) { return Utf16(utf8); }
// _O_EXCL makes creation fail with EEXIST when the name is taken, so the constructor's loop draws
// another name rather than writing into an existing file.
int OpenNew(const std::wstring& name) {
    return _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
// _commit pushes the operating system's buffers to disk, as fsync does on POSIX.
bool Synced(std::FILE* file) { return _commit(_fileno(file)) == 0; }
void TakePermissions(int, const std::wstring&) {}
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
void RemoveOnSignal(const std::wstring&) {}
// On Windows the name is used as given.
std::wstring LinkTarget(const std::wstring& name) { return name; }
// REPLACE_EXISTING lets the move overwrite the old file; WRITE_THROUGH returns only once the move
// is on disk.
bool Replace(const std::wstring& from, const std::wstring& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void Remove(const std::wstring& name) { _wunlink(name.c_str()); }

// The volume and index that name a file whatever path leads there.
bool FileIdentity(std::string_view utf8, BY_HANDLE_FILE_INFORMATION& identity) {
    // Only attributes are read, with every share mode so no other opener is blocked;
    // BACKUP_SEMANTICS lets a folder be opened as well.
    const HANDLE file = CreateFileW(Utf16(utf8).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &identity) != 0;
    CloseHandle(file);
    return known;
}

#else

ReplacingFile::Name NativeName(std::string_view utf8) { return std::string(utf8); }
// The 0666 mode is reduced by the umask; TakePermissions then copies an existing file's mode over
// it.
int OpenNew(const std::string& name) { return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
bool Synced(std::FILE* file) { return fsync(fileno(file)) == 0; }
// A file written over keeps whose it is and who may read it. The owner
// first: changing it clears the set-user-ID bits that the mode then sets.
void TakePermissions(int fd, const std::string& name) {
    // When there is no file to copy from, the new file keeps the process's owner and the umask's
    // mode.
    struct stat old {};
    if (stat(name.c_str(), &old) != 0) return;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not the process's to give away, as for an ordinary user: the group
        // at least, where it may; else the new file stays the process's.
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) errno = 0;
    }
    // The mask keeps the permission, set-ID and sticky bits and drops the file-type bits of
    // st_mode.
    fchmod(fd, old.st_mode & 07777);
}
int ProcessId() { return static_cast<int>(getpid()); }

// The new file a signal would leave behind, for the handler to remove: a
// fixed buffer, since only async-signal-safe calls may touch it there.
char g_unfinished[PATH_MAX + 64];
// A volatile sig_atomic_t, so the handler reads a whole value and sees the latest store.
volatile std::sig_atomic_t g_has_unfinished = 0;

// After unlinking, the default action is restored and the signal raised again, so the program
// still ends by that signal.
extern "C" void RemoveUnfinishedAndDie(int signal_number) {
    if (g_has_unfinished) unlink(g_unfinished);
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// From now until it is renamed or removed, `name` goes with a signal.
void RemoveOnSignal(const std::string& name) {
    // Cleared before the copy, so a signal arriving midway never unlinks a half-written name.
    g_has_unfinished = 0;
    // An empty name only disarms; a name too long for the buffer is left unguarded.
    if (name.empty() || name.size() >= sizeof g_unfinished) return;
    std::memcpy(g_unfinished, name.c_str(), name.size() + 1);
    g_has_unfinished = 1;
    // A static local runs its initializer once, so the handlers are installed on the first call
    // only.
    static const bool installed = [] {
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = RemoveUnfinishedAndDie;
            sigemptyset(&action.sa_mask);
            sigaction(signal_number, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
}
// When the name itself is a link, realpath follows the whole chain to an absolute path, so the
// rename replaces the final target and the link stays; a link that cannot be resolved is returned
// as given.
std::string LinkTarget(const std::string& name) {
    struct stat link {};
    char target[PATH_MAX];
    if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || realpath(name.c_str(), target) == nullptr) {
        return name;
    }
    return target;
}
// On POSIX, rename replaces an existing file in one atomic step within a file system.
bool Replace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
void Remove(const std::string& name) { unlink(name.c_str()); }

#endif

}  // namespace

std::FILE* OpenForReading(std::string_view utf8_name) {
#ifdef _WIN32
    return _wfopen(Utf16(utf8_name).c_str(), L"rb");
#else
    return std::fopen(std::string(utf8_name).c_str(), "rb");
#endif
}

std::optional<FileId> IdOf(std::string_view utf8_name) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!FileIdentity(utf8_name, identity)) return std::nullopt;
    // The high and low words of the index are joined into one 64-bit number.
    return FileId{identity.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow};
#else
    struct stat status {};
    if (stat(std::string(utf8_name).c_str(), &status) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
#endif
}

bool SameFile(std::string_view a, std::string_view b) {
    const std::optional<FileId> first = IdOf(a);
    // If b cannot be looked up, IdOf(b) is empty and never equals the value in first.
    return first && first == IdOf(b);
}

FileKind KindOf(std::string_view utf8_name) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(Utf16(utf8_name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kNone;
    // On Windows anything that is not a folder counts as regular, so kStream never comes up there.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kOther : FileKind::kRegular;
#else
    struct stat status {};
    if (stat(std::string(utf8_name).c_str(), &status) != 0) {
        // A link to nothing: writing would make its target, a new name.
        return FileKind::kNone;
    }
    if (S_ISREG(status.st_mode)) return FileKind::kRegular;
    // A FIFO or character device is written into where it is rather than replaced.
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) return FileKind::kStream;
    return FileKind::kOther;
#endif
}

bool IsFolder(std::string_view utf8_name) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(Utf16(utf8_name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat status {};
    return stat(std::string(utf8_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

std::optional<std::vector<std::string>> NamesIn(std::string_view utf8_folder) {
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(Utf16(PathIn(utf8_folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // Only access denied is told apart; every other failure to list is reported as ENOENT.
        errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return std::nullopt;
    }
    do {
        // The listing's "." and ".." entries carry the folder attribute, so they drop out with the
        // other folders.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(Utf8(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
#else
    const std::string folder(utf8_folder);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return std::nullopt;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // IsFolder follows links, so a link to a folder is skipped as well.
        if (name == "." || name == ".." || IsFolder(PathIn(folder, name))) continue;
        names.push_back(name);
    }
    closedir(listing);
#endif
    // readdir and FindNextFileW give no set order; sorting by UTF-8 bytes gives one order on every
    // platform and run.
    std::sort(names.begin(), names.end());
    return names;
}

// For "data/x.csv" this gives "x.csv"; a path ending in a separator gives an empty name.
std::string_view FileNameOf(std::string_view path) {
    const std::size_t separator = path.find_last_of(kSeparators);
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string PathIn(std::string_view utf8_folder, std::string_view name) {
    std::string path(utf8_folder);
    // "data" and "x.csv" give "data/x.csv"; a folder already ending in a separator gets none
    // added, and an empty folder gives the name alone.
    if (!path.empty() && std::string_view(kSeparators).find(path.back()) == std::string_view::npos) {
        path += kSeparators[std::strlen(kSeparators) - 1];
    }
    return path.append(name);
}

std::FILE* OpenStreamForWriting(std::string_view utf8_name) {
#ifdef _WIN32
    return _wfopen(Utf16(utf8_name).c_str(), L"wb");
#else
    // No O_CREAT and no O_TRUNC: a stream is written into, never made anew.
    const int fd = open(std::string(utf8_name).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    // fdopen failing leaves the descriptor open, so it is closed here.
    if (file == nullptr) close(fd);
    return file;
#endif
}

int CannotMakeFileAt(std::string_view utf8_name) {
    const std::string name(utf8_name);
    const std::size_t slash = name.find_last_of(kSeparators);
    // The folder keeps its trailing separator: "out/p.png" gives "out/", and a bare name is
    // checked against ".".
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
#ifdef _WIN32
    if (GetFileAttributesW(Utf16(name).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    const DWORD attributes = GetFileAttributesW(Utf16(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ENOENT;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
#else
    struct stat status {};
    // lstat, so a link to nothing counts as there and is left to the writing.
    if (lstat(name.c_str(), &status) == 0) return 0;
    if (stat(folder.c_str(), &status) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ENOTDIR;
    // Making an entry needs both write and search permission on the folder.
    return access(folder.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
#endif
}

bool IsStandardInput(std::string_view name) {
#ifdef _WIN32
    (void)name;
    return false;
#else
    struct stat input {}, file {};
    // Standard input is that file when descriptor 0 and the name share device and inode.
    return fstat(STDIN_FILENO, &input) == 0 && stat(std::string(name).c_str(), &file) == 0 &&
           input.st_dev == file.st_dev && input.st_ino == file.st_ino;
#endif
}

ReplacingFile::ReplacingFile(std::string_view utf8_name) : name_(LinkTarget(NativeName(utf8_name))) {
    // A name of its own beside the file, on the same file system, so that
    // the rename is atomic; the process and a random number make it one that
    // no earlier run left behind.
    errno = 0;
    std::random_device random;
    // Up to 100 names are tried; only EEXIST moves on to another name, any other failure stops
    // with errno set.
    for (unsigned attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        // The result looks like the target's name followed by ".tmp", the process ID, a dash and a
        // random number.
        Name candidate = name_ + NativeName(".tmp" + std::to_string(ProcessId()) + "-" + std::to_string(random()));
        // Named for the signal handler before it is made, so that no moment
        // is left in which a signal would leave it.
        RemoveOnSignal(candidate);
        const int fd = OpenNew(candidate);
        if (fd < 0) {
            // Nothing was made, so the handler is disarmed.
            RemoveOnSignal(Name());
            if (errno == EEXIST) continue;
            break;
        }
        // Owner and mode are copied before any byte is written.
        TakePermissions(fd, name_);
        temporary_ = candidate;
        file_ = fdopen(fd, "wb");
        // temporary_ is already set, so the destructor removes the file even though no stream was
        // opened.
        if (file_ == nullptr) close(fd);
        break;
    }
    // Fail turns an errno of 0 into EIO, so a failed constructor always leaves error() nonzero.
    if (file_ == nullptr) Fail(errno);
}

ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) std::fclose(file_);
    // Without a successful Commit the temporary goes and an earlier file is left as it was.
    if (!temporary_.empty()) Remove(temporary_);
    RemoveOnSignal(Name());
}

bool ReplacingFile::Fail(int error_number) {
    // Only the first error is kept; later failures do not overwrite it.
    if (error_ == 0) error_ = error_number != 0 ? error_number : EIO;
    return false;
}

bool ReplacingFile::Write(std::string_view bytes) {
    if (error_ != 0) return false;
    // A short write counts as failure.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail(errno);
    return true;
}

bool ReplacingFile::Commit() {
    if (error_ != 0) return false;
    // Flushing and syncing before the rename puts all bytes on disk before the file takes the
    // target's place; each errno is captured at once since the following call may change it.
    const bool written = std::fflush(file_) == 0 && Synced(file_);
    const int write_error = errno;
    const bool closed = std::fclose(file_) == 0;
    const int close_error = errno;
    // Nulled before the checks so the destructor never closes the stream twice; temporary_ stays
    // set so any failure below still removes the file.
    file_ = nullptr;
    if (!written) return Fail(write_error);
    if (!closed) return Fail(close_error);
    if (!Replace(temporary_, name_)) {
#ifdef _WIN32
        return Fail(GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO);
#else
        return Fail(errno);
#endif
    }
    // Disarmed and cleared so neither a signal nor the destructor removes what now carries the
    // target's name.
    RemoveOnSignal(Name());
    temporary_.clear();
    return true;
}
