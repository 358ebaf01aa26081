// The journal of a track save: its text, and the load's settling of a save cut short, which only
// ever goes forward (a journal stands only once every temporary it names is whole).
#include "terrain/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/console.h"
#include "core/vfs.h"

const char *const terrain_journal_files[TERRAIN_JOURNAL_FILES_MAX] = {
    "billboards", "timing_gates", "terrain.png", "terrain.hf", "shading.ppm",
    "shadingx2.ppm", "tilemap", "decals", "statues", "edinfo"};

std::string terrain_journal_text(const terrain_journal *j) {
    std::string text = std::string(TERRAIN_JOURNAL_HEADER) + "\n";
    for (int i = 0; i < j->count; i++) {
        const terrain_journal_entry &e = j->entries[i];
        char checksum[16];
        snprintf(checksum, sizeof checksum, "%08x", (unsigned)e.checksum);
        text += std::string(e.name) + " " + e.temporary + " " + std::to_string((long long)e.size) + " " + checksum +
                "\n";
    }
    return text + "end\n";
}

static bool all_of(const std::string &s, const char *set) {
    return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}

// A temporary of the file: ".<name>." and a name the writer's temporaries have, in the same
// folder, of plain characters only.
static bool journal_temporary_valid(const std::string &name, const std::string &t) {
    std::string prefix = "." + name + ".";
    if (t.size() > TERRAIN_JOURNAL_TEMPORARY_MAX || t.size() <= prefix.size() || t.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (char c : t)
        if (c <= ' ' || c > '~' || c == '/' || c == '\\') return false;
    return t.find("..") == std::string::npos && path_is_temporary(t.c_str());
}

// A decimal number without sign or leading zero (other than "0"), at most max: 1, or 0.
static int journal_number(const std::string &text, uint64_t max, uint64_t *out) {
    if (text.size() > 20 || !all_of(text, "0123456789") || (text[0] == '0' && text.size() > 1)) return 0;
    uint64_t v = 0;
    for (char c : text) {
        if (v > (UINT64_MAX - (uint64_t)(c - '0')) / 10) return 0;
        v = v * 10 + (uint64_t)(c - '0');
    }
    *out = v;
    return v <= max;
}

static int journal_file_index(const std::string &name) {
    for (int i = 0; i < TERRAIN_JOURNAL_FILES_MAX; i++)
        if (name == terrain_journal_files[i]) return i;
    return -1;
}

// One "<name> <temporary> <size> <checksum>" line into the entry (in the earlier form a terrain
// file and a file number in place of the checksum): 1, or 0 when anything is off.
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
    int file = journal_file_index(name);
    if (file < 0) return 0;
    if (j->earlier_form && (file < TERRAIN_JOURNAL_FILE_TERRAIN || file >= TERRAIN_JOURNAL_FILE_TERRAIN + TERRAIN_JOURNAL_TERRAIN_FILES)) return 0;
    for (int i = 0; i < j->count; i++)
        if (name == j->entries[i].name) return 0;
    if (!journal_temporary_valid(name, temporary)) return 0;
    uint64_t size = 0, number = 0;
    if (!journal_number(field[2], (uint64_t)TERRAIN_JOURNAL_SIZE_MAX, &size)) return 0;
    if (j->earlier_form) {
        // The earlier form's file number tells nothing a copy keeps: only read.
        if (!journal_number(field[3], UINT64_MAX, &number) || number == 0) return 0;
    } else if (field[3].size() != 8 || !all_of(field[3], "0123456789abcdef")) {
        return 0;
    }
    snprintf(e->name, sizeof e->name, "%s", name.c_str());
    snprintf(e->temporary, sizeof e->temporary, "%s", temporary.c_str());
    e->size = (int64_t)size;
    e->has_checksum = !j->earlier_form;
    e->checksum = e->has_checksum ? (uint32_t)strtoul(field[3].c_str(), nullptr, 16) : 0;
    return 1;
}

