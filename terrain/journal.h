// The journal of a track save: the temporaries a Save has written in full and the track files
// they become, kept in the track folder while the files are renamed into place, so that a save
// cut short is finished before the track is read again, and every file of the track changes
// with the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/stream.h"

constexpr const char *TERRAIN_JOURNAL_NAME = "terrain.journal";
constexpr const char *TERRAIN_JOURNAL_HEADER = "zr track save 2";
constexpr const char *TERRAIN_JOURNAL_EARLIER_HEADER = "zr terrain save 1";
constexpr int TERRAIN_JOURNAL_FILES_MAX = 10;           // the track files a Save writes
constexpr int TERRAIN_JOURNAL_FILE_TERRAIN = 2;         // the terrain's files start here,
constexpr int TERRAIN_JOURNAL_TERRAIN_FILES = 6;        // "terrain.png" to "decals"
constexpr size_t TERRAIN_JOURNAL_BYTES_MAX = 4096;      // of a journal file
constexpr size_t TERRAIN_JOURNAL_TEMPORARY_MAX = 200;   // bytes of a temporary's name
constexpr const char *TERRAIN_JOURNAL_KEPT_PREFIX = "unsaved-";   // + the process: new files kept aside
constexpr double TERRAIN_JOURNAL_HOLD_WAIT = 5;         // seconds another game's save is waited for

struct terrain_journal_entry {
    char name[16];                                      // a track file of the folder
    char temporary[TERRAIN_JOURNAL_TEMPORARY_MAX + 1];  // its new bytes, in the same folder
    int64_t size;                                       // bytes of the temporary
    uint32_t checksum;                                  // their CRC-32
    int has_checksum;                                   // 0: a journal of the earlier form
};

struct terrain_journal {
    int count;
    int earlier_form;   // read from a journal of the earlier form (terrain files and sizes only)
    terrain_journal_entry entries[TERRAIN_JOURNAL_FILES_MAX];
};

// The files of a track a Save writes, in the order it writes them; the only names a journal
// may hold.
extern const char *const terrain_journal_files[TERRAIN_JOURNAL_FILES_MAX];
// The most bytes each of them can hold as a Save writes it (a field of TERRAIN_K_MAX, every row
// and name at its reader's bound), with room to spare: a journal naming a larger temporary is
// none a save wrote, and no Save writes a larger file.
extern const int64_t terrain_journal_size_max[TERRAIN_JOURNAL_FILES_MAX];

// The journal as its file holds it: the header line, "<name> <temporary> <size> <checksum>" a
// file (the checksum as eight hex digits), "end".
std::string terrain_journal_text(const terrain_journal *j);
// Reads a journal strictly: 1; or 0 with the number of the first bad line (one past the last
// for a journal cut short; the "end" line for one naming only part of the terrain's files).
// Every file is one of the track's names, once, of a size it can have; every temporary is a
// temporary's name of that file, in the same folder (no '/', no ".."); the terrain's files are
// all there ("decals" may be missing: a field without decals writes none) or none is. A
// journal of the earlier form ("zr terrain save 1", the terrain files with their sizes and a
// file number) is read too.
int terrain_journal_parse(const char *text, size_t length, terrain_journal *out, int *bad_line);

