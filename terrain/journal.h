// The journal of a terrain save: the temporaries a save has written in full and the track files
// they become, kept in the track folder while the files are renamed into place, so that a save
// cut short is finished (or undone) before the track is read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char *TERRAIN_JOURNAL_NAME = "terrain.journal";
constexpr const char *TERRAIN_JOURNAL_HEADER = "zr terrain save 1";
constexpr int TERRAIN_JOURNAL_FILES_MAX = 6;            // the terrain files a save writes
constexpr size_t TERRAIN_JOURNAL_BYTES_MAX = 4096;      // of a journal file
constexpr size_t TERRAIN_JOURNAL_TEMPORARY_MAX = 200;   // bytes of a temporary's name
constexpr int64_t TERRAIN_JOURNAL_SIZE_MAX = (int64_t)1 << 40;

struct terrain_journal_entry {
    char name[16];                                      // a terrain file of the track folder
    char temporary[TERRAIN_JOURNAL_TEMPORARY_MAX + 1];  // its new bytes, in the same folder
    int64_t size;                                       // bytes of the temporary
    uint64_t inode;                                     // its file: the target's once renamed
};

struct terrain_journal {
    int count;
    terrain_journal_entry entries[TERRAIN_JOURNAL_FILES_MAX];
};

// The journal as its file holds it: the header line, "<name> <temporary> <size> <inode>" a file,
// "end".
std::string terrain_journal_text(const terrain_journal *j);
// Reads a journal strictly: 1; or 0 with the number of the first bad line (one past the last
// for a journal cut short). Every file is one of the save's names, once; every temporary is a
// name of the temporaries' form for that file, in the same folder (no '/', no ".."); at most
// TERRAIN_JOURNAL_FILES_MAX files, at least one.
int terrain_journal_parse(const char *text, size_t length, terrain_journal *out, int *bad_line);

// What terrain_journal_settle found and did.
enum terrain_journal_outcome {
    TERRAIN_JOURNAL_NONE,       // no journal: the folder's files are as the last save left them
    TERRAIN_JOURNAL_FINISHED,   // the save was finished: every file is the saved one
    TERRAIN_JOURNAL_UNDONE,     // its temporaries were not all there and whole: they were removed
    TERRAIN_JOURNAL_STUCK,      // a rename failed again: the journal stays for the next try
};
// Finds the journal of a save of the track folder ("@tracks/name") that was cut short and
// finishes it when every temporary it names is there and whole (or already in place), else
// undoes it; the console says which.
terrain_journal_outcome terrain_journal_settle(const char *folder);
// Renames a temporary over its target, honouring the writer's test hook (path_fail_step's
// PATH_STEP_RENAME): 1, or 0 with the cause noted (path_last_error).
int terrain_journal_rename(const char *from, const char *to);
