/*
 * Turns an errno value into a placeholder argument. The common reasons become phrases in fixed
 * English that Say translates through the catalog; the others take the system's own wording and
 * stay as they are.
 */
#include "messages/message.h"

#include <cerrno>
#include <cstring>

namespace messages {

Argument SystemError(int error_number) {
    switch (error_number) {
        // A failure that left errno at 0 still names a reason.
        case 0:
        case EIO: return Phrase("Input/output error");
        case ENOENT: return Phrase("No such file or directory");
        case EACCES: return Phrase("Permission denied");
        case EPERM: return Phrase("Operation not permitted");
        case EISDIR: return Phrase("Is a directory");
        case ENOTDIR: return Phrase("Not a directory");
        case ENAMETOOLONG: return Phrase("File name too long");
        case ENOSPC: return Phrase("No space left on device");
        case EROFS: return Phrase("Read-only file system");
        case EFBIG: return Phrase("File too large");
        case EMFILE:
        case ENFILE: return Phrase("Too many open files");
        case ENOMEM: return Phrase("Cannot allocate memory");
        case EPIPE: return Phrase("Broken pipe");
#ifdef EDQUOT
        case EDQUOT: return Phrase("Disk quota exceeded");
#endif
#ifdef ELOOP
        case ELOOP: return Phrase("Too many levels of symbolic links");
#endif
        // The text is copied into the argument's string at once, before a later strerror call can
        // reuse its buffer.
        default: return Argument(std::strerror(error_number));
    }
}

}  // namespace messages
