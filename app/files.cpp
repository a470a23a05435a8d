/*
 * Opens and compares files named in UTF-8, and replaces a file through a temporary one. A
 * ReplacingFile is built on the target's name, written any number of times and committed once. Its
 * bytes go into a new file beside the target, which Commit flushes, syncs, closes and renames over
 * the target. The first failure is kept as text in error_, after which Write and Commit return
 * false. The destructor removes any temporary file left uncommitted.
 */
#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int OpenNew(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool Synced(std::FILE* file) { return _commit(_fileno(file)) == 0; }
void TakePermissions(int, const fs::path&) {}
#else
// O_EXCL fails with EEXIST when the name exists, so a file already there is never opened or
// truncated.
int OpenNew(const fs::path& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
bool Synced(std::FILE* file) { return fsync(fileno(file)) == 0; }
// A file written over keeps who may read it.
void TakePermissions(int fd, const fs::path& name) {
    struct stat old {};
    // Only the permission bits of the file being replaced are copied. When there is no such file
    // yet, the new one keeps 0666 as the umask leaves it.
    if (stat(name.c_str(), &old) == 0) fchmod(fd, old.st_mode & 07777);
}
#endif

}  // namespace

// The bytes are taken as UTF-8 through u8string, whatever the platform's narrow encoding is.
fs::path PathOf(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::FILE* OpenForReading(std::string_view utf8_name) {
#ifdef _WIN32
    return _wfopen(PathOf(utf8_name).c_str(), L"rb");
#else
    return std::fopen(std::string(utf8_name).c_str(), "rb");
#endif
}

bool SameFile(std::string_view a, std::string_view b) {
    std::error_code error;
    // False when either path does not exist or cannot be checked, because the error code is then
    // set.
    return fs::equivalent(PathOf(a), PathOf(b), error) && !error;
}

bool IsStandardInput(std::string_view name) {
#ifdef _WIN32
    (void)name;
    return false;
#else
    struct stat input {}, file {};
    return fstat(STDIN_FILENO, &input) == 0 && stat(PathOf(name).c_str(), &file) == 0 &&
           input.st_dev == file.st_dev && input.st_ino == file.st_ino;
#endif
}

ReplacingFile::ReplacingFile(std::string_view utf8_name) : name_(PathOf(utf8_name)) {
    // A name that is a link has its target replaced, and stays a link.
    std::error_code no_target;
    if (fs::is_symlink(name_, no_target)) {
        const fs::path target = fs::canonical(name_, no_target);
        // When the link cannot be resolved the name is kept, and the rename then replaces the link
        // itself.
        if (!no_target) name_ = target;
    }
    // A name of its own beside the file, on the same file system, so that
    // the rename is atomic.
    for (unsigned attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        fs::path candidate = name_;
        // For chart.svg this tries chart.svg.tmp0 up to chart.svg.tmp99. Only a name already taken
        // moves on to the next; any other error ends the search.
        candidate += PathOf(".tmp" + std::to_string(attempt));
        const int fd = OpenNew(candidate);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        TakePermissions(fd, name_);
        temporary_ = candidate;
        file_ = fdopen(fd, "wb");
        // temporary_ is set before fdopen, so the destructor removes the file made even when
        // fdopen fails.
        if (file_ == nullptr) close(fd);
        break;
    }
    if (file_ == nullptr) Fail();
}

ReplacingFile::~ReplacingFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::error_code ignored;
    if (!temporary_.empty()) fs::remove(temporary_, ignored);
}

bool ReplacingFile::Fail() {
    // Keeps only the first error. An errno of 0 is shown as EIO, so the text is never empty, since
    // empty would read as no failure.
    if (error_.empty()) error_ = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool ReplacingFile::Write(std::string_view bytes) {
    if (!error_.empty()) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return Fail();
    return true;
}

bool ReplacingFile::Commit() {
    if (!error_.empty()) return false;
    // Flushed and synced before the rename, so the target's name never points at data not yet on
    // disk. file_ is cleared so the destructor does not close it a second time.
    const bool written = std::fflush(file_) == 0 && Synced(file_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) return Fail();
    std::error_code error;
    fs::rename(temporary_, name_, error);
    if (error) {
        error_ = error.message();
        return false;
    }
    // Cleared so the destructor does not remove the file now under the target's name. After a
    // failed rename it stays set, and the temporary file is removed.
    temporary_.clear();
    return true;
}
