// Writing the field back into the current track's folder so that its files change together:
// every file goes to a fresh temporary, flushed to the disk; then a journal naming them is put
// in place, the temporaries are renamed over the files and the journal is removed. A save cut
// short after the journal is finished by the next load (terrain_journal_settle).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/mem.h"
#include "core/vfs.h"
#include "gfx/image.h"
#include "terrain/decal.h"
#include "terrain/journal.h"
#include "terrain/terrain.h"

int terrain_save_fail_at = -1;
void (*terrain_save_step_hook)(int step) = nullptr;

namespace {
// One file of the save: its name in the folder and how its bytes are written.
struct save_file {
    const char *name;
    std::function<int(file_stream *s)> write;
};
}  // namespace

static int save_bytes(file_stream *s, const unsigned char *bytes, size_t count) {
    while (count > 0) {
        int n = count > (1u << 30) ? 1 << 30 : (int)count;
        if (stream_write(s, bytes, n) != n) return 0;
        bytes += n;
        count -= (size_t)n;
    }
    return 1;
}

// The shading as a P6 image, each stored byte doubled (capped at 255) or as stored.
static int save_shading(file_stream *s, const terrain_field *f, int doubled) {
    if (stream_printf(s, "P6\n%d %d\n255\n", f->n, f->n) < 0) return 0;
    size_t bytes = (size_t)f->n * f->n * 3;
    if (!doubled) return save_bytes(s, f->shading, bytes);
    std::vector<unsigned char> out(bytes);
    for (size_t i = 0; i < bytes; i++) out[i] = (unsigned char)(f->shading[i] >= 128 ? 255 : f->shading[i] * 2);
    return save_bytes(s, out.data(), bytes);
}

// The heights as 16-bit samples over the exact range (all 0 when every height is the same).
static std::vector<uint16_t> save_samples(const terrain_field *f) {
    size_t count = (size_t)f->n * f->n;
    std::vector<uint16_t> samples(count, 0);
    double lo = f->min_height, range = (double)f->max_height - lo;
    if (range > 0)
        for (size_t i = 0; i < count; i++) {
            double v = ((double)f->heights[i] - lo) / range * 65535 + 0.5;
            samples[i] = (uint16_t)(v < 0 ? 0 : v > 65535 ? 65535 : (int)v);
        }
    return samples;
}

static void save_step(int step) {
    if (terrain_save_step_hook) terrain_save_step_hook(step);
}

// Removes the temporaries written so far.
static void save_remove(const std::vector<std::string> &temporaries) {
    for (const std::string &t : temporaries) path_remove(t.c_str());
}

// A failed step of the save: the console names the step, the file and the system's cause,
// which path_last_error() keeps for the caller.
static int save_failed(const char *step, const char *name, const char *after = "") {
    const char *cause = path_last_error();
    if (cause[0])
        console_printf("%s '%s' (%s)%s\n", step, name, cause, after);
    else
        console_printf("%s '%s'%s\n", step, name, after);
    return 0;
}

// Writes one file to a fresh temporary and flushes it to the disk: 1 with its real path and its
// journal entry filled in, or 0 with nothing left behind and the cause noted.
static int save_temporary(const std::string &name, const save_file &file, int fail, std::string *temporary,
                          terrain_journal_entry *e) {
    path_note_error(0);
    file_stream *s = path_temporary_open(name.c_str());
    if (!s) return 0;
    errno = 0;
    int ok = file.write(s) && !fail;
    // A write that failed inside the stream's buffer says why; one failing at the flush is
    // noted by the close.
    if (!ok && errno) path_note_error(errno);
    char path[VFS_NAME_MAX + 1];
    if (!path_temporary_close(s, ok, path, sizeof path)) return 0;
    struct stat st;
    if (lstat(path, &st) != 0) {
        path_note_error(errno);
        path_remove(path);
        return 0;
    }
    *temporary = path;
    snprintf(e->temporary, sizeof e->temporary, "%s", temporary->c_str() + temporary->find_last_of('/') + 1);
    e->size = (int64_t)st.st_size;
    e->inode = (uint64_t)st.st_ino;
    return 1;
}

// The journal's text (every temporary without its folder, its size and file) into its stream.
static int save_journal_write(file_stream *s, void *context) {
    const std::string *text = (const std::string *)context;
    return stream_write(s, text->data(), (int)text->size()) == (int)text->size();
}

