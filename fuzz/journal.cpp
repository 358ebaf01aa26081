// Fuzz target "journal": the journal a track save leaves in its track folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "core/folders.h"
#include "core/vfs.h"
#include "fuzz/fuzz.h"
#include "terrain/journal.h"

// The reader on the bytes (a journal of the present form reads back as the same bytes), then the
// load's settling of a track folder in the home folder that holds them as its journal.
void fuzz_journal(const uint8_t *data, size_t size) {
    fuzz_setup();
    terrain_journal j;
    int bad = 0;
    if (terrain_journal_parse((const char *)data, size, &j, &bad) && !j.earlier_form) {
        std::string again = terrain_journal_text(&j);
        if (again.size() != size || again.compare(0, size, (const char *)data, size) != 0) abort();
    }
    char path[VFS_NAME_MAX + 1];
    if (!path_write_target("@tracks/fz/terrain.journal", path, sizeof path)) abort();
    path_make_dirs(path);
    FILE *f = fopen(path, "wb");
    if (!f || (size > 0 && fwrite(data, 1, size, f) != size) || fclose(f) != 0) abort();
    terrain_journal_settle("@tracks/fz");
    remove(path);
    fuzz_purge();
}
