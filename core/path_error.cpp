// The cause of the last failed file step, in the words the player sees.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/vfs.h"

// Thread-local, so a failure noted on one thread never shows in another's warning.
static thread_local int path_error_number;
static thread_local int path_error_step;

// Both the module's own PATH_ERROR_* codes and errno values map to short phrases; 0 gives "", and
// anything unlisted falls back to strerror.
const char *path_error_reason(int err) {
    switch (err) {
    case 0: return "";
    case PATH_ERROR_OUTSIDE_HOME: return "outside the home folder";
    case PATH_ERROR_SAVE_UNFINISHED: return "an earlier save is unfinished";
    case PATH_ERROR_FOLDER_BUSY: return "another game is saving there";
    case PATH_ERROR_UNREAD: return "it could not be read";
    case PATH_ERROR_TOO_LARGE: return "too large to read";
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

void path_note_error(int err) { path_note_failure(PATH_STEP_NONE, err); }

// A zero err also clears the step, so a cleared error never reads as a failed step.
void path_note_failure(int step, int err) {
    path_error_number = err;
    path_error_step = err ? step : PATH_STEP_NONE;
}

const char *path_last_error() { return path_error_reason(path_error_number); }

int path_last_error_code() { return path_error_number; }

const char *path_last_failure() {
    // Indexed by step number, so it needs an entry for every step up to PATH_STEP_COPY; two steps
    // share the word "flush".
    static const char *const steps[] = {"", "create", "write", "flush", "rename", "flush", "close", "read-back",
                                        "link", "copy"};
    // Thread-local storage keeps the returned text valid until this thread calls again.
    static thread_local char text[160];
    // A step outside the table falls back to index 0 rather than reading past it.
    int step = path_error_step >= 0 && path_error_step <= PATH_STEP_COPY ? path_error_step : 0;
    if (step == PATH_STEP_NONE || path_error_number == 0) return path_last_error();
    // For example, the "link" step with EEXIST gives "link failed: already exists"; snprintf cuts
    // longer strerror text to 159 bytes.
    snprintf(text, sizeof text, "%s failed: %s", steps[step], path_last_error());
    return text;
}