int terrain_journal_parse(const char *text, size_t length, terrain_journal *out, int *bad_line) {
    out->count = 0;
    out->earlier_form = 0;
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
            out->earlier_form = line == TERRAIN_JOURNAL_EARLIER_HEADER;
            if (line != TERRAIN_JOURNAL_HEADER && !out->earlier_form) return 0;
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

// The journal's bytes (regular file, never through a link, at most the limit): 1; 0 when there
// is none; -1 when it cannot be read (the cause noted); -2 when it is no file a save writes.
static int journal_read(const char *path, std::string *text) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;   // no journal, or no folder
        if (errno == ELOOP) return -2;
        path_note_error(errno);
        return -1;
    }
    struct stat st;
    int got = -1;
    if (fstat(fd, &st) != 0) {
        path_note_error(errno);
    } else if (!S_ISREG(st.st_mode)) {
        got = -2;
    } else {
        char block[TERRAIN_JOURNAL_BYTES_MAX + 1];
        size_t total = 0;
        for (ssize_t n; total < sizeof block && (n = read(fd, block + total, sizeof block - total)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                path_note_error(errno);
                total = sizeof block + 1;
                break;
            }
            total += (size_t)n;
        }
        if (total <= sizeof block) {
            text->assign(block, total);
            got = 1;
        }
    }
    close(fd);
    return got;
}

int terrain_journal_file_check(const char *path, int64_t *size, uint32_t *checksum) {
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    int good = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    uLong crc = crc32(0L, Z_NULL, 0);
    int64_t total = 0;
    static thread_local unsigned char block[1 << 16];
    while (good) {
        ssize_t n = read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) good = 0;
            continue;
        }
        crc = crc32(crc, block, (uInt)n);
        total += n;
    }
    if (!good) path_note_error(errno ? errno : EINVAL);
    close(fd);
    *size = total;
    *checksum = (uint32_t)crc;
    return good;
}

// Whether the file is the entry's bytes, by size and (where the journal holds one) checksum.
static bool journal_file_matches(const std::string &path, const terrain_journal_entry &e) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != e.size) return false;
    if (!e.has_checksum) return true;
    int64_t size = 0;
    uint32_t checksum = 0;
    return terrain_journal_file_check(path.c_str(), &size, &checksum) && size == e.size && checksum == e.checksum;
}

// A journal no save wrote, renamed aside without replacing an earlier one: "terrain.journal.damaged",
// then ".damaged.2" onwards. The name it got, or "" (the cause noted).
static std::string journal_set_aside(const std::string &path) {
    int err = 0;
    for (int k = 1; k <= TERRAIN_JOURNAL_SET_ASIDE_MAX; k++) {
        std::string aside = path + ".damaged" + (k > 1 ? "." + std::to_string(k) : "");
        struct stat st;
        if (lstat(aside.c_str(), &st) == 0) {
            err = EEXIST;
            continue;
        }
        if (path_rename_file(path.c_str(), aside.c_str())) return aside;
        return "";
    }
    path_note_error(err);
    return "";
}

