// Opening streams by name: real paths, '@' names through the search paths and the file index,
// numbered backups, and the rename that puts a finished file in place.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/folders.h"
#include "core/mem.h"
#include "core/vfs.h"

// A write mode contains no 'r', or contains '+'.
static bool vfs_write_mode(const char *mode) {
    return !strchr(mode, 'r') || strchr(mode, '+');
}

// Whether a failed open's cause says the file is there (not missing, nor a name no file can have).
static bool vfs_file_is_there(int err) {
    return err != ENOENT && err != ENOTDIR && err != ENAMETOOLONG;
}

// Opens for reading regular files only: a folder (which fopen would open on Linux), a fifo, a
// terminal or a device named by a file could block a read, or the open itself, for ever. The
// open does not wait for a fifo's writer.
static FILE *vfs_fopen(const char *path, const char *mode, bool write) {
    if (write) return fopen(path, mode);
    int failed = path_read_fails(path);
    int fd = failed ? -1 : open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A file that is there but does not open is said, never taken for a missing one.
        int err = failed ? failed : errno;
        if (vfs_file_is_there(err)) path_note_unreadable(path, err);
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, mode);
    if (!f) close(fd);
    else if (path_unreadable(path) > 0) path_forget_unreadable(path);   // readable again
    return f;
}

// Copies an existing file to the first free "<path>.~N~": 1, or 0 when no backup was made.
static int vfs_backup(const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) return errno == ENOENT;
    FILE *in = fopen(path, "rb");
    if (!in) return 0;
    char name[VFS_BACKUP_PATH_MAX + 16];
    int n = 1;
    for (; n <= VFS_BACKUP_MAX; n++) {
        snprintf(name, sizeof name, "%s.~%d~", path, n);
        if (lstat(name, &st) != 0 && errno == ENOENT) break;
    }
    FILE *out = n <= VFS_BACKUP_MAX ? fopen(name, "wbx") : nullptr;
    unsigned char *block = out ? (unsigned char *)mem_alloc(65536) : nullptr;
    int ok = block != nullptr;
    while (ok) {
        size_t got = fread(block, 1, 65536, in);
        if (got < 65536 && ferror(in)) ok = 0;
        if (got > 0 && fwrite(block, 1, got, out) != got) ok = 0;
        if (got < 65536) break;
    }
    mem_free(block);
    if (out && fclose(out) != 0) ok = 0;
    fclose(in);
    return ok;
}

// Offers an open stream to accept: 1 when taken; else it is closed.
static int vfs_offer(file_stream *s, const stream_accept &accept) {
    if (accept(s)) return 1;
    stream_close_file(s);
    return 0;
}

// A real file to read, then its ".gz" copy read unpacked, each that opens offered in turn.
static int vfs_walk_file(file_stream *s, const char *path, const char *mode, const stream_accept &accept) {
    FILE *f = vfs_fopen(path, mode, false);
    if (f) {
        stream_attach(s, f, 0, STREAM_WHOLE_FILE, path);
        if (vfs_offer(s, accept)) return 1;
    }
    if (strlen(path) + 3 > (size_t)VFS_PATH_MAX - 1) return 0;
    char gz[VFS_PATH_MAX + 1];
    snprintf(gz, sizeof gz, "%s.gz", path);
    f = vfs_fopen(gz, mode, false);
    if (!f) return 0;
    stream_attach(s, f, 0, STREAM_WHOLE_FILE, gz);
    if (stream_start_gzip(s)) return vfs_offer(s, accept);
    stream_close_file(s);
    return 0;
}

int stream_open_file(file_stream *s, const char *path, const char *mode) {
    s->file = nullptr;
    bool write = vfs_write_mode(mode);
    size_t len = strlen(path);
    if (write && len <= (size_t)VFS_PATH_MAX) path_make_dirs(path);
    if (mode[0] == '~') {
        if (len > (size_t)VFS_BACKUP_PATH_MAX || !vfs_backup(path)) return 0;
        mode++;
    }
    if (!write) return vfs_walk_file(s, path, mode, [](file_stream *) { return true; });
    FILE *f = vfs_fopen(path, mode, true);
    if (!f) return 0;
    stream_attach(s, f, 0, STREAM_WHOLE_FILE, path);
    return 1;
}

