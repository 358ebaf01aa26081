// Files read only in part: where their readers stopped, and setting such a file aside before a
// write would put the part read in place of the whole.
#include "core/partial_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/folders.h"
#include "core/stream.h"
#include "core/vfs.h"

namespace {

struct partial_note {
    std::string name;        // as the reader and the writers name the file
    int line;                // 1-based line of the first record not kept
    stream_source source;    // the file the read came from
    int has_source;
};

std::mutex notes_lock;
std::vector<partial_note> notes;

bool is_blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The 1-based line of the first byte other than a blank at or after mark, 0 when only blanks
// follow it, -1 when the file cannot be read again to tell. With stop past mark, the line named
// is the one where reading stopped: of the first byte other than a blank at or after stop, or of
// the last one before it when only blanks follow. The stream is read again from its start where
// it can seek (and left where it was), else the file is opened again by its name.
int line_after(file_stream *s, const char *name, int32_t mark, int32_t stop = -1) {
    int32_t back = partial_read_mark(s);
    if (back == mark && stream_peekc(s) < 0) return 0;
    file_stream *again = nullptr, *from = s;
    if (!stream_seek(s, 0)) {
        from = again = stream_open(name, "rb");
        if (!again) return -1;
    }
    int line = 1;
    int c = 0;
    for (int32_t at = 0; at < mark && (c = stream_getc(from)) >= 0; at++) line += c == '\n';
    while ((c = stream_getc(from)) >= 0 && is_blank(c)) line += c == '\n';
    if (c >= 0 && stop > mark) {
        int32_t at = partial_read_mark(from) - 1;   // where c is
        int last = line;                            // the line of the last byte not a blank
        for (; c >= 0 && at < stop; at++) {
            if (!is_blank(c)) last = line;
            line += c == '\n';
            c = stream_getc(from);
        }
        while (c >= 0 && is_blank(c)) {
            line += c == '\n';
            c = stream_getc(from);
        }
        if (c < 0) {
            line = last;
            c = 0;
        }
    }
    if (again) {
        stream_close(again);
    } else if (!stream_seek(s, back)) {
        while (stream_getc(s) >= 0) {
        }
    }
    return c < 0 ? 0 : line;
}

// Notes the file (an earlier note of the same read stays); the line noted.
int note(file_stream *s, const char *name, int line) {
    if (line < 1) line = 1;
    partial_note n = {name, line, {}, 0};
    n.has_source = stream_source_of(s, &n.source);
    std::lock_guard<std::mutex> hold(notes_lock);
    for (const partial_note &old : notes)
        if (old.name == n.name) return old.line;
    notes.push_back(n);
    return line;
}

// The path a write of the name goes to, "" when no write may go there (path_write_target).
std::string write_path(const char *name) {
    char target[VFS_NAME_MAX + 1];
    return path_write_target(name, target, sizeof target) ? std::string(target) : std::string();
}

// rename(2) that never replaces a file already at `to`.
int rename_no_replace(const char *from, const char *to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

// Notes the failed step with errno's cause and returns -1, errno kept.
int failed_step(int step) {
    int err = errno ? errno : EIO;
    path_note_failure(step, err);
    errno = err;
    return -1;
}

// Every byte of path copied to a new file at aside (never replacing one): 0, or -1 with errno
// and the failed step noted.
int copy_no_replace(const std::string &path, const std::string &aside) {
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failed_step(PATH_STEP_COPY);
    file_stream *out = path_temporary_open(aside.c_str());
    if (!out) {
        int err = errno ? errno : EIO;
        close(in);
        errno = err;
        return -1;   // its step is noted
    }
    int good = 1, read_failed = 0;
    char block[65536];
    ssize_t n = 0;
    while (good && (n = read(in, block, sizeof block)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        read_failed = n < 0;
        good = n > 0 && stream_write(out, block, (int)n) == (int)n;
    }
    int err = errno ? errno : EIO;
    close(in);
    char temporary[VFS_NAME_MAX + 1];
    if (!path_temporary_close(out, good, temporary, sizeof temporary)) {
        errno = err;
        return read_failed ? failed_step(PATH_STEP_COPY) : -1;
    }
    if (rename_no_replace(temporary, aside.c_str()) == 0) return 0;
    err = errno;
    unlink(temporary);
    errno = err;
    return failed_step(PATH_STEP_RENAME);
}

// Keeps every byte of path at aside while path stays in place: a second link to the same file,
// or a copy where the file system has no links. 0, or -1 with errno (EEXIST: a file is there).
int keep_aside(const std::string &path, const std::string &aside) {
    errno = 0;
    if (!path_test_step_fails(PATH_STEP_LINK, aside.substr(aside.find_last_of('/') + 1).c_str()) &&
        link(path.c_str(), aside.c_str()) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != EXDEV) return failed_step(PATH_STEP_LINK);
    return copy_no_replace(path, aside);
}

}  // namespace

int32_t partial_read_mark(const file_stream *s) {
    return s->position - (s->pushed_back >= 0 ? 1 : 0);
}

void partial_read_begin(const char *name) {
    std::lock_guard<std::mutex> hold(notes_lock);
    for (size_t i = 0; i < notes.size(); i++)
        if (notes[i].name == name) {
            notes.erase(notes.begin() + (long)i);
            return;
        }
}

int partial_read_stop(file_stream *s, const char *name, int32_t mark) {
    return partial_read_stop_at(s, name, mark, mark);
}

int partial_read_stop_at(file_stream *s, const char *name, int32_t mark, int32_t stop) {
    int line = line_after(s, name, mark, stop);
    if (line == 0) return 0;
    if (line > 0)
        console_printf("Warning: bad line %d in '%.900s'; the rest is ignored\n", line, name);
    else
        console_printf("Warning: bad data in '%.900s'; the rest is ignored\n", name);
    return note(s, name, line);
}

int partial_read_note(file_stream *s, const char *name, int32_t mark) {
    int line = line_after(s, name, mark);
    return line == 0 ? 0 : note(s, name, line);
}

int partial_read_line_at(file_stream *s, const char *name, int32_t mark) {
    return line_after(s, name, mark);
}

int partial_read_line(const char *name) {
    std::lock_guard<std::mutex> hold(notes_lock);
    for (const partial_note &n : notes)
        if (n.name == name) return n.line;
    return 0;
}

int partial_read_set_aside(const char *name) {
    partial_note n;
    {
        std::lock_guard<std::mutex> hold(notes_lock);
        size_t i = 0;
        while (i < notes.size() && notes[i].name != name) i++;
        if (i == notes.size()) return 1;
        n = notes[i];
        notes.erase(notes.begin() + (long)i);
    }
    std::string path = write_path(name);
    struct stat st;
    // Only the very file that was read: a member, gzip data or a stock file stays as it is
    // when a loose file is written.
    if (path.empty() || stat(path.c_str(), &st) != 0) return 1;
    if (n.has_source && ((uint64_t)st.st_dev != n.source.device || (uint64_t)st.st_ino != n.source.inode ||
                         n.source.offset != 0 || n.source.gzip))
        return 1;
    // The file stays in place and in use until a whole new one replaces it; its bytes are kept
    // beside it first (once: a set-aside that is this very file already holds them).
    int err = 0;
    for (int k = 1; k <= PARTIAL_READ_SET_ASIDE_MAX; k++) {
        std::string aside = path + ".damaged" + (k > 1 ? "." + std::to_string(k) : "");
        struct stat old;
        int kept = lstat(aside.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_dev == st.st_dev &&
                   old.st_ino == st.st_ino;
        if (!kept && keep_aside(path, aside) != 0) {
            err = errno;
            if (err == EEXIST) continue;
            break;
        }
        if (!path_sync_folder(path.c_str())) {
            console_printf("Warning: '%.900s' did not read whole and could not be set aside (%s); it is not "
                           "written over\n", path.c_str(), path_last_failure());
            std::lock_guard<std::mutex> hold(notes_lock);
            notes.push_back(n);
            return 0;
        }
        console_printf("Warning: '%.900s' did not read whole; kept as '%.900s'\n", path.c_str(), aside.c_str());
        return 2;
    }
    // Every name taken: the last link tried says so. Otherwise the failed step is noted.
    if (err == EEXIST) path_note_failure(PATH_STEP_LINK, EEXIST);
    console_printf("Warning: '%.900s' did not read whole and could not be set aside (%s); it is not written over\n",
                   path.c_str(), path_last_failure());
    std::lock_guard<std::mutex> hold(notes_lock);
    notes.push_back(n);
    return 0;
}
