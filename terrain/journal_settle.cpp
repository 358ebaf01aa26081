// The load's settling of a track save cut short, which only ever goes forward (a journal stands
// only once every temporary it names is whole); the new files of a save no journal names kept
// aside; the reasons a track is refused, and a read of a track's files under its folder's lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"
#include "terrain/journal.h"

char terrain_journal_refusal[TERRAIN_JOURNAL_REFUSAL_MAX];

namespace {
// Why a settling, or a read, leaves a track unread.
enum refusal_kind {
    REFUSED_BUSY,           // another game holds the folder past the wait
    REFUSED_UNREADABLE,     // the journal can't be read now
    REFUSED_DAMAGED,        // the journal does not read, or leaves out a file its save wrote
    REFUSED_FILE_CHANGED,   // a file the journal names is not the one its save wrote
    REFUSED_RENAME,         // a rename of the save fails
    REFUSED_TORN,           // the terrain's files disagree (no journal to finish)
};

// What a refusal of its kind tells: the screen's reason, the console's warning (a printf form of
// the folder and the detail), the screen's cause (of the detail; "" for none) and the way out
// with the path it concerns (-1: the journal's, 0: none, 1: the folder's or its files kept aside).
struct refusal_row {
    const char *why, *warning, *cause, *way_out;
    int path;
};

const char *const UNFINISHED = "its last save can't be finished";
const char *const REMOVE_JOURNAL = "Restore the folder from a backup, or remove 'terrain.journal' to take the files as "
                                   "they are, part old, part saved (its new files then kept aside):";
const char *const KEPT_WARNING = "; the journal and its files are kept, and the track is not read or saved";

const refusal_row refusals[] = {
    /* REFUSED_BUSY */ {"another game is saving it",
                        "Warning: another game is saving '%.200s' and still held it after %s s: the track is not read "
                        "or saved now",
                        "", "Try again once that game has saved.", 0},
    /* REFUSED_UNREADABLE */ {UNFINISHED,
                              "Warning: can't read 'terrain.journal' of '%.200s' (%s): the save it describes can't be "
                              "finished now; the track is not read or saved until it is",
                              "Can't read 'terrain.journal' (%s).", REMOVE_JOURNAL, -1},
    /* REFUSED_DAMAGED */ {UNFINISHED,
                           "Warning: 'terrain.journal' of '%.200s' (%s) does not read: the save it describes can't be "
                           "finished, and the track's files may be part old, part saved; the journal and the folder's "
                           "temporaries are kept, and the track is not read or saved",
                           "'terrain.journal' does not read (%s).", REMOVE_JOURNAL, -1},
    /* REFUSED_FILE_CHANGED */ {UNFINISHED, "Warning: can't finish the save of '%.200s' that was cut short: %s", "%s.",
                                REMOVE_JOURNAL, -1},
    /* REFUSED_RENAME */ {UNFINISHED,
                          "Warning: can't finish the save of '%.200s' that was cut short: %s; the track is not read or "
                          "saved until it is, tried again at the next load",
                          "%s.", "It is tried again at the next load.", 0},
    /* REFUSED_TORN */ {"its terrain files disagree",
                        "Warning: the terrain files of '%.200s' disagree (%s): the track is not read or saved", "%s.",
                        nullptr, 1},
};

// The folder's kept-aside folders of new files ("unsaved-<process>"), by name.
std::vector<std::string> kept_folders(const std::string &real) {
    std::vector<std::string> out;
    DIR *d = opendir(real.c_str());
    if (!d) return out;
    size_t prefix = strlen(TERRAIN_JOURNAL_KEPT_PREFIX);
    while (struct dirent *e = readdir(d))
        if (strncmp(e->d_name, TERRAIN_JOURNAL_KEPT_PREFIX, prefix) == 0) out.push_back(e->d_name);
    closedir(d);
    return out;
}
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

// The track folder's real path, ending in '/', or "".
static std::string journal_real_folder(const char *folder) {
    char path[VFS_NAME_MAX + 1];
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    if (!path_write_target(name.c_str(), path, sizeof path)) return "";
    return std::string(path, strlen(path) - strlen(TERRAIN_JOURNAL_NAME));
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// A refusal of the track: the console's warning and way out, and the screen's lines (the track,
// the reason, the cause, the way out and its path). TERRAIN_JOURNAL_STUCK.
static terrain_journal_outcome journal_refuse(const char *folder, refusal_kind kind, const std::string &detail) {
    const refusal_row &r = refusals[kind];
    std::string real = journal_real_folder(folder);
    console_print(journal_format(r.warning, folder, detail.c_str()).c_str());
    std::string cause = r.cause[0] ? journal_format(r.cause, detail.c_str()) : "";
    if (!cause.empty() && cause[0] >= 'a' && cause[0] <= 'z') cause[0] = (char)(cause[0] - 'a' + 'A');
    std::string way_out = r.way_out ? r.way_out : "", path;
    if (r.path < 0) path = real + TERRAIN_JOURNAL_NAME;
    if (r.path > 0) {
        // A torn track is made whole by the new files a save cut short left, where they are kept.
        std::vector<std::string> kept = kept_folders(real);
        if (kept.size() == 1) {
            way_out = "Move the files of '" + kept[0] + "' into the folder to finish its last save, or restore the "
                      "folder from a backup:";
            path = real + kept[0];
        } else {
            way_out = "Restore the folder from a backup:";
            path = real;
        }
    }
    if (!way_out.empty()) console_print((way_out + (path.empty() ? "" : " '" + path + "'")).c_str());
    std::string text = "Track '" + std::string(folder[0] == '@' ? folder + 1 : folder) + "' is not read or saved: " + r.why;
    for (const std::string &line : {cause, way_out, path})
        if (!line.empty()) text += "\n" + line;
    snprintf(terrain_journal_refusal, sizeof terrain_journal_refusal, "%s", text.c_str());
    return TERRAIN_JOURNAL_STUCK;
}
#pragma GCC diagnostic pop

void terrain_journal_refuse_torn(const char *folder, const char *detail) {
    journal_refuse(folder, REFUSED_TORN, detail);
}

static terrain_journal_outcome journal_busy(const char *folder) {
    return journal_refuse(folder, REFUSED_BUSY, journal_format("%g", terrain_journal_hold_wait));
}

// The track file a temporary's name is one of (".<file>.<process>-<n>.zr-tmp"), -1 for none, and
// the process that wrote it.
static int journal_temporary_of(const char *name, long long *process) {
    if (!path_is_temporary(name)) return -1;
    for (int i = 0; i < TERRAIN_JOURNAL_FILES_MAX; i++) {
        size_t n = strlen(terrain_journal_files[i]);
        if (name[0] != '.' || strncmp(name + 1, terrain_journal_files[i], n) != 0 || name[n + 1] != '.') continue;
        *process = strtoll(name + n + 2, nullptr, 10);
        return i;
    }
    return -1;
}

// 1 when the temporary's writer is gone: its lock (held from its making until its rename) taken.
static int journal_temporary_dead(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    int dead = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return dead;
}

namespace {
// A temporary of a track file whose writer is gone: its name, file and process.
struct dead_temporary {
    std::string name;
    int file;
    long long process;
};
}  // namespace

// The temporaries of track files in the folder (a real path ending in '/') whose writers are gone.
static std::vector<dead_temporary> journal_dead_temporaries(const std::string &real) {
    std::vector<dead_temporary> out;
    DIR *d = opendir(real.c_str());
    if (!d) return out;
    while (struct dirent *e = readdir(d)) {
        long long process = 0;
        int file = journal_temporary_of(e->d_name, &process);
        if (file >= 0) out.push_back({e->d_name, file, process});
    }
    closedir(d);
    for (size_t i = out.size(); i-- > 0;)
        if (!journal_temporary_dead(real + out[i].name)) out.erase(out.begin() + (long)i);
    return out;
}

int terrain_journal_in_folder(const char *folder) {
    std::string real = std::string(folder) + "/";
    struct stat st;
    if (lstat((real + TERRAIN_JOURNAL_NAME).c_str(), &st) == 0) return 1;
    // The new files of a save no journal names are kept aside by the next load, never swept.
    DIR *d = opendir(folder);
    if (!d) return 0;
    int found = 0;
    long long process = 0;
    while (struct dirent *e = readdir(d))
        if (journal_temporary_of(e->d_name, &process) >= 0) found = 1;
    closedir(d);
    return found;
}

// The new files of saves no journal names (their writers gone) moved aside into
// "unsaved-<process>" of the folder, each under its file's name, never removed: a save cut short
// whose journal was removed leaves the rest of its track there. The console says where.
static void journal_keep_aside(const char *folder, const std::string &real) {
    std::vector<dead_temporary> dead = journal_dead_temporaries(real);
    std::vector<std::string> kept_in;
    for (const dead_temporary &t : dead) {
        std::string kept = real + TERRAIN_JOURNAL_KEPT_PREFIX + std::to_string(t.process);
        std::string to = kept + "/" + terrain_journal_files[t.file];
        struct stat st;
        if ((mkdir(kept.c_str(), 0777) != 0 && errno != EEXIST) || lstat(to.c_str(), &st) == 0 ||
            rename((real + t.name).c_str(), to.c_str()) != 0) {
            console_printf("Warning: '%.300s' of '%.300s' is the new '%s' of a save cut short that no journal names; "
                           "it is kept where it is\n", t.name.c_str(), folder, terrain_journal_files[t.file]);
            continue;
        }
        if (std::find(kept_in.begin(), kept_in.end(), kept) == kept_in.end()) kept_in.push_back(kept);
    }
    if (!kept_in.empty()) path_sync_folder((std::string(folder) + "/" + TERRAIN_JOURNAL_NAME).c_str());
    for (const std::string &kept : kept_in) {
        path_sync_folder((kept + "/x").c_str());
        console_printf("Warning: the new files of a save of '%.300s' that was cut short and that no journal names "
                       "are kept aside in '%.600s'\n", folder, kept.c_str());
    }
}

// A journal that leaves out a file its own save wrote (a temporary of that save's process in
// the folder, its writer gone, that no line names) is damaged: the file it names "", else the
// one left out.
static std::string journal_left_out(const terrain_journal &j, const std::string &real) {
    long long process = -1;
    if (j.count > 0) journal_temporary_of(j.entries[0].temporary, &process);
    for (const dead_temporary &t : journal_dead_temporaries(real)) {
        if (t.process != process) continue;
        bool named = false;
        for (int i = 0; i < j.count; i++) named = named || t.name == j.entries[i].temporary;
        if (!named) return terrain_journal_files[t.file];
    }
    return "";
}

terrain_journal_outcome terrain_journal_settle(const char *folder) {
    terrain_journal_refusal[0] = 0;
    std::string name = std::string(folder) + "/" + TERRAIN_JOURNAL_NAME;
    char path[VFS_NAME_MAX + 1];
    if (!path_write_target(name.c_str(), path, sizeof path)) return TERRAIN_JOURNAL_NONE;
    std::string real(path, strlen(path) - strlen(TERRAIN_JOURNAL_NAME));   // the folder, ending in '/'
    std::string text;
    if (terrain_journal_read(path, &text) == 0 && journal_dead_temporaries(real).empty()) return TERRAIN_JOURNAL_NONE;
    // Another game on this home may be saving the track right now: its save is waited for,
    // never joined or finished under it.
    terrain_folder_hold hold(folder, TERRAIN_FOLDER_EXCLUSIVE);
    if (!hold.held) return journal_busy(folder);
    int read = terrain_journal_read(path, &text);   // as any save before left it
    if (read == 0) {
        journal_keep_aside(folder, real);
        return TERRAIN_JOURNAL_NONE;
    }
    if (read == -1) return journal_refuse(folder, REFUSED_UNREADABLE, path_last_error());
    terrain_journal j;
    int bad = 0;
    // A journal stands only once a save's temporaries are whole, so a save was cut short here;
    // which of its files are in place, nothing tells: the folder is kept as it is.
    if (read == -2) return journal_refuse(folder, REFUSED_DAMAGED, "not a file a save writes");
    if (!terrain_journal_parse(text.data(), text.size(), &j, &bad))
        return journal_refuse(folder, REFUSED_DAMAGED, "bad line " + std::to_string(bad));
    std::string left_out = journal_left_out(j, real);
    if (!left_out.empty()) return journal_refuse(folder, REFUSED_DAMAGED, "it leaves out the new '" + left_out + "'");
    const char *checked = j.earlier_form ? "name and size" : "name, size and checksum";
    // Every temporary is whole and waits for its rename, or was renamed and its file is in place.
    bool pending[TERRAIN_JOURNAL_FILES_MAX] = {};
    int waiting = 0;
    for (int i = 0; i < j.count; i++) {
        const terrain_journal_entry &e = j.entries[i];
        struct stat st;
        std::string temporary = real + e.temporary;
        if (lstat(temporary.c_str(), &st) == 0) {
            if (!terrain_journal_file_is(temporary.c_str(), &e))
                return journal_refuse(folder, REFUSED_FILE_CHANGED,
                                      std::string("its new '") + e.name + "' is not the file it saved (checked by " +
                                          checked + ")" + KEPT_WARNING);
            pending[i] = true;
            waiting++;
        } else if (!terrain_journal_file_is((real + e.name).c_str(), &e)) {
            return journal_refuse(folder, REFUSED_FILE_CHANGED,
                                  std::string("'") + e.name + "' is not the file it saved (checked by " + checked +
                                      ") and its new bytes are gone" + KEPT_WARNING);
        }
    }
    for (int i = 0; i < j.count; i++) {
        if (!pending[i]) continue;
        const terrain_journal_entry &e = j.entries[i];
        if (!path_rename_file((real + e.temporary).c_str(), (real + e.name).c_str()))
            return journal_refuse(folder, REFUSED_RENAME,
                                  std::string("can't replace '") + e.name + "' (" + path_last_failure() + ")");
    }
    // A save of this game's own, cut short here: its files are the ones this game last saved.
    long long process = -1;
    if (journal_temporary_of(j.entries[0].temporary, &process) >= 0 && process == (long long)getpid() &&
        terrain_journal_noted.folder == folder)
        terrain_journal_noted = terrain_journal_marks(folder);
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

terrain_track_read::terrain_track_read(const char *folder) {
    terrain_journal_refusal[0] = 0;
    // A read within this game's own hold of the folder (a save's, or a read's) shares it.
    if (terrain_folder_locked(folder) && !terrain_journal_pending(folder)) {
        hold = terrain_folder_hold(folder, TERRAIN_FOLDER_SHARED);
        ok = hold.held;
        return;
    }
    // Settled, then held shared: a save cut short between the two (on a folder where another
    // game could not lock) is settled again.
    for (int attempt = 0; attempt < 3; attempt++) {
        if (terrain_journal_settle(folder) == TERRAIN_JOURNAL_STUCK) return;
        hold = terrain_folder_hold(folder, TERRAIN_FOLDER_SHARED);
        if (!hold.held) {
            journal_busy(folder);
            return;
        }
        if (!terrain_journal_pending(folder)) {
            // What this game read, for its next Save to find whether another game saved since.
            terrain_journal_noted = terrain_journal_marks(folder);
            ok = 1;
            return;
        }
        hold.let_go();
    }
    journal_busy(folder);
}
