// A Save of a track's files that change together: each file to a whole temporary, then the
// journal naming them all, the renames, the folder flushed and the journal removed.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/console.h"
#include "core/vfs.h"
#include "terrain/journal.h"

void (*terrain_journal_step_hook)(int step, int file) = nullptr;

namespace {
// One file of the open save: its place in the table, its temporary and target (real paths) and
// its journal entry.
struct journal_file {
    int file;
    std::string temporary, target;
    terrain_journal_entry entry;
};

// The save in progress, if any, and its exclusive lock on the folder.
struct journal_save {
    int open;
    std::string folder;
    std::vector<journal_file> files;
    terrain_folder_hold hold;
};
journal_save current;
}  // namespace

static void journal_step(int step, int file) {
    if (terrain_journal_step_hook) terrain_journal_step_hook(step, file);
}

static int journal_file_index(const char *name) {
    for (int i = 0; i < TERRAIN_JOURNAL_FILES_MAX; i++)
        if (strcmp(name, terrain_journal_files[i]) == 0) return i;
    return -1;
}

int terrain_journal_open(const char *folder) {
    return current.open && current.folder == folder;
}

int terrain_journal_mark() {
    return (int)current.files.size();
}

void terrain_journal_drop(int mark) {
    while ((int)current.files.size() > mark && mark >= 0) {
        unlink(current.files.back().temporary.c_str());
        current.files.pop_back();
    }
}

// Closes the open save, its files taken back or handed over, and lets its folder go.
static void journal_close() {
    current.hold.let_go();
    current.open = 0;
    current.folder.clear();
}

void terrain_journal_abandon() {
    terrain_journal_drop(0);
    journal_close();
}

// Says that another game holds the folder, and notes it: 0.
static int journal_busy(const char *folder) {
    console_printf("Warning: another game is saving or reading '%.600s' and still held it after %g s; save again "
                   "once it is done\n", folder, terrain_journal_hold_wait);
    path_note_error(PATH_ERROR_FOLDER_BUSY);
    return 0;
}

int terrain_journal_begin(const char *folder) {
    terrain_journal_abandon();
    // Held from here to the end of the commit: no other game reads, settles or saves the folder
    // between; let go on every way out.
    terrain_folder_hold hold(folder, TERRAIN_FOLDER_EXCLUSIVE);
    if (!hold.held) return journal_busy(folder);
    if (terrain_journal_settle(folder) == TERRAIN_JOURNAL_STUCK) {
        path_note_error(PATH_ERROR_SAVE_UNFINISHED);
        return 0;
    }
    current.open = 1;
    current.folder = folder;
    current.hold = std::move(hold);
    return 1;
}

// The file into a whole temporary beside its target, flushed, and its entry: 1, or 0 with the
// step and cause noted and nothing left.
static int journal_stage(const std::string &name, int (*write)(file_stream *s, void *context), void *context,
                         int *opened, journal_file *out) {
    char target[VFS_NAME_MAX + 1], temporary[VFS_NAME_MAX + 1];
    if (!path_write_target(name.c_str(), target, sizeof target)) return 0;
    // A folder in the file's place would stop its rename half-way through the save.
    struct stat st;
    if (lstat(target, &st) == 0 && S_ISDIR(st.st_mode)) {
        path_note_failure(PATH_STEP_RENAME, EISDIR);
        return 0;
    }
    file_stream *s = path_temporary_open(name.c_str());
    if (!s) return 0;
    *opened = 1;
    errno = 0;
    int good = write(s, context);
    if (!path_temporary_close(s, good, temporary, sizeof temporary)) return 0;
    terrain_journal_entry &e = out->entry;
    // The size and checksum the journal vouches for, read back through the file as the system
    // now gives it (its page cache after the flush, not the disk's surface): a write the stream
    // got wrong shows here, a disk that loses the bytes later does not.
    errno = 0;
    if (path_test_step_fails(PATH_STEP_CHECK, e.name) || !terrain_journal_file_check(temporary, &e.size, &e.checksum)) {
        path_note_failure(PATH_STEP_CHECK, errno ? errno : EIO);
        unlink(temporary);
        return 0;
    }
    // No journal may name a file larger than any a save writes: one that is could not be read.
    if (e.size > terrain_journal_size_max[out->file]) {
        path_note_failure(PATH_STEP_WRITE, EFBIG);
        unlink(temporary);
        return 0;
    }
    const char *base = strrchr(temporary, '/');
    base = base ? base + 1 : temporary;
    if (strlen(base) > TERRAIN_JOURNAL_TEMPORARY_MAX) {
        path_note_failure(PATH_STEP_OPEN, ENAMETOOLONG);
        unlink(temporary);
        return 0;
    }
    memcpy(e.temporary, base, strlen(base) + 1);
    e.has_checksum = 1;
    out->temporary = temporary;
    out->target = target;
    return 1;
}

// A file of no save's (not a track file), through a temporary renamed into place: as
// path_replace_close.
static int journal_replace(const std::string &name, int (*write)(file_stream *s, void *context), void *context,
                           int *opened) {
    file_stream *s = path_replace_open(name.c_str());
    if (!s) return 0;
    *opened = 1;
    return path_replace_close(s, name.c_str(), write(s, context));
}

