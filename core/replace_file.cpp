// Whole files written over old ones: a fresh temporary beside the target, made exclusively and
// never through a link, flushed to the disk, then renamed into place and the folder flushed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/folders.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/vfs.h"

int path_fail_step = PATH_STEP_NONE;
int path_fail_errno = EIO;
std::vector<path_fail_rule> path_fail_rules;

// The test hooks: 1 (and errno set) when the step of a write to the file named so (without its
// folder) is to fail.
static int path_step_fails(int step, const std::string &file_name) {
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

int path_is_temporary(const char *file_name) {
    size_t n = strlen(file_name), m = strlen(PATH_TEMPORARY_SUFFIX);
    return file_name[0] == '.' && n > m && strcmp(file_name + n - m, PATH_TEMPORARY_SUFFIX) == 0;
}

int path_temporary_is_stale(const char *file_name) {
    if (!path_is_temporary(file_name)) return 0;
    // ".<name>.<process>-<counter>.zr-tmp": stale when its process is gone.
    std::string name(file_name, strlen(file_name) - strlen(PATH_TEMPORARY_SUFFIX));
    size_t dot = name.find_last_of('.'), dash = name.find_last_of('-');
    if (dot == std::string::npos || dash == std::string::npos || dash < dot) return 1;
    long pid = strtol(name.c_str() + dot + 1, nullptr, 10);
    if (pid <= 0 || pid == (long)getpid()) return pid <= 0;
    return kill((pid_t)pid, 0) != 0 && errno == ESRCH;
}

// The file name (without folder) of the target a temporary's real path was made for.
static std::string target_of_temporary(const std::string &temporary) {
    std::string name = temporary.substr(temporary.find_last_of('/') + 1);
    name = name.substr(1, name.size() - 1 - strlen(PATH_TEMPORARY_SUFFIX));
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

file_stream *path_temporary_open(const char *name) {
    char target[VFS_NAME_MAX + 1];
    if (!path_write_target(name, target, sizeof target)) return nullptr;
    std::string path = target, folder = folder_of(path);
    std::string base = path.substr(path.find_last_of('/') + 1);   // npos + 1 is 0: no folder
    if (base.size() > PATH_TEMPORARY_BASE_MAX) base.resize(PATH_TEMPORARY_BASE_MAX);
    // A leading '.' and the suffix make a name no file-name check lets a player choose; the
    // process and a counter make it unique, and O_EXCL with O_NOFOLLOW never opens what is
    // already there, a link least of all.
    static std::atomic<unsigned> counter;
    path_make_dirs(path.c_str());
    for (int attempt = 0; attempt < 100; attempt++) {
        char unique[48];
        snprintf(unique, sizeof unique, ".%ld-%u", (long)getpid(), counter++);
        std::string temporary = folder + "/." + base + unique + PATH_TEMPORARY_SUFFIX;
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
    int write_error = s->write_error;
    if (!stream_close(s) && good) {
        if (write_error) errno = write_error;
        good = path_failed(PATH_STEP_WRITE);
    }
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