// What terrain_journal_settle found and did.
enum terrain_journal_outcome {
    TERRAIN_JOURNAL_NONE,       // no journal: the folder's files are as the last save left them
    TERRAIN_JOURNAL_FINISHED,   // the save was finished: every file is the saved one
    TERRAIN_JOURNAL_STUCK,      // the save can't be finished now: the journal and its temporaries
                                // stay, and the folder's files must not be read or written
};
// Finds the journal of a save of the track folder ("@tracks/name") that was cut short and puts
// every temporary it names in place: a journal stands only once all its temporaries are whole,
// so a save is never undone. A journal that stands but does not read (empty, cut short, a
// folder or a link, a line missing, or leaving out a file its own save wrote: a temporary of its
// process that no line names) tells of a save nobody can finish: it is stuck, never taken for
// no save. So is a folder another game holds past terrain_journal_hold_wait. Without a journal,
// the new files of a save cut short that no journal names (temporaries of track files whose
// writers are gone) are kept aside in "unsaved-<process>" of the folder, never removed. The
// console says what was done and checked, or why the track is not read and what the player can
// do.
terrain_journal_outcome terrain_journal_settle(const char *folder);
// Why the last settling left its track stuck and what the player can do, in short lines ('\n'
// between them) for the screen: the track, the cause, the way out and the journal's path; ""
// after a settling that did not.
constexpr size_t TERRAIN_JOURNAL_REFUSAL_MAX = 1024;
extern char terrain_journal_refusal[TERRAIN_JOURNAL_REFUSAL_MAX];
// Refuses the track whose terrain files disagree (the detail says how) as a stuck one is
// refused: the console's warning and terrain_journal_refusal's lines, whose way out is the new
// files a save cut short left kept aside, where there are some.
void terrain_journal_refuse_torn(const char *folder, const char *detail);
// The journal's bytes at the real path (a regular file, never through a link, at most
// TERRAIN_JOURNAL_BYTES_MAX): 1; 0 when there is none; -1 when it cannot be read (the cause
// noted); -2 when it is no file a save writes.
int terrain_journal_read(const char *path, std::string *text);
// The size and CRC-32 of a regular file (never through a link): 1, or 0 with the cause noted.
int terrain_journal_file_check(const char *path, int64_t *size, uint32_t *checksum);
// 1 when the file at the real path is the entry's bytes, by size and (where the journal holds
// one) checksum; a larger file than the entry's is never read.
int terrain_journal_file_is(const char *path, const terrain_journal_entry *e);
// 1 when the track folder's journal reads exactly as the text (the one a save wrote is still there).
int terrain_journal_text_stands(const char *folder, const std::string &text);
// 1 when the track folder ("@tracks/name") holds a journal (a save to settle before reading it).
int terrain_journal_pending(const char *folder);
// 1 when the folder (a real path) holds a journal or a temporary of a track file: the
// temporaries there whose writer is gone may be those of a save cut short, finished from them at
// the next load or kept aside by it. The game sets core's
// path_temporaries_needed_hook to it, so that the start-up sweep leaves them.
int terrain_journal_in_folder(const char *folder);

// The track files of a folder as this game last read or saved them: each file's number, size and
// time of change in the home folder (all 0 for one not there), so that a Save finds whether
// another game has saved the track since.
struct terrain_track_marks {
    int noted;
    std::string folder;
    struct mark {
        uint64_t device, number;
        int64_t size, changed_ns;
    } files[TERRAIN_JOURNAL_FILES_MAX];
    bool operator==(const terrain_track_marks &o) const;
};
// The marks of the folder's files now.
terrain_track_marks terrain_journal_marks(const char *folder);
// Those noted at this game's last read of a track (terrain_track_read) or its last save there.
extern terrain_track_marks terrain_journal_noted;
// 1 when the folder's files are no longer the ones this game last read or saved there (another
// game saved it since); 0 also for a folder this game has not read.
int terrain_journal_changed_since_noted(const char *folder);

// How a game holds a track folder: shared by every game reading the track's files, exclusive for
// a save or a settling, so that no game reads a track while another game's save changes it.
enum terrain_folder_mode { TERRAIN_FOLDER_SHARED, TERRAIN_FOLDER_EXCLUSIVE };
// Takes this game's lock (flock) on the track folder ("@tracks/name", made when missing), waited
// for terrain_journal_hold_wait seconds: 1 once taken (where the folder's file system has no
// locks, 1 unlocked), or 0 with the cause noted (PATH_ERROR_FOLDER_BUSY) when another game still
// holds it against this mode. A lock this game has already is shared by its holders (an
// exclusive one covers a read); an exclusive one asked for while this game reads the folder is
// waited for as another game's. Every 1 is paired with terrain_folder_unlock: hold it with
// terrain_folder_hold.
int terrain_folder_lock(const char *folder, terrain_folder_mode mode);
void terrain_folder_unlock(const char *folder);
extern double terrain_journal_hold_wait;   // seconds, TERRAIN_JOURNAL_HOLD_WAIT (tests shorten it)
// 1 while this game holds the folder, in either mode.
int terrain_folder_locked(const char *folder);

