// Whole files written over old ones: a fresh temporary beside the target, made exclusively and
// never through a link, flushed to the disk, then renamed into place and the folder flushed.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/mem.h"
#include "core/step_hook.h"
#include "core/stream.h"
#include "core/vfs.h"

int path_fail_step = PATH_STEP_NONE;
int path_fail_errno = EIO;
std::vector<path_fail_rule> path_fail_rules;
void (*path_step_hook)(int step, const char *file_name) = nullptr;

// The test hooks: 1 (and errno set) when the step of a write to the file named so (without its
// folder) is to fail.
static int path_step_fails(int step, const std::string &file_name) {
    if (path_step_hook) path_step_hook(step, file_name.c_str());
    for (const path_fail_rule &r : path_fail_rules)
        if (r.step == step && r.name == file_name) {
            errno = path_fail_errno;
            return 1;
        }
    if (path_fail_step != step) return 0;
    path_fail_step = PATH_STEP_NONE;
    errno = path_fail_errno;
    return 1;
}

int path_test_step_fails(int step, const char *file_name) {
    return path_step_fails(step, file_name);
}

// Notes errno as the cause of a failed step and returns 0.
static int path_failed(int step) {
    path_note_failure(step, errno ? errno : EIO);
    return 0;
}

int path_name_stays_inside(const char *name) {
    if (name[0] == '/' || name[0] == '\\') return 0;
    for (const char *p = name; *p;) {
        size_t n = strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.') return 0;
        p += n;
        if (*p) p++;
    }
    return 1;
}

int path_write_target(const char *name, char *out, size_t size) {
    const char *prefix = "";
    if (name[0] == '@') {
        name++;
        prefix = path_search_dir(0);
        if (!prefix) {
            path_note_error(ENOENT);
            return 0;
        }
        // A name joined to the home folder may not climb out of it.
        if (!path_name_stays_inside(name)) {
            path_note_error(PATH_ERROR_OUTSIDE_HOME);
            return 0;
        }
    }
    int n = snprintf(out, size, "%s%s", prefix, name);
    if (n >= 0 && (size_t)n < size) return 1;
    path_note_error(ENAMETOOLONG);
    return 0;
}

// The folder part of a real path ("." when it has none), without its last '/'.
static std::string folder_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Decimal digits without a leading zero (other than "0"), at most max as a number.
static bool plain_number(const std::string &text, unsigned long long max) {
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return strtoull(text.c_str(), nullptr, 10) <= max;
}

int path_is_temporary(const char *file_name) {
    // ".<name>.<process>-<counter>.zr-tmp", the name kept to PATH_TEMPORARY_BASE_MAX bytes.
    size_t n = strlen(file_name), m = strlen(PATH_TEMPORARY_SUFFIX);
    if (n <= m || file_name[0] != '.' || strcmp(file_name + n - m, PATH_TEMPORARY_SUFFIX) != 0) return 0;
    std::string stem(file_name, n - m);
    size_t dash = stem.rfind('-');
    size_t dot = dash == std::string::npos || dash == 0 ? std::string::npos : stem.rfind('.', dash - 1);
    if (dot == std::string::npos || dot == 0 || dot - 1 > PATH_TEMPORARY_BASE_MAX ||
        stem.find('/') != std::string::npos)
        return 0;
    std::string process = stem.substr(dot + 1, dash - dot - 1), counter = stem.substr(dash + 1);
    return plain_number(process, INT_MAX) && process != "0" && plain_number(counter, UINT_MAX);
}

namespace {
// A temporary's lock, held through a second descriptor of its open file until the temporary
// leaves its name (renamed into place or removed): closing its stream does not end it, so a
// temporary waiting for its rename (a track save's, until its journal stands) stays locked.
struct temporary_hold {
    std::string path;
    dev_t dev;
    ino_t ino;
    int fd;
};
std::mutex holds_lock;
std::vector<temporary_hold> holds;
std::atomic<unsigned> temporary_counter;   // with the process, what makes each name unique
}  // namespace

// Ends the holds of temporaries that no longer stand at their names.
static void temporary_holds_prune() {
    std::lock_guard<std::mutex> guard(holds_lock);
    for (size_t i = 0; i < holds.size();) {
        struct stat st;
        const temporary_hold &h = holds[i];
        if (lstat(h.path.c_str(), &st) == 0 && st.st_dev == h.dev && st.st_ino == h.ino) {
            i++;
            continue;
        }
        close(h.fd);
        holds.erase(holds.begin() + (long)i);
    }
}