int terrain_journal_pending(const char *folder) {
    char path[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    struct stat st;
    return path_write_target(name.c_str(), path, sizeof path) && lstat(path, &st) == 0;
}

int terrain_journal_in_folder(const char *folder) {
    struct stat st;
    return lstat((std::string(folder) + "/" + TERRAIN_JOURNAL_NAME).c_str(), &st) == 0;
}

terrain_journal_outcome terrain_journal_settle(const char *folder) {
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    char path[VFS_NAME_MAX + 1];
    if (!path_write_target(name.c_str(), path, sizeof path)) return TERRAIN_JOURNAL_NONE;
    std::string text;
    int read = journal_read(path, &text);
    if (read == 0) return TERRAIN_JOURNAL_NONE;
    if (read == -1) {
        console_printf("Warning: can't read '%.600s' (%s): the save of '%.600s' it describes can't be finished now; "
                       "the track is not read or saved until it is\n", path, path_last_error(), folder);
        return TERRAIN_JOURNAL_STUCK;
    }
    std::string real(path, strlen(path) - strlen(TERRAIN_JOURNAL_NAME));   // the folder, ending in '/'
    terrain_journal j;
    int bad = 0;
    if (read == -2 || !terrain_journal_parse(text.data(), text.size(), &j, &bad)) {
        // Not one a save wrote: nothing in it can be trusted, so it is set aside, not followed.
        std::string what = read == -2 ? "not a file a save writes" : "bad line " + std::to_string(bad);
        std::string aside = journal_set_aside(path);
        if (aside.empty()) {
            console_printf("Warning: '%.600s' (%s) can't be set aside (%s); the track's files are left as they are\n",
                           path, what.c_str(), path_last_failure());
        } else {
            console_printf("Warning: '%.600s' (%s) set aside as '%s'; the track's files are left as they are\n", path,
                           what.c_str(), aside.c_str() + real.size());
        }
        return TERRAIN_JOURNAL_SET_ASIDE;
    }
    const char *checked = j.earlier_form ? "name and size" : "name, size and checksum";
    // Every temporary is whole and waits for its rename, or was renamed and its file is in place.
    bool pending[TERRAIN_JOURNAL_FILES_MAX] = {};
    int waiting = 0;
    for (int i = 0; i < j.count; i++) {
        const terrain_journal_entry &e = j.entries[i];
        struct stat st;
        std::string temporary = real + e.temporary;
        if (lstat(temporary.c_str(), &st) == 0) {
            if (!journal_file_matches(temporary, e)) {
                console_printf("Warning: can't finish the save of '%.600s' that was cut short: its new '%s' ('%s') "
                               "is not the file it saved (checked by %s); the journal and its files are kept, and the "
                               "track is not read or saved until '%s' is removed\n",
                               folder, e.name, e.temporary, checked, TERRAIN_JOURNAL_NAME);
                return TERRAIN_JOURNAL_STUCK;
            }
            pending[i] = true;
            waiting++;
        } else if (!journal_file_matches(real + e.name, e)) {
            console_printf("Warning: can't finish the save of '%.600s' that was cut short: '%s' is not the file it "
                           "saved (checked by %s) and its new bytes ('%s') are gone; the journal and its files are "
                           "kept, and the track is not read or saved until '%s' is removed\n",
                           folder, e.name, checked, e.temporary, TERRAIN_JOURNAL_NAME);
            return TERRAIN_JOURNAL_STUCK;
        }
    }
    for (int i = 0; i < j.count; i++) {
        if (!pending[i]) continue;
        const terrain_journal_entry &e = j.entries[i];
        if (!path_rename_file((real + e.temporary).c_str(), (real + e.name).c_str())) {
            console_printf("Warning: can't finish the save of '%.600s' that was cut short: can't replace '%s' (%s); "
                           "the track is not read or saved until it is, tried again at the next load\n",
                           folder, e.name, path_last_failure());
            return TERRAIN_JOURNAL_STUCK;
        }
    }
    if (waiting > 0)
        console_printf("Finished the save of '%.600s' that was cut short (%d of its %d files put in place now, each "
                       "checked by %s)\n", folder, waiting, j.count, checked);
    else
        console_printf("The last save of '%.600s' was whole (its %d files checked by %s); its journal is removed now\n",
                       folder, j.count, checked);
    if (!path_sync_folder(name.c_str())) {
        console_printf("Warning: the folder of '%.600s' was not flushed to the disk (%s); its journal is kept for the "
                       "next load to check\n", folder, path_last_failure());
        return TERRAIN_JOURNAL_FINISHED;
    }
    if (unlink(path) != 0) {
        int err = errno;
        console_printf("Warning: can't remove '%.600s' (%s); the next load checks the track's files again\n", path,
                       path_error_reason(err));
        return TERRAIN_JOURNAL_FINISHED;
    }
    path_sync_folder(name.c_str());
    return TERRAIN_JOURNAL_FINISHED;
}
