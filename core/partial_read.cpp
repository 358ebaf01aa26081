// Files read only in part: where their readers stopped, and setting such a file aside before a
// write would put the part read in place of the whole.
#include "core/partial_read.h"

#include <fcntl.h>
#include <sys/stat.h>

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
// follow it, -1 when the file cannot be read again to tell. The stream is read again from its
// start where it can seek (and left where it was), else the file is opened again by its name.
int line_after(file_stream *s, const char *name, int32_t mark) {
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
    int line = line_after(s, name, mark);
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
    int err = 0;
    for (int k = 1; k <= PARTIAL_READ_SET_ASIDE_MAX; k++) {
        std::string aside = path + ".damaged" + (k > 1 ? "." + std::to_string(k) : "");
        if (rename_no_replace(path.c_str(), aside.c_str()) == 0) {
            console_printf("Warning: '%.900s' did not read whole; kept as '%.900s'\n", path.c_str(), aside.c_str());
            return 1;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    path_note_error(err);
    console_printf("Warning: '%.900s' did not read whole and could not be set aside (%s); it is not written over\n",
                   path.c_str(), path_error_reason(err));
    std::lock_guard<std::mutex> hold(notes_lock);
    notes.push_back(n);
    return 0;
}
