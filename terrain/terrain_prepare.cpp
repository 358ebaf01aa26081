// Reading a track's heights ahead on another thread: the samples and their level-of-detail
// errors worked out while the program starts, for the track's first load to take.
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/console.h"
#include "core/mem.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "platform/plyx.h"
#include "terrain/journal.h"
#include "terrain/terrain.h"

namespace {

struct prepared_heights {
    char folder[VFS_NAME_MAX + 1];
    terrain_field *field;        // header and heights read, loaded copy made, LOD pass done
    int64_t remaining;           // of "terrain.hf" after the header, as the load will find it
    struct stat file;            // the file read (a save puts a new one in its place)
    log_held_lines log;          // what reading said to the log, for the load to write in place
};

std::atomic<prepared_heights *> prepared{nullptr};

void prepared_free(prepared_heights *p) {
    if (!p) return;
    if (p->field) {
        terrain_lod_free(p->field);
        mem_free(p->field->heights);
        mem_free(p->field->node_bits);
        delete p->field;
    }
    free(p->log.text);
    delete p;
}

// The file under the stream, by its number and times: 1, or 0 for none.
bool prepared_file(file_stream *s, struct stat *st) {
    return s && s->file && fstat(fileno(s->file), st) == 0;
}

// Reads the heights of the folder's "terrain.hf" into the prepared record's field and does the
// field's first LOD pass, as terrain_load does: 1, or 0 when anything went otherwise than
// plainly (no file, a bad header, no ':' block, anything said on the console).
int prepared_read(prepared_heights *p, const char *folder) {
    // Read as any read of the track, the folder held shared; a folder a save was cut short in is
    // settled by the load first.
    terrain_folder_hold hold(folder, TERRAIN_FOLDER_SHARED);
    if (!hold.held || terrain_journal_pending(folder)) return 0;
    file_stream *s = terrain_open_track_file(folder, "terrain.hf", "rb", 0);
    if (!s) return 0;
    if (!prepared_file(s, &p->file)) {
        stream_close(s);
        return 0;
    }
    float lo = 0, hi = 0;
    int ok = terrain_read_header(p->field, s, &lo, &hi) > 0;
    p->remaining = stream_remaining(s);
    ok = ok && terrain_read_heights(p->field, s, lo, hi, nullptr) > 0;
    stream_close(s);
    if (ok) terrain_heights_read(p->field);
    return ok;
}

}  // namespace

int terrain_prepare_heights(const char *folder) {
    if (!folder || strlen(folder) > VFS_NAME_MAX) return 0;
    auto p = std::make_unique<prepared_heights>();
    memcpy(p->folder, folder, strlen(folder) + 1);
    p->field = new terrain_field();
    int said = 0;
    console_mute(&said);
    plyx_log_hold(&p->log);
    int ok = prepared_read(p.get(), folder);
    plyx_log_hold(nullptr);
    console_mute(nullptr);
    if (!ok || said) {
        prepared_free(p.release());
        return 0;
    }
    prepared_free(prepared.exchange(p.release(), std::memory_order_acq_rel));
    return 1;
}

int terrain_take_prepared(terrain_field *f, const char *folder, file_stream *s) {
    prepared_heights *p = prepared.exchange(nullptr, std::memory_order_acq_rel);
    if (!p) return 0;
    const terrain_field *g = p->field;
    bool same = s && folder && strcmp(p->folder, folder) == 0 && g->k == f->k && g->n == f->n && g->spacing == f->spacing &&
                g->min_height == f->min_height && g->max_height == f->max_height &&
                g->detail_factor == f->detail_factor && g->edit_generation == f->edit_generation &&
                p->remaining == stream_remaining(s);
    // The very file read ahead: another game's save since then put a new one in its place.
    struct stat now;
    same = same && prepared_file(s, &now) && now.st_dev == p->file.st_dev && now.st_ino == p->file.st_ino &&
           now.st_size == p->file.st_size && now.st_mtim.tv_sec == p->file.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == p->file.st_mtim.tv_nsec;
    if (!same) {
        prepared_free(p);
        return 0;
    }
    // The heights' block of the header's allocation is replaced by the prepared one, whose
    // loaded copy is made; the LOD arrays and the pass's state are the prepared field's.
    mem_free(f->heights);
    f->heights = g->heights;
    f->loaded_heights = g->loaded_heights;
    f->node_bounds = g->node_bounds;
    f->node_bounds_next = g->node_bounds_next;
    f->node_errors = g->node_errors;
    f->row_maxima = g->row_maxima;
    f->lod = g->lod;
    memcpy(f->dirty_samples, g->dirty_samples, sizeof f->dirty_samples);
    p->field->heights = nullptr;
    p->field->node_bounds = p->field->node_bounds_next = p->field->node_errors = p->field->row_maxima = nullptr;
    plyx_log_write_held(&p->log);
    prepared_free(p);
    return 1;
}

void terrain_forget_prepared() {
    prepared_free(prepared.exchange(nullptr, std::memory_order_acq_rel));
}
