// The journal of a terrain save: written once every new file is whole, removed once all are in
// place; a load that finds one finishes the save it describes, or undoes it.
#include "terrain/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/vfs.h"

// The files a save writes, the only names a journal may hold.
static const char *const journal_files[TERRAIN_JOURNAL_FILES_MAX] = {
    "terrain.png", "terrain.hf", "shading.ppm", "shadingx2.ppm", "tilemap", "decals"};

std::string terrain_journal_text(const terrain_journal *j) {
    std::string text = std::string(TERRAIN_JOURNAL_HEADER) + "\n";
    for (int i = 0; i < j->count; i++) {
        const terrain_journal_entry &e = j->entries[i];
        text += std::string(e.name) + " " + e.temporary + " " + std::to_string((long long)e.size) + " " +
                std::to_string((unsigned long long)e.inode) + "\n";
    }
    return text + "end\n";
}

static bool all_digits(const std::string &s, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t i = from; i < to; i++)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// A temporary of the file: ".<name>.<digits>-<digits>" and the temporaries' suffix, of safe
// characters only.
static bool journal_temporary_valid(const std::string &name, const std::string &t) {
    std::string prefix = "." + name + ".", suffix = PATH_TEMPORARY_SUFFIX;
    if (t.size() > TERRAIN_JOURNAL_TEMPORARY_MAX || t.size() <= prefix.size() + suffix.size()) return false;
    if (t.compare(0, prefix.size(), prefix) != 0 || t.compare(t.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    if (t.find("..") != std::string::npos || t.find('/') != std::string::npos || !path_is_temporary(t.c_str()))
        return false;
    size_t from = prefix.size(), to = t.size() - suffix.size(), dash = t.find('-', from);
    return dash < to && all_digits(t, from, dash) && all_digits(t, dash + 1, to);
}

// A decimal number without sign or leading zero (other than "0"), at most max: 1, or 0.
static int journal_number(const std::string &text, uint64_t max, uint64_t *out) {
    if (text.empty() || text.size() > 20 || !all_digits(text, 0, text.size()) || (text[0] == '0' && text.size() > 1))
        return 0;
    uint64_t v = 0;
    for (char c : text) {
        if (v > (UINT64_MAX - (uint64_t)(c - '0')) / 10) return 0;
        v = v * 10 + (uint64_t)(c - '0');
    }
    *out = v;
    return v <= max;
}

// One "<name> <temporary> <size> <inode>" line into the entry: 1, or 0 when anything is off.
static int journal_entry(const std::string &line, const terrain_journal *j, terrain_journal_entry *e) {
    std::string field[4];
    size_t at = 0;
    for (int i = 0; i < 4; i++) {
        size_t end = i < 3 ? line.find(' ', at) : line.size();
        if (end == std::string::npos) return 0;
        field[i] = line.substr(at, end - at);
        at = end + 1;
    }
    const std::string &name = field[0], &temporary = field[1];
    bool known = false;
    for (const char *file : journal_files) known |= name == file;
    for (int i = 0; i < j->count; i++) known &= name != j->entries[i].name;
    if (!known || !journal_temporary_valid(name, temporary)) return 0;
    uint64_t size = 0, inode = 0;
    if (!journal_number(field[2], (uint64_t)TERRAIN_JOURNAL_SIZE_MAX, &size) ||
        !journal_number(field[3], UINT64_MAX, &inode) || inode == 0)
        return 0;
    snprintf(e->name, sizeof e->name, "%s", name.c_str());
    snprintf(e->temporary, sizeof e->temporary, "%s", temporary.c_str());
    e->size = (int64_t)size;
    e->inode = inode;
    return 1;
}

int terrain_journal_parse(const char *text, size_t length, terrain_journal *out, int *bad_line) {
    out->count = 0;
    *bad_line = 1;
    if (length > TERRAIN_JOURNAL_BYTES_MAX || memchr(text, 0, length)) return 0;
    std::string all(text, length);
    size_t at = 0;
    for (int number = 1;; number++) {
        *bad_line = number;
        size_t end = all.find('\n', at);
        if (end == std::string::npos) return 0;   // cut short, or a last line without its end
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (number == 1) {
            if (line != TERRAIN_JOURNAL_HEADER) return 0;
            continue;
        }
        if (line == "end") {
            if (out->count == 0 || at != all.size()) return 0;
            *bad_line = 0;
            return 1;
        }
        if (out->count == TERRAIN_JOURNAL_FILES_MAX || !journal_entry(line, out, &out->entries[out->count]))
            return 0;
        out->count++;
    }
}

int terrain_journal_rename(const char *from, const char *to) {
    if (path_fail_step == PATH_STEP_RENAME) {
        path_fail_step = PATH_STEP_NONE;
        path_note_error(path_fail_errno);
        return 0;
    }
    if (rename(from, to) != 0) {
        path_note_error(errno ? errno : EIO);
        return 0;
    }
    return 1;
}

// The journal's bytes (regular file, never through a link, at most the limit): 1; 0 when there
// is none; -1 when it cannot be read (the cause noted).
static int journal_read(const char *path, std::string *text) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return 0;
        path_note_error(errno);
        return -1;
    }
    struct stat st;
    int got = -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        path_note_error(EINVAL);
    } else {
        char block[TERRAIN_JOURNAL_BYTES_MAX + 1];
        size_t total = 0;
        for (ssize_t n; total < sizeof block && (n = read(fd, block + total, sizeof block - total)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                total = sizeof block + 1;
                break;
            }
            total += (size_t)n;
        }
        if (total <= sizeof block) {
            text->assign(block, total);
            got = 1;
        } else {
            path_note_error(EIO);
        }
    }
    close(fd);
    return got;
}