// Locks a temporary just made at path for as long as it stands there: 1; 0 when another process
// took its lock first or it no longer stands there (the start-up sweep of another game removed
// it), so another name is tried; -1 (the cause noted) when the lock can't be kept. Where the file
// system has no locks the temporary goes unlocked: no sweep can lock it either, so none removes it.
static int temporary_lock(int fd, const std::string &path) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? 0 : 1;
    struct stat mine, named;
    if (fstat(fd, &mine) != 0 || lstat(path.c_str(), &named) != 0 || mine.st_dev != named.st_dev ||
        mine.st_ino != named.st_ino)
        return 0;
    int hold = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (hold < 0) {
        path_note_failure(PATH_STEP_OPEN, errno);
        return -1;
    }
    std::lock_guard<std::mutex> guard(holds_lock);
    holds.push_back({path, mine.st_dev, mine.st_ino, hold});
    return 1;
}

int path_temporary_sweep(int folder_fd, const char *file_name) {
    struct stat st, named;
    // Only a regular file is opened: a device's open may act.
    if (!path_is_temporary(file_name) || fstatat(folder_fd, file_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return 0;
    // Opened to write, as the writer holds it: a lock over the network may ask for that.
    int fd = openat(folder_fd, file_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    int removed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                  fstatat(folder_fd, file_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
                  named.st_ino == st.st_ino && unlinkat(folder_fd, file_name, 0) == 0;
    close(fd);
    return removed;
}

// The real path a write of name goes to, its folder and the target's name as a temporary keeps
// it: 1, or 0 (the cause noted).
static int temporary_parts(const char *name, std::string *path, std::string *folder, std::string *base) {
    char target[VFS_NAME_MAX + 1];
    if (!path_write_target(name, target, sizeof target)) return 0;
    *path = target;
    *folder = folder_of(*path);
    *base = path->substr(path->find_last_of('/') + 1);   // npos + 1 is 0: no folder
    if (base->size() > PATH_TEMPORARY_BASE_MAX) base->resize(PATH_TEMPORARY_BASE_MAX);
    return 1;
}

// The temporary of that number: a leading '.' and the suffix make a name no file-name check
// lets a player choose; the process and the number make it unique.
static std::string temporary_path(const std::string &folder, const std::string &base, unsigned number) {
    return folder + "/." + base + "." + std::to_string((long)getpid()) + "-" + std::to_string(number) +
           PATH_TEMPORARY_SUFFIX;
}

int path_next_temporary_name(const char *name, char *out, size_t size) {
    std::string path, folder, base;
    if (!temporary_parts(name, &path, &folder, &base)) return 0;
    std::string temporary = temporary_path(folder, base, temporary_counter.load());
    if (temporary.size() >= size) return 0;
    memcpy(out, temporary.c_str(), temporary.size() + 1);
    return 1;
}

// The file name (without folder) of the target a temporary's real path was made for.
static std::string target_of_temporary(const std::string &temporary) {
    std::string name = temporary.substr(temporary.find_last_of('/') + 1);
    name = name.substr(1, name.size() - 1 - strlen(PATH_TEMPORARY_SUFFIX));
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

file_stream *path_temporary_open(const char *name) {
    std::string path, folder, base;
    if (!temporary_parts(name, &path, &folder, &base)) return nullptr;
    // A file that could not be read is the player's still: what would replace it never does.
    if (path_unreadable(path.c_str())) {
        path_note_error(PATH_ERROR_UNREAD);
        return nullptr;
    }
    temporary_holds_prune();
    // O_EXCL with O_NOFOLLOW never opens what is already there, a link least of all.
    path_make_dirs(path.c_str());
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temporary = temporary_path(folder, base, temporary_counter++);
        if (temporary.size() > VFS_NAME_MAX) {
            path_note_failure(PATH_STEP_OPEN, ENAMETOOLONG);
            return nullptr;
        }
        if (path_step_fails(PATH_STEP_OPEN, base)) return path_failed(PATH_STEP_OPEN), nullptr;
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return path_failed(PATH_STEP_OPEN), nullptr;
        }
        int locked = temporary_lock(fd, temporary);
        if (locked <= 0) {
            close(fd);
            if (locked == 0) continue;
            unlink(temporary.c_str());
            return nullptr;
        }
        FILE *f = fdopen(fd, "wb");
        file_stream *s = f ? (file_stream *)mem_alloc(sizeof(file_stream)) : nullptr;
        if (!s) {
            int err = errno ? errno : ENOMEM;
            if (f) fclose(f); else close(fd);
            unlink(temporary.c_str());
            path_note_failure(PATH_STEP_OPEN, err);
            return nullptr;
        }
        stream_attach(s, f, 0, STREAM_WHOLE_FILE, temporary.c_str());
        return s;
    }
    path_note_failure(PATH_STEP_OPEN, EEXIST);
    return nullptr;
}

// Notes a failed write step: the cause the stream kept from its first failed write, else errno's.
static int path_write_failed(const file_stream *s, int step) {
    if (s->write_error) errno = s->write_error;
    return path_failed(step);
}

int path_temporary_close(file_stream *s, int good, char *temporary, size_t size) {
    // A caller's write that failed left its cause in the stream.
    if (!good && s->file && (ferror(s->file) || s->write_error)) path_write_failed(s, PATH_STEP_WRITE);
    std::string path = s->name, target = target_of_temporary(path);
    if (temporary) snprintf(temporary, size, "%s", path.c_str());
    errno = 0;
    if (good && (stream_flush(s) != 0 || ferror(s->file) || s->write_error || path_step_fails(PATH_STEP_WRITE, target)))
        good = path_write_failed(s, PATH_STEP_WRITE);
    if (good && (fsync(fileno(s->file)) != 0 || path_step_fails(PATH_STEP_SYNC, target)))
        good = path_failed(PATH_STEP_SYNC);
    errno = 0;
    // A close that fails may have lost bytes the flush did not reach: its own step is named.
    if (!stream_close(s) && good) good = path_failed(PATH_STEP_CLOSE);
    if (good && path_step_fails(PATH_STEP_CLOSE, target)) good = path_failed(PATH_STEP_CLOSE);
    if (!good) unlink(path.c_str());
    return good;
}

int path_sync_folder(const char *name) {
    char target[VFS_NAME_MAX + 1];
    if (!path_write_target(name, target, sizeof target)) return 0;
    int fd = open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return path_failed(PATH_STEP_SYNC);
    // Some file systems cannot sync a folder. The test hooks fail it as a flush of the file named.
    const char *slash = strrchr(target, '/');
    errno = 0;
    const char *file = slash ? slash + 1 : target;
    int good = !path_step_fails(PATH_STEP_SYNC, file) && !path_step_fails(PATH_STEP_FOLDER, file) &&
               (fsync(fd) == 0 || errno == EINVAL);
    if (!good) path_failed(PATH_STEP_SYNC);
    close(fd);
    return good;
}

int path_rename_file(const char *from, const char *to) {
    const char *slash = strrchr(to, '/');
    errno = 0;
    if (path_step_fails(PATH_STEP_RENAME, slash ? slash + 1 : to) || rename(from, to) != 0)
        return path_failed(PATH_STEP_RENAME);
    temporary_holds_prune();   // a temporary renamed into place needs its lock no more
    return 1;
}

file_stream *path_replace_open(const char *name) { return path_temporary_open(name); }

int path_replace_close(file_stream *s, const char *name, int good) {
    char temporary[VFS_NAME_MAX + 1];
    char target[VFS_NAME_MAX + 1];
    if (!path_temporary_close(s, good, temporary, sizeof temporary)) return 0;
    if (!path_write_target(name, target, sizeof target)) {
        unlink(temporary);
        return 0;
    }
    if (!path_rename_file(temporary, target)) {
        unlink(temporary);
        return 0;
    }
    // In place, but a crash may yet bring the old file back: said, and no plain success.
    if (!path_sync_folder(name)) {
        console_printf("Warning: '%.600s' was saved but its folder not flushed to the disk (%s)\n", name,
                       path_last_failure());
        return PATH_REPLACED_UNFLUSHED;
    }
    path_note_error(0);
    return PATH_REPLACED;
}

int path_replace_file(const char *name, int (*write)(file_stream *s, void *context), void *context) {
    file_stream *s = path_replace_open(name);
    if (!s) return 0;
    return path_replace_close(s, name, write(s, context));
}