int vfs_open_entry(file_stream *s, const file_index_entry *e, bool gzip) {
    int failed = path_read_fails(e->containing_file);
    FILE *f = failed ? nullptr : fopen(e->containing_file, "rb");
    if (!f) {
        int err = failed ? failed : errno;
        if (vfs_file_is_there(err)) path_note_unreadable(e->containing_file, err);
        return 0;
    }
    if (fseeko(f, e->offset, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    char name[VFS_PATH_MAX + 1];
    if (strcmp(e->containing_file, e->owned_path) == 0)
        snprintf(name, sizeof name, "%s", e->containing_file);
    else
        snprintf(name, sizeof name, "%s/%s", e->containing_file, e->relative_name);
    stream_attach(s, f, e->offset, e->size, name);
    if (!gzip || stream_start_gzip(s)) return 1;
    stream_close_file(s);
    return 0;
}

// The index entries named rest or rest + ".gz" (the second: gzip data), a lower source first
// and the plain one first on a tie.
static std::vector<std::pair<const file_index_entry *, bool>> vfs_index_candidates(const char *rest) {
    std::vector<std::pair<const file_index_entry *, bool>> out;
    if (!vfs_index.built) return out;
    const file_index_entry *entries = (const file_index_entry *)vfs_index.entries.items;
    const std::string plain = rest, gz = plain + ".gz";
    for (const std::string *name : {&plain, &gz}) {
        int i = vfs_index_find(name->c_str());
        for (; i >= 0 && i < vfs_index.entries.count && strcasecmp(entries[i].relative_name, name->c_str()) == 0; i++)
            out.push_back({&entries[i], name == &gz});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.first->source < b.first->source; });
    return out;
}

int stream_open_first(file_stream *s, const char *name, const stream_accept &accept) {
    s->file = nullptr;
    if (name[0] != '@') return vfs_walk_file(s, name, "rb", accept);
    const char *rest = name + 1;
    for (int i = 0; const char *dir = path_search_dir(i); i++) {
        char path[VFS_NAME_MAX + 1];
        if (snprintf(path, sizeof path, "%s%s", dir, rest) < (int)sizeof path && vfs_walk_file(s, path, "rb", accept))
            return 1;
    }
    for (const auto &c : vfs_index_candidates(rest))
        if (vfs_open_entry(s, c.first, c.second) && vfs_offer(s, accept)) return 1;
    return 0;
}

int stream_open_path(file_stream *s, const char *name, const char *mode) {
    s->file = nullptr;
    if (name[0] != '@') return stream_open_file(s, name, mode);
    // Writes go to the home folder only, and never out of it: stock data is never written over.
    if (vfs_write_mode(mode)) {
        char path[VFS_NAME_MAX + 1];
        return path_write_target(name, path, sizeof path) && stream_open_file(s, path, mode);
    }
    return stream_open_first(s, name, [](file_stream *) { return true; });
}

file_stream *stream_open(const char *name, const char *mode) {
    file_stream *s = (file_stream *)mem_alloc(sizeof(file_stream));
    if (!s) return nullptr;
    if (stream_open_path(s, name, mode)) return s;
    mem_free(s);
    return nullptr;
}

int path_rename_replace(const char *from, const char *to) {
    char a[VFS_NAME_MAX + 1], b[VFS_NAME_MAX + 1];
    if (!path_write_target(from, a, sizeof a) || !path_write_target(to, b, sizeof b)) return 0;
    // Replaces the target atomically, or leaves both as they were.
    return path_rename_file(a, b);
}

int path_remove(const char *name) {
    char path[VFS_NAME_MAX + 1];
    return path_write_target(name, path, sizeof path) && remove(path) == 0;
}