int terrain_save(terrain_field *f) {
    if (f->no_save) {
        console_print("Terrain not saved: its heights were not loaded");
        return 0;
    }
    if (!f->heights || !f->folder[0]) {
        console_print("Terrain not saved: no track is loaded");
        return 0;
    }
    // A save of this folder cut short before is finished (or undone) first.
    terrain_journal_settle(f->folder);
    size_t count = (size_t)f->n * f->n;
    float lo = f->heights[0], hi = f->heights[0];
    for (size_t i = 1; i < count; i++) {
        if (f->heights[i] < lo) lo = f->heights[i];
        if (f->heights[i] > hi) hi = f->heights[i];
    }
    f->min_height = lo;
    f->max_height = hi;
    terrain_reshade_dirty(f);

    // The picture carries the range its samples are scaled to, written as "terrain.hf" gives
    // it, so that a load can tell a picture that does not belong to the range.
    char range[96];
    snprintf(range, sizeof range, "%f %f", lo, hi);
    std::string folder = std::string(f->folder) + "/";
    int tiles = (1 << f->k) * (1 << f->k);
    std::vector<save_file> files = {
        {"terrain.png",
         [&](file_stream *s) {
             std::vector<uint16_t> samples = save_samples(f);
             return image_write_png_grey_stream(s, samples.data(), f->n, f->n, TERRAIN_PNG_RANGE_KEY, range);
         }},
        {"terrain.hf", [&](file_stream *s) { return stream_printf(s, "%d %f %f %f\n", f->k, f->spacing, lo, hi) > 0; }},
        {"shading.ppm", [&](file_stream *s) { return save_shading(s, f, 1); }},
        {"shadingx2.ppm", [&](file_stream *s) { return save_shading(s, f, 0); }},
        {"tilemap", [&](file_stream *s) { return save_bytes(s, f->tile_map, (size_t)tiles); }},
    };
    if (f->decals.items) files.push_back({"decals", [&](file_stream *s) { return decal_write_list(f, s); }});

    // 1. Every file to its temporary.
    std::vector<std::string> temporaries, targets;
    terrain_journal journal = {};
    for (size_t i = 0; i < files.size(); i++) {
        save_step(TERRAIN_SAVE_STEP_WRITE + (int)i);
        std::string name = folder + files[i].name, temporary;
        char target[VFS_NAME_MAX + 1];
        terrain_journal_entry &e = journal.entries[journal.count];
        snprintf(e.name, sizeof e.name, "%s", files[i].name);
        if (!path_write_target(name.c_str(), target, sizeof target)) {
            path_note_error(ENAMETOOLONG);
            save_remove(temporaries);
            return save_failed("Can't write", files[i].name);
        }
        if (!save_temporary(name, files[i], terrain_save_fail_at == (int)i, &temporary, &e)) {
            save_remove(temporaries);
            return save_failed("Can't write", files[i].name);
        }
        temporaries.push_back(temporary);
        targets.push_back(target);
        journal.count++;
    }
    // A folder in a file's place would stop its rename half-way through the save.
    for (size_t i = 0; i < files.size(); i++) {
        struct stat st;
        if (lstat(targets[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            path_note_error(EISDIR);
            save_remove(temporaries);
            return save_failed("Can't replace", files[i].name);
        }
    }
    // 2. The journal: from here on the save is finished, now or by the next load.
    save_step(TERRAIN_SAVE_STEP_JOURNAL);
    std::string journal_name = folder + TERRAIN_JOURNAL_NAME, text = terrain_journal_text(&journal);
    path_note_error(0);
    if (!path_sync_folder(journal_name.c_str()) || !path_replace_file(journal_name.c_str(), save_journal_write, &text)) {
        save_remove(temporaries);
        return save_failed("Can't write", TERRAIN_JOURNAL_NAME);
    }
    // 3. The renames, then the folder to the disk, then the journal removed.
    for (size_t i = 0; i < files.size(); i++) {
        save_step(TERRAIN_SAVE_STEP_RENAME + (int)i);
        if (!terrain_journal_rename(temporaries[i].c_str(), targets[i].c_str()))
            return save_failed("Can't replace", files[i].name, "; the next load finishes the save");
    }
    save_step(TERRAIN_SAVE_STEP_CLEAN);
    path_sync_folder(journal_name.c_str());
    path_remove(journal_name.c_str());
    path_sync_folder(journal_name.c_str());
    path_note_error(0);
    return 1;
}