int terrain_journal_write(const char *folder, const char *file, int (*write)(file_stream *s, void *context),
                          void *context, int *opened) {
    std::string name = std::string(folder) + "/" + file;
    int index = journal_file_index(file);
    path_note_error(0);
    if (index < 0) return journal_replace(name, write, context, opened);
    if (!terrain_journal_open(folder)) {
        // A track file outside an open save is a save of its own, settled, held and journaled
        // as any other, since finishing an earlier save later would put its file over this one.
        if (current.open || !terrain_journal_begin(folder)) {
            if (current.open) path_note_error(PATH_ERROR_FOLDER_BUSY);
            return 0;
        }
        int written = terrain_journal_write(folder, file, write, context, opened);
        if (!written) {
            terrain_journal_abandon();
            return 0;
        }
        return terrain_journal_commit() == TERRAIN_JOURNAL_COMMITTED;
    }
    journal_step(TERRAIN_JOURNAL_STEP_WRITE, index);
    journal_file staged = {};
    staged.file = index;
    snprintf(staged.entry.name, sizeof staged.entry.name, "%s", file);
    if (!journal_stage(name, write, context, opened, &staged)) return 0;
    for (journal_file &f : current.files)
        if (f.file == index) {
            unlink(f.temporary.c_str());
            f = staged;
            return 1;
        }
    current.files.push_back(staged);
    return 1;
}

// The journal put in place over the temporaries' names flushed to the disk, and flushed there
// itself before any file is renamed (a file system keeps no order between two renames, so a
// power cut could otherwise keep a renamed file and lose the journal): 1 once it stands on the
// disk, or 0 with the step and cause noted and nothing of it left.
static int journal_put(const std::string &journal, const std::string &text) {
    char temporary[VFS_NAME_MAX + 1], target[VFS_NAME_MAX + 1];
    if (!path_write_target(journal.c_str(), target, sizeof target) || !path_sync_folder(journal.c_str())) return 0;
    file_stream *s = path_temporary_open(journal.c_str());
    if (!s) return 0;
    int good = stream_write(s, text.data(), (int)text.size()) == (int)text.size();
    if (!path_temporary_close(s, good, temporary, sizeof temporary)) return 0;
    if (!path_rename_file(temporary, target)) {
        unlink(temporary);
        return 0;
    }
    journal_step(TERRAIN_JOURNAL_STEP_FLUSH, -1);
    if (!path_sync_folder(journal.c_str())) {
        // Not known to be on the disk: taken back, and no file is renamed.
        unlink(target);
        path_sync_folder(journal.c_str());
        return 0;
    }
    return 1;
}

// The files put in place under the journal (the save's folder held): as terrain_journal_commit.
static terrain_journal_commit_outcome journal_commit_files(const std::string &folder,
                                                           const std::vector<journal_file> &files) {
    terrain_journal j = {};
    for (const journal_file &f : files) j.entries[j.count++] = f.entry;

    // The journal: from here on the save is finished, now or by the next load.
    journal_step(TERRAIN_JOURNAL_STEP_JOURNAL, -1);
    std::string journal = folder + "/" + TERRAIN_JOURNAL_NAME, text = terrain_journal_text(&j);
    if (!journal_put(journal, text)) {
        for (const journal_file &f : files) unlink(f.temporary.c_str());
        console_printf("Can't write '%s' (%s)\n", TERRAIN_JOURNAL_NAME, path_last_failure());
        return TERRAIN_JOURNAL_NOT_WRITTEN;
    }
    // The renames, then the folder to the disk, then the journal removed.
    for (const journal_file &f : files) {
        journal_step(TERRAIN_JOURNAL_STEP_RENAME, f.file);
        if (path_rename_file(f.temporary.c_str(), f.target.c_str())) continue;
        // Where the folder could not be held (a file system without locks), another game may
        // have finished this very save: its file is in place.
        if (path_last_error_code() == ENOENT && terrain_journal_file_is(f.target.c_str(), &f.entry)) continue;
        console_printf("Can't replace '%s' (%s); the save is finished when the track is next loaded or saved\n",
                       f.entry.name, path_last_failure());
        return TERRAIN_JOURNAL_UNFINISHED;
    }
    journal_step(TERRAIN_JOURNAL_STEP_CLEAN, -1);
    if (!path_sync_folder(journal.c_str())) {
        console_printf("Warning: the folder of '%.600s' was not flushed to the disk after the save (%s); its journal "
                       "is kept for the next load to check\n", folder.c_str(), path_last_failure());
        return TERRAIN_JOURNAL_UNFLUSHED;
    }
    // Only the journal this save wrote: one of another save (where the folder could not be held)
    // stays for that save to finish, and one already gone was removed by whoever finished this.
    if (terrain_journal_text_stands(folder.c_str(), text) && !path_remove(journal.c_str())) {
        console_printf("Warning: can't remove '%s' of '%.600s' after the save (%s); the next load removes it\n",
                       TERRAIN_JOURNAL_NAME, folder.c_str(), path_error_reason(errno));
    }
    path_sync_folder(journal.c_str());
    path_note_error(0);
    return TERRAIN_JOURNAL_COMMITTED;
}

terrain_journal_commit_outcome terrain_journal_commit() {
    std::vector<journal_file> files;
    files.swap(current.files);
    std::string folder = current.folder;
    // The folder stays held until its journal is gone: no other game's save comes between.
    terrain_folder_hold hold = std::move(current.hold);
    current.open = 0;
    current.folder.clear();
    terrain_journal_commit_outcome done = files.empty() ? TERRAIN_JOURNAL_COMMITTED : journal_commit_files(folder, files);
    // The files this game saved, for its next Save to find whether another game saved since.
    if (done != TERRAIN_JOURNAL_NOT_WRITTEN) terrain_journal_noted = terrain_journal_marks(folder.c_str());
    return done;
}
