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

#include "core/vfs.h"

const char *const terrain_journal_files[TERRAIN_JOURNAL_FILES_MAX] = {
    "billboards", "timing_gates", "terrain.png", "terrain.hf", "shading.ppm",
    "shadingx2.ppm", "tilemap", "decals", "statues", "edinfo"};

// A field of 4097 x 4097 samples writes 34 MB of picture (16-bit samples), 50 MB of each shading
// and 4 MiB of tile map; the texts hold at most 65,536 rows of names up to 1023 bytes (statues
// about 215 MB), 65,536 decals besides 4 MiB of lines kept as read, 1,048,576 gradient points.
constexpr int64_t MiB = (int64_t)1 << 20;
const int64_t terrain_journal_size_max[TERRAIN_JOURNAL_FILES_MAX] = {
    256 * MiB, 64 * MiB, 64 * MiB, 4096, 64 * MiB, 64 * MiB, 4 * MiB, 256 * MiB, 256 * MiB, 256 * MiB};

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
    if (!journal_number(field[2], (uint64_t)terrain_journal_size_max[file], &size)) return 0;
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

// A save writes the terrain's files as one group (terrain_journal_drop takes back the whole
// group): all of them or none, "decals" only with the others and not always.
static bool journal_terrain_whole(const terrain_journal *j) {
    int named = 0, decals = 0;
    for (int i = 0; i < j->count; i++) {
        int file = journal_file_index(j->entries[i].name);
        if (file == TERRAIN_JOURNAL_FILE_TERRAIN + TERRAIN_JOURNAL_TERRAIN_FILES - 1)
            decals = 1;
        else if (file >= TERRAIN_JOURNAL_FILE_TERRAIN && file < TERRAIN_JOURNAL_FILE_TERRAIN + TERRAIN_JOURNAL_TERRAIN_FILES)
            named++;
    }
    return named == TERRAIN_JOURNAL_TERRAIN_FILES - 1 || (named == 0 && !decals);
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
            if (out->count == 0 || at != all.size() || !journal_terrain_whole(out)) return 0;
            *bad_line = 0;
            return 1;
        }
        if (out->count == TERRAIN_JOURNAL_FILES_MAX || !journal_entry(line, out, &out->entries[out->count]))
            return 0;
        out->count++;
    }
}

int terrain_journal_read(const char *path, std::string *text) {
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

int terrain_journal_file_is(const char *path, const terrain_journal_entry *e) {
    return journal_file_matches(path, *e);
}

int terrain_journal_text_stands(const char *folder, const std::string &text) {
    char path[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME, now;
    return path_write_target(name.c_str(), path, sizeof path) && terrain_journal_read(path, &now) == 1 && now == text;
}

int terrain_journal_pending(const char *folder) {
    char path[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    struct stat st;
    return path_write_target(name.c_str(), path, sizeof path) && lstat(path, &st) == 0;
}


terrain_track_marks terrain_journal_noted;

bool terrain_track_marks::operator==(const terrain_track_marks &o) const {
    if (noted != o.noted || folder != o.folder) return false;
    for (int i = 0; i < TERRAIN_JOURNAL_FILES_MAX; i++)
        if (files[i].device != o.files[i].device || files[i].number != o.files[i].number ||
            files[i].size != o.files[i].size || files[i].changed_ns != o.files[i].changed_ns)
            return false;
    return true;
}

terrain_track_marks terrain_journal_marks(const char *folder) {
    terrain_track_marks m = {};
    m.noted = 1;
    m.folder = folder;
    for (int i = 0; i < TERRAIN_JOURNAL_FILES_MAX; i++) {
        char path[VFS_NAME_MAX + 1];
        std::string name = std::string(folder) + "/" + terrain_journal_files[i];
        struct stat st;
        if (!path_write_target(name.c_str(), path, sizeof path) || lstat(path, &st) != 0) continue;
        m.files[i] = {(uint64_t)st.st_dev, (uint64_t)st.st_ino, (int64_t)st.st_size,
                      (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec};
    }
    return m;
}

int terrain_journal_changed_since_noted(const char *folder) {
    if (!terrain_journal_noted.noted || terrain_journal_noted.folder != folder) return 0;
    return !(terrain_journal_marks(folder) == terrain_journal_noted);
}