// The state of one file of the journal: its temporary there and whole, already renamed into
// place, or neither.
enum journal_state { JOURNAL_PENDING, JOURNAL_DONE, JOURNAL_BROKEN };

// A file is the temporary when it is the same file (the rename keeps it) and as long.
static bool journal_same_file(const std::string &path, const terrain_journal_entry &e) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_ino == e.inode &&
           st.st_size == e.size;
}

static journal_state journal_entry_state(const std::string &folder, const terrain_journal_entry &e) {
    struct stat st;
    if (lstat((folder + e.temporary).c_str(), &st) == 0)
        return journal_same_file(folder + e.temporary, e) ? JOURNAL_PENDING : JOURNAL_BROKEN;
    return journal_same_file(folder + e.name, e) ? JOURNAL_DONE : JOURNAL_BROKEN;
}

terrain_journal_outcome terrain_journal_settle(const char *folder) {
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    char path[VFS_NAME_MAX + 1];
    if (!path_write_target(name.c_str(), path, sizeof path)) return TERRAIN_JOURNAL_NONE;
    std::string text;
    int read = journal_read(path, &text);
    if (read == 0) return TERRAIN_JOURNAL_NONE;
    if (read < 0) {
        console_printf("Warning: can't read '%.600s' (%s): a save of the track may have been cut short\n", path,
                       path_last_error());
        return TERRAIN_JOURNAL_NONE;
    }
    std::string real(path, strlen(path) - strlen(TERRAIN_JOURNAL_NAME));   // the folder, ending in '/'
    terrain_journal j;
    int bad = 0;
    if (!terrain_journal_parse(text.data(), text.size(), &j, &bad)) {
        // Not one a save wrote: nothing in it can be trusted, so it is set aside, not followed.
        std::string aside = std::string(path) + ".damaged";
        rename(path, aside.c_str());
        console_printf("Warning: bad line %d in '%.600s'; set aside as '%s.damaged', the track's files are left "
                       "as they are\n", bad, path, TERRAIN_JOURNAL_NAME);
        return TERRAIN_JOURNAL_UNDONE;
    }
    journal_state states[TERRAIN_JOURNAL_FILES_MAX];
    int pending = 0, done = 0;
    const char *broken = nullptr;
    for (int i = 0; i < j.count; i++) {
        states[i] = journal_entry_state(real, j.entries[i]);
        pending += states[i] == JOURNAL_PENDING;
        done += states[i] == JOURNAL_DONE;
        if (states[i] == JOURNAL_BROKEN && !broken) broken = j.entries[i].name;
    }
    if (!broken) {
        for (int i = 0; i < j.count; i++) {
            if (states[i] != JOURNAL_PENDING) continue;
            const terrain_journal_entry &e = j.entries[i];
            if (!terrain_journal_rename((real + e.temporary).c_str(), (real + e.name).c_str())) {
                console_printf("Warning: can't finish the save of '%.600s' that was cut short: can't replace '%s' "
                               "(%s); tried again at the next load\n", folder, e.name, path_last_error());
                return TERRAIN_JOURNAL_STUCK;
            }
        }
        path_sync_folder(name.c_str());
        unlink(path);
        path_sync_folder(name.c_str());
        console_printf("Finished the save of '%.600s' that was cut short (%d of its %d files put in place now)\n",
                       folder, pending, j.count);
        return TERRAIN_JOURNAL_FINISHED;
    }
    for (int i = 0; i < j.count; i++)
        if (states[i] != JOURNAL_DONE) unlink((real + j.entries[i].temporary).c_str());
    unlink(path);
    path_sync_folder(name.c_str());
    if (done == 0)
        console_printf("Warning: undid the save of '%.600s' that was cut short ('%s' of it missing or incomplete); "
                       "the track is as before it\n", folder, broken);
    else
        console_printf("Warning: the save of '%.600s' that was cut short can't be finished ('%s' of it missing or "
                       "incomplete); %d of its %d files were already in place\n", folder, broken, done, j.count);
    return TERRAIN_JOURNAL_UNDONE;
}
