// Virtual paths and the file index: '@' names are looked for in the search paths, then among
// the loose files and ".saf" archive members indexed at start-up. Writes go to the first
// search path only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/stream.h"
#include "platform/plyx.h"

struct file_index_entry {
    char *owned_path;             // a loose file's full path, or a member's name
    const char *containing_file;  // the file to open (for a member, the archive's path)
    const char *relative_name;    // the name looked up
    int32_t offset;               // of the data in the containing file
    int32_t size;
    int source;                   // search path index; for a member, path count + archive number
};

struct file_index {
    int built;
    growable_array entries;       // of file_index_entry, sorted by vfs_index_compare
    const char **names;           // each relative name once, ending in null
};

extern file_index vfs_index;

// A new open stream, or null. The mode is as for fopen, optionally preceded by '~' (keep the
// old file as "<path>.~N~").
file_stream *stream_open(const char *name, const char *mode);
// The resolver behind stream_open: 1 and an open stream, or 0. A read takes the first file of
// stream_open_first's walk that opens.
int stream_open_path(file_stream *s, const char *name, const char *mode);
// Says whether a file of the walk below is the one wanted (it may read from the stream).
using stream_accept = std::function<bool(file_stream *s)>;
// Opens to read the files a name may stand for, one at a time in the resolver's order, until
// accept takes one; each it refuses is closed. The order: a real path, then that path + ".gz";
// an '@' name in each search path so, then its index entries and those of the name + ".gz",
// a lower source first and the plain one first on a tie. 1 and an open stream, or 0.
int stream_open_first(file_stream *s, const char *name, const stream_accept &accept);
// Opens a real path (no '@'): 1 or 0.
int stream_open_file(file_stream *s, const char *path, const char *mode);
// Opens an index entry to read, as the resolver does: a member's bytes inside its archive, or a
// loose file; gzip: the bytes are gzip data, read unpacked. 1 or 0.
int vfs_open_entry(file_stream *s, const file_index_entry *e, bool gzip);
// Puts from in place of to with one rename(2): 1 on success. '@' names mean the first search path.
int path_rename_replace(const char *from, const char *to);
// Renames the real path from over to with one rename(2), the one way every save puts a file in
// place: 1, or 0 with the step and cause noted (path_last_failure). The test hooks below fail it
// like any rename of a save of to's file name.
int path_rename_file(const char *from, const char *to);
// Removes the file (an '@' name: in the first search path): 1 on success.
int path_remove(const char *name);
// A whole file written over an old one goes to a fresh temporary beside it (see
// path_temporary_open) and is renamed into place only when every write, the flush to the disk
// and the close succeeded; the folder is flushed after the rename. Otherwise the temporary is
// removed, the old file stays whole and path_last_error() says why. The caller says what failed.
// The stream of the temporary, or null when it cannot be made.
file_stream *path_replace_open(const char *name);
// Ends a stream from path_replace_open: PATH_REPLACED when good was 1 and the file replaced name;
// PATH_REPLACED_UNFLUSHED when it did but the folder could not be flushed after the rename (the
// log says so, path_last_failure says why: callers never say a plain "saved" then); else 0.
int path_replace_close(file_stream *s, const char *name, int good);
constexpr int PATH_REPLACED = 1;
constexpr int PATH_REPLACED_UNFLUSHED = 2;
// Both in one: write() fills the stream and returns 1, or 0 to abandon it; returns as
// path_replace_close.
int path_replace_file(const char *name, int (*write)(file_stream *s, void *context), void *context);
// For files that change together: a new temporary beside name, created exclusively and never
// through a link, under a name no player or game file can have (".<name>.<process>-<n>.zr-tmp");
// its real path is the stream's name. It is locked (flock) until it is renamed into place or
// removed, so that no start-up sweep takes it for one whose writer died. Null (the cause noted)
// when it cannot be made.
file_stream *path_temporary_open(const char *name);
// Flushes a stream from path_temporary_open to the disk and closes it: 1 when good was 1 and
// all of that succeeded, with the temporary's real path copied to temporary; else 0 and the
// temporary removed.
int path_temporary_close(file_stream *s, int good, char *temporary, size_t size);
// Flushes the folder holding name to the disk: 1, or 0 with the cause noted (the test hooks fail
// it as a flush of a save of name).
int path_sync_folder(const char *name);
// The real path a write of name goes to ('@' names: the first search path, the home folder):
// 1, or 0 when it does not fit or an '@' name could climb out of the folder (an absolute name
// or a ".." component).
int path_write_target(const char *name, char *out, size_t size);
// 1 when a file's name (without its folder) is of the exact form path_temporary_open makes.
int path_is_temporary(const char *file_name);
// Removes the temporary of that name from the open folder when it is a regular file whose lock
// no writer holds (its writer died): 1 when removed. Never waits.
int path_temporary_sweep(int folder_fd, const char *file_name);
// Says whether the folder (a real path) holds what still needs the temporaries there whose
// writers are gone: a track save cut short, finished from them at the next load. Set by the layer
// that keeps such records; while it is null the start-up sweep removes nothing, not knowing.
extern int (*path_temporaries_needed_hook)(const char *folder);
// Test hooks: the next writer step of this kind fails once, with path_fail_errno; and every
// write whose target's file name (without its folder) is a rule's name fails at the rule's step
// (zr-drive's --fail-write). PATH_STEP_SYNC fails the file's flush and its folder's;
// PATH_STEP_FOLDER only the folder's (noted as PATH_STEP_SYNC, "flush failed"). The steps after
// it are noted in their own words: a temporary's close ("close failed"), the read-back of what
// was written ("read-back failed"), the second link of a file kept aside ("link failed") and
// its copy where links can't be made ("copy failed").
enum path_step {
    PATH_STEP_NONE, PATH_STEP_OPEN, PATH_STEP_WRITE, PATH_STEP_SYNC, PATH_STEP_RENAME, PATH_STEP_FOLDER,
    PATH_STEP_CLOSE, PATH_STEP_CHECK, PATH_STEP_LINK, PATH_STEP_COPY
};
extern int path_fail_step;
extern int path_fail_errno;
struct path_fail_rule {
    std::string name;
    int step;
};
extern std::vector<path_fail_rule> path_fail_rules;
// The test hooks asked by a step outside this module (a read-back): 1, with errno set, when the
// step of a write of the file named so (without its folder) is to fail.
int path_test_step_fails(int step, const char *file_name);
// Test hook: the real path the next temporary of path_temporary_open(name) will have, unless
// something stands there: 1, or 0 when it does not fit in size bytes or name has no target.
int path_next_temporary_name(const char *name, char *out, size_t size);
// 1 when an '@' name (without its '@') or a name read from an archive or folder stays inside
// the folder it is joined to: not absolute and no ".." component (a backslash counts as '/').
int path_name_stays_inside(const char *name);
// The cause of the last failed file step of this thread ("no space left", "read-only",
// "permission denied", ...), or "" when none was noted; the short text of an errno value; and
// noting an errno value as that cause (0 clears it).
const char *path_last_error();
int path_last_error_code();   // the errno value or PATH_ERROR_* noted, 0 for none
const char *path_error_reason(int err);
void path_note_error(int err);
// The same with the step that failed noted too; and both in words: "rename failed: read-only"
// (only the cause when no step was noted).
void path_note_failure(int step, int err);
const char *path_last_failure();
constexpr int PATH_ERROR_OUTSIDE_HOME = -1;   // a noted cause: "outside the home folder"
constexpr int PATH_ERROR_SAVE_UNFINISHED = -2;   // "an earlier save is unfinished"
constexpr int PATH_ERROR_FOLDER_BUSY = -3;       // "another game is saving there"
constexpr int PATH_ERROR_UNREAD = -4;            // "it could not be read": a write over it refused
constexpr int PATH_ERROR_TOO_LARGE = -5;         // "too large to read"