// A lock on a track folder held for as long as the record lives (moved, it goes with it).
struct terrain_folder_hold {
    std::string folder;
    int held = 0;
    terrain_folder_hold() = default;
    terrain_folder_hold(const char *f, terrain_folder_mode mode) : folder(f), held(terrain_folder_lock(f, mode)) {}
    terrain_folder_hold(terrain_folder_hold &&o) noexcept : folder(std::move(o.folder)), held(o.held) { o.held = 0; }
    terrain_folder_hold &operator=(terrain_folder_hold &&o) noexcept {
        if (this != &o) {
            let_go();
            folder = std::move(o.folder);
            held = o.held;
            o.held = 0;
        }
        return *this;
    }
    terrain_folder_hold(const terrain_folder_hold &) = delete;
    terrain_folder_hold &operator=(const terrain_folder_hold &) = delete;
    ~terrain_folder_hold() { let_go(); }
    void let_go() {
        if (held) terrain_folder_unlock(folder.c_str());
        held = 0;
    }
};

// A read of a track's files ("@tracks/name"): the folder settled (a save cut short finished,
// exclusively held), then held shared for as long as the record lives, so that another game's
// save waits until the read is done. ok is 0 when the track must not be read: its last save
// can't be finished, or another game still holds it after the wait (terrain_journal_refusal says
// why). A read within a read of the same folder by this game shares it.
struct terrain_track_read {
    terrain_folder_hold hold;
    int ok = 0;
    explicit terrain_track_read(const char *folder);
};

// A Save of several track files of one folder that change together. begin holds the folder for
// the whole save, settles it and opens the save: 1, or 0 (with a warning on the console and the
// cause noted) when an earlier save can't be finished or another game is saving there. While it
// is open, terrain_journal_write of a track file of that folder writes a temporary that the
// commit puts in place with the others.
int terrain_journal_begin(const char *folder);
// 1 when a save of the folder is open.
int terrain_journal_open(const char *folder);
// Writes "<folder>/<file>" through write: into the open save's temporary when a save of the
// folder is open (a file written twice keeps the later one), else in a save of its own
// (terrain_journal_begin and terrain_journal_commit with this file alone). 1; or 0 with the step and cause
// noted (path_last_failure) and nothing left behind. opened is set to 1 once a temporary was
// made.
int terrain_journal_write(const char *folder, const char *file, int (*write)(file_stream *s, void *context),
                          void *context, int *opened);
// The open save's files from the mark on (a count of files, terrain_journal_mark) are left out:
// their temporaries removed.
int terrain_journal_mark();
void terrain_journal_drop(int mark);
// What a commit did.
enum terrain_journal_commit_outcome {
    TERRAIN_JOURNAL_COMMITTED,    // every file in place and on the disk, the journal removed
    TERRAIN_JOURNAL_NOT_WRITTEN,  // nothing changed: a file can't be replaced, or the journal not written
    TERRAIN_JOURNAL_UNFINISHED,   // a rename failed: the journal stays, the next load finishes the save
    TERRAIN_JOURNAL_UNFLUSHED,    // every file renamed, but the folder not flushed to the disk
};
// Puts the open save's files in place together and closes it: the journal naming them is put in
// place and the folder flushed (the point from which the save is finished, now or by the next
// load), the temporaries are renamed, the folder flushed and the journal removed. The console
// names a failed step, its file and cause.
terrain_journal_commit_outcome terrain_journal_commit();
// Closes the open save without committing: its temporaries removed, the folder let go.
void terrain_journal_abandon();

// Test hook: called before each step of a save (TERRAIN_JOURNAL_STEP_*, with the file's place in
// terrain_journal_files, -1 for the journal's own steps); null for none.
extern void (*terrain_journal_step_hook)(int step, int file);
constexpr int TERRAIN_JOURNAL_STEP_WRITE = 0;     // a file's temporary is written
constexpr int TERRAIN_JOURNAL_STEP_JOURNAL = 1;   // the journal naming them is put in place
constexpr int TERRAIN_JOURNAL_STEP_FLUSH = 2;     // the folder is flushed with the journal in it
constexpr int TERRAIN_JOURNAL_STEP_RENAME = 3;    // a file's temporary is renamed
constexpr int TERRAIN_JOURNAL_STEP_CLEAN = 4;     // the folder is flushed, the journal removed
