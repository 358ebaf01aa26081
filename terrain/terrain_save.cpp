// Writing the field back into the current track's folder so that its files change together:
// the terrain's six files go into the track's save (terrain/journal.h) as one group, into the
// editor's Save when one is open, else into a save of their own.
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

// A failed step of the save: the console names the file, the step and the system's cause,
// which path_last_error() keeps for the caller.
static int save_failed(const char *name) {
    const char *failure = path_last_failure();
    const char *what = strncmp(failure, "rename", 6) == 0 ? "Can't replace" : "Can't write";
    if (failure[0])
        console_printf("%s '%s' (%s)\n", what, name, failure);
    else
        console_printf("%s '%s'\n", what, name);
    return 0;
}

static int save_file_write(file_stream *s, void *context) {
    return ((const save_file *)context)->write(s);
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
    // A save of this folder cut short before is finished first; one that can't be finished is
    // never written over.
    int own = !terrain_journal_open(f->folder);
    if (own && !terrain_journal_begin(f->folder)) {
        if (path_last_error_code() == PATH_ERROR_FOLDER_BUSY)
            console_printf("Terrain not saved: another game is saving '%.600s'\n", f->folder);
        else
            console_printf("Terrain not saved: the last save of '%.600s' can't be finished\n", f->folder);
        return 0;
    }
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
    int tiles = (1 << f->k) * (1 << f->k);
    // In the order of the track's files (terrain/journal.h), from its first terrain file on.
    std::function<int(file_stream *s)> writers[TERRAIN_JOURNAL_TERRAIN_FILES] = {
        [&](file_stream *s) {
            std::vector<uint16_t> samples = save_samples(f);
            return image_write_png_grey_stream(s, samples.data(), f->n, f->n, TERRAIN_PNG_RANGE_KEY, range);
        },
        [&](file_stream *s) { return stream_printf(s, "%d %f %f %f\n", f->k, f->spacing, lo, hi) > 0; },
        [&](file_stream *s) { return save_shading(s, f, 1); },
        [&](file_stream *s) { return save_shading(s, f, 0); },
        [&](file_stream *s) { return save_bytes(s, f->tile_map, (size_t)tiles); },
        [&](file_stream *s) { return decal_write_list(f, s); },
    };
    std::vector<save_file> files;
    for (int i = 0; i < TERRAIN_JOURNAL_TERRAIN_FILES; i++)
        if (i < TERRAIN_JOURNAL_TERRAIN_FILES - 1 || f->decals.items)
            files.push_back({terrain_journal_files[TERRAIN_JOURNAL_FILE_TERRAIN + i], writers[i]});

    // The six files go in together or not at all.
    int mark = terrain_journal_mark();
    for (const save_file &file : files) {
        int opened = 0;
        if (!terrain_journal_write(f->folder, file.name, save_file_write, (void *)&file, &opened)) {
            save_failed(file.name);
            terrain_journal_drop(mark);
            if (own) terrain_journal_abandon();
            return 0;
        }
    }
    return own ? terrain_journal_commit() == TERRAIN_JOURNAL_COMMITTED : 1;
}