// A file that is there but could not be read (a real path; the cause an errno value or
// PATH_ERROR_*, why the words that say it when given) is said once, "Warning: can't read
// '<path>' (<cause>); it is not written over", and remembered: path_temporary_open (so every
// save) refuses to write over it with PATH_ERROR_UNREAD until a later read of it opens it.
// The resolver notes every file it finds that does not open (one missing is no such file).
void path_note_unreadable(const char *path, int err, const char *why = nullptr);
// The cause noted for the real path, or 0 when it was read (or never refused).
int path_unreadable(const char *path);
void path_forget_unreadable(const char *path);
// Test hook: every read of a file that is there and named so (without its folder) fails to open
// with path_fail_read_errno (zr-drive's --fail-read), as a file of another user with mode 000.
extern std::vector<std::string> path_fail_reads;
extern int path_fail_read_errno;
// The errno a read of the real path fails with by the hook above, or 0.
int path_read_fails(const char *path);

// Builds the index on the first call; returns the sorted list of unique names.
const char **vfs_build_index();
// The first entry named so (ignoring letter case), which has the lowest source number, or -1.
int vfs_index_find(const char *name);
int vfs_exists(const char *name);
// "<relative name> -> <containing file>" cut to size - 1 bytes: 1, or 0 for no such entry.
int vfs_index_describe(int i, char *buffer, int size);
// Entry order: names ignoring case, then source number, then the names' bytes, then offset.
int vfs_index_compare(const file_index_entry *a, const file_index_entry *b);
// Index building (for the archive reader): adds an entry that owns the block (freed when it
// cannot be stored); reads an archive's header and adds its members with the source number.
int vfs_index_add(char *owned, const char *containing, const char *relative, int32_t offset,
                  int32_t size, int source);
void vfs_index_add_archive(const char *archive_path, int source);
// Frees the index and the search paths; both are built again when next used.
void vfs_shutdown();

constexpr int VFS_NAME_MAX = 511;        // bytes of a search path joined with an '@' name
constexpr int VFS_PATH_MAX = 1023;       // bytes of a path that writes make folders for
constexpr int VFS_BACKUP_PATH_MAX = 1000;
constexpr int VFS_BACKUP_MAX = 9999;
constexpr int VFS_SCAN_DEPTH_MAX = 64;
constexpr size_t PATH_TEMPORARY_BASE_MAX = 160;  // bytes of the target's name kept in a temporary's
constexpr const char *PATH_TEMPORARY_SUFFIX = ".zr-tmp";
constexpr int SAF_LINE_MAX = 1023;       // header line with its newline
