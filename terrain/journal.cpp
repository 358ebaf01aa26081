// The journal of a track save: its text, and the load's settling of a save cut short, which only
// ever goes forward (a journal stands only once every temporary it names is whole).
#include "terrain/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/console.h"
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

int terrain_journal_file_is(const char *path, const terrain_journal_entry *e) {
    return journal_file_matches(path, *e);
}

int terrain_journal_holds(const char *folder, const std::string &text) {
    char path[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME, now;
    return path_write_target(name.c_str(), path, sizeof path) && journal_read(path, &now) == 1 && now == text;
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

char terrain_journal_refusal[TERRAIN_JOURNAL_REFUSAL_MAX];

// What a settling that leaves the track stuck tells: its cause, and the player's way out with
// the path it concerns ("" for none).
struct journal_refusal {
    std::string why, cause, way_out, path;
};

// A settling that leaves the track stuck: the console's warning (kept short enough for a console
// line), the way out on a line of its own, and the screen's lines. The outcome.
static terrain_journal_outcome journal_stuck(const char *folder, const std::string &warning,
                                             const journal_refusal &r) {
    console_print(warning.c_str());
    std::string way_out = r.way_out + (r.path.empty() ? "" : " '" + r.path + "'");
    if (!r.way_out.empty()) console_print(way_out.c_str());
    std::string text = "Track '" + std::string(folder[0] == '@' ? folder + 1 : folder) + "' is not read or saved: " + r.why;
    for (const std::string &line : {r.cause, r.way_out, r.path})
        if (!line.empty()) text += "\n" + line;
    snprintf(terrain_journal_refusal, sizeof terrain_journal_refusal, "%s", text.c_str());
    return TERRAIN_JOURNAL_STUCK;
}

static const char *const JOURNAL_UNFINISHED = "its last save can't be finished";
static const char *const JOURNAL_TAKE_AS_THEY_ARE = "Remove 'terrain.journal' to take the track's files as they are:";

namespace {
// This game's hold on a folder for as long as the settling runs.
struct hold_scope {
    const char *folder;
    int held;
    explicit hold_scope(const char *f) : folder(f), held(terrain_journal_hold(f)) {}
    ~hold_scope() {
        if (held) terrain_journal_release(folder);
    }
    hold_scope(const hold_scope &) = delete;
    hold_scope &operator=(const hold_scope &) = delete;
};
}  // namespace

// A printf-formatted text.
static std::string journal_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
static std::string journal_format(const char *format, ...) {
    char text[CONSOLE_LINE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

terrain_journal_outcome terrain_journal_settle(const char *folder) {
    terrain_journal_refusal[0] = 0;
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    char path[VFS_NAME_MAX + 1];
    if (!path_write_target(name.c_str(), path, sizeof path)) return TERRAIN_JOURNAL_NONE;
    std::string text;
    if (journal_read(path, &text) == 0) return TERRAIN_JOURNAL_NONE;
    // Another game on this home may be saving the track right now: its save is waited for,
    // never joined or finished under it.
    hold_scope hold(folder);
    if (!hold.held)
        return journal_stuck(folder,
                             journal_format("Warning: another game is saving '%.200s' and still held it after %g s: "
                                            "the track is not read or saved now", folder, terrain_journal_hold_wait),
                             {"another game is saving it", "", "Try again once that game has saved.", ""});
    int read = journal_read(path, &text);   // as any save before left it
    if (read == 0) return TERRAIN_JOURNAL_NONE;
    if (read == -1)
        return journal_stuck(folder,
                             journal_format("Warning: can't read 'terrain.journal' of '%.200s' (%s): the save it "
                                            "describes can't be finished now; the track is not read or saved until it "
                                            "is", folder, path_last_error()),
                             {JOURNAL_UNFINISHED, std::string("Can't read 'terrain.journal' (") + path_last_error() + ").",
                              JOURNAL_TAKE_AS_THEY_ARE, path});
    std::string real(path, strlen(path) - strlen(TERRAIN_JOURNAL_NAME));   // the folder, ending in '/'
    terrain_journal j;
    int bad = 0;
    if (read == -2 || !terrain_journal_parse(text.data(), text.size(), &j, &bad)) {
        // A journal stands only once a save's temporaries are whole, so a save was cut short
        // here; which of its files are in place, nothing tells: the folder is kept as it is.
        std::string what = read == -2 ? "not a file a save writes" : "bad line " + std::to_string(bad);
        return journal_stuck(folder,
                             journal_format("Warning: 'terrain.journal' of '%.200s' (%s) does not read: the save it "
                                            "describes can't be finished, and the track's files may be part old, part "
                                            "saved; the journal and the folder's temporaries are kept, and the track "
                                            "is not read or saved", folder, what.c_str()),
                             {JOURNAL_UNFINISHED, "'terrain.journal' does not read (" + what + ").",
                              "Restore the folder from a backup, or remove 'terrain.journal' to take the files as they "
                              "are:", path});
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
            if (!journal_file_matches(temporary, e))
                return journal_stuck(folder,
                                     journal_format("Warning: can't finish the save of '%.200s' that was cut short: "
                                                    "its new '%s' ('%s') is not the file it saved (checked by %s); the "
                                                    "journal and its files are kept, and the track is not read or saved",
                                                    folder, e.name, e.temporary, checked),
                                     {JOURNAL_UNFINISHED, std::string("Its new '") + e.name + "' is not the file it saved.",
                                      JOURNAL_TAKE_AS_THEY_ARE, path});
            pending[i] = true;
            waiting++;
        } else if (!journal_file_matches(real + e.name, e)) {
            return journal_stuck(folder,
                                 journal_format("Warning: can't finish the save of '%.200s' that was cut short: '%s' is "
                                                "not the file it saved (checked by %s) and its new bytes ('%s') are gone; "
                                                "the journal and its files are kept, and the track is not read or saved",
                                                folder, e.name, checked, e.temporary),
                                 {JOURNAL_UNFINISHED,
                                  std::string("'") + e.name + "' is not the file it saved, and its new bytes are gone.",
                                  JOURNAL_TAKE_AS_THEY_ARE, path});
        }
    }
    for (int i = 0; i < j.count; i++) {
        if (!pending[i]) continue;
        const terrain_journal_entry &e = j.entries[i];
        if (!path_rename_file((real + e.temporary).c_str(), (real + e.name).c_str())) {
            std::string failure = path_last_failure();
            return journal_stuck(folder,
                                 journal_format("Warning: can't finish the save of '%.200s' that was cut short: can't "
                                                "replace '%s' (%s); the track is not read or saved until it is, tried "
                                                "again at the next load", folder, e.name, failure.c_str()),
                                 {JOURNAL_UNFINISHED, std::string("Can't replace '") + e.name + "' (" + failure + ").",
                                  "It is tried again at the next load.", ""});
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
