// The cause of the last failed file step, in the words the player sees.
#include <cerrno>
#include <cstring>

#include "core/vfs.h"

static thread_local int path_error_number;

const char *path_error_reason(int err) {
    switch (err) {
    case 0: return "";
    case ENOSPC: return "no space left";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case EFBIG: return "file too large";
    case ENOENT: return "no such file or folder";
    case ENOTDIR: return "not a folder";
    case EISDIR: return "is a folder";
    case EEXIST: return "already exists";
    case ELOOP: return "a link in the way";
    case ENAMETOOLONG: return "name too long";
    case EIO: return "input/output error";
    case EMFILE:
    case ENFILE: return "too many open files";
    case ENOMEM: return "out of memory";
    default: return strerror(err);
    }
}

void path_note_error(int err) { path_error_number = err; }

const char *path_last_error() { return path_error_reason(path_error_number); }
