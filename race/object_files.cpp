// The track's "statues" and "billboards" files: reading their rows, writing them back.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bike/shape.h"
#include "core/console.h"
#include "core/partial_read.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "race/objects.h"
#include "race/track.h"
#include "terrain/journal.h"

// format must take a single %s for the file name. The text is cut to fit 1024 bytes, and the
// callers' %.900s keeps the name within that.
static void object_warning(const char *format, const char *file_name) {
    char text[1024];
    snprintf(text, sizeof text, format, file_name);
    console_print(text);
}

// Whether another row may be read: false (with the warning, the file noted as read in part) once
// the file gave the most rows.
static bool object_row_allowed(file_stream *s, int rows, const char *file_name, int32_t mark) {
    // The row that would go past TRACK_FILE_ROWS_MAX is noted at its own mark and is not counted.
    if (rows < TRACK_FILE_ROWS_MAX) return true;
    object_warning("Warning: too many rows in '%.900s'; the rest is ignored\n", file_name);
    partial_read_note(s, file_name, mark);
    return false;
}

// A row that scanned but cannot be used: warned, noted and left out.
static void object_bad_row(file_stream *s, const char *file_name, int32_t mark) {
    object_warning("Warning: bad row in '%.900s'\n", file_name);
    partial_read_note(s, file_name, mark);
}

static bool all_finite(const float *v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return false;
    return true;
}

static const char *name_or_null(const char *name) {
    // The word "null" in a file stands for no name, and written_name writes it back for a missing
    // one.
    return strcmp(name, "null") == 0 ? nullptr : name;
}

int track_read_statues(file_stream *s, const char *file_name) {
    partial_read_begin(file_name);
    int rows = 0;
    float v[4];
    char model[1024], texture[1024], shape[1024];
    int32_t mark = partial_read_mark(s);
    // Rows repeat while all seven fields scan. Names are single words of at most 1023 characters,
    // which fit the 1024-byte buffers.
    while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &v[0], &v[1], &v[2], &v[3],
                        model, texture, shape) == 7) {
        if (!object_row_allowed(s, rows, file_name, mark)) return rows;
        rows++;
        // A row with a non-finite number is counted but not added.
        if (!all_finite(v, 4))
            object_bad_row(s, file_name, mark);
        else
            track_add_statue(v[0], v[1], v[2], v[3], name_or_null(model), name_or_null(texture),
                             name_or_null(shape));
        // mark moves to the next row's start only after this row is handled.
        mark = partial_read_mark(s);
    }
    // The mark of the first row that did not scan is passed on as where reading stopped.
    partial_read_stop(s, file_name, mark);
    // The count includes rows left out as bad.
    return rows;
}

int track_read_billboards(file_stream *s, const char *file_name) {
    partial_read_begin(file_name);
    int rows = 0;
    float v[5];
    char texture[1024];
    int32_t mark = partial_read_mark(s);
    // Billboards take five numbers and one texture word, which is passed on as written, without
    // the "null" mapping.
    while (stream_scanf(s, "[ %f %f %f ] %f %f %1023s ", &v[0], &v[1], &v[2], &v[3], &v[4], texture) == 6) {
        if (!object_row_allowed(s, rows, file_name, mark)) return rows;
        rows++;
        if (!all_finite(v, 5))
            object_bad_row(s, file_name, mark);
        else
            track_add_billboard(v[0], v[1], v[2], v[3], v[4], texture);
        mark = partial_read_mark(s);
    }
    partial_read_stop(s, file_name, mark);
    return rows;
}

namespace {
struct track_file_job {
    // write is the caller's row writer; opened is set through the pointer handed to
    // terrain_journal_write.
    int (*write)(file_stream *s);
    int opened;   // the temporary file was made
};
}  // namespace

static int track_file_job_write(file_stream *s, void *context) {
    // Adapts the job to the void* callback form by calling its writer.
    return ((track_file_job *)context)->write(s);
}

int track_file_bad_line(const char *file) {
    // Looks up the file under "@" + track + "/" + file and returns its recorded bad line, or 0;
    // with no track loaded it returns 0.
    return track_name ? partial_read_line((std::string("@") + track_name + "/" + file).c_str()) : 0;
}

int track_write_file(const char *file, int (*write)(file_stream *s)) {
    // The rows after a bad line were never read: the file stays as it is rather than lose them.
    if (int line = track_file_bad_line(file)) {
        console_printf("Warning: '%.200s' not saved: it has a bad line %d, and the rows from there on were not "
                       "read; the file is left as it is\n", file, line);
        return 0;
    }
    track_file_job job = {write, 0};
    int good = 0;
    // path_note_error(0) runs before the write and path_last_failure() after it; a non-empty
    // failure text is added in brackets.
    path_note_error(0);
    if (track_name) {
        // Into the editor's Save when one is open, so that the track's files change together.
        std::string folder = std::string("@") + track_name;
        good = terrain_journal_write(folder.c_str(), file, track_file_job_write, &job, &job.opened);
    }
    std::string why = path_last_failure()[0] ? std::string(" (") + path_last_failure() + ")" : "";
    // With no track loaded, job.opened stays 0, which is reported as a file that could not be
    // opened.
    if (!job.opened)
        console_printf("Can't open '%.200s'%s\n", file, why.c_str());
    else if (!good)
        console_printf("Warning: couldn't write '%.200s'%s\n", file, why.c_str());
    return good;
}

// The name a row's file gets: the loaded object's, else the one it was made with, else "null".
static const char *written_name(const char *loaded, const char *made_with) {
    // Empty strings count as missing at both steps.
    const char *name = loaded && *loaded ? loaded : made_with;
    return name && *name ? name : "null";
}

static int statue_rows(file_stream *s) {
    int good = 1;
    const statue *rows = (const statue *)track_statues.items;
    // Statues before track_first_file_statue are not written; a negative value starts from 0.
    for (int i = track_first_file_statue < 0 ? 0 : track_first_file_statue; i < track_statues.count; i++) {
        const statue &t = rows[i];
        // A name is looked up only when the object has one loaded and the loader offers a lookup;
        // otherwise the name the row was made with is used.
        const char *model = t.model && track_loaders.model_name ? track_loaders.model_name(t.model) : nullptr;
        const char *texture = t.texture && track_loaders.texture_name
                                  ? track_loaders.texture_name((uint32_t)t.texture)
                                  : nullptr;
        const char *shape = t.shape ? shape_name(t.shape) : nullptr;
        if (stream_printf(s, "[%f %f %f] %f %s %s %s\n", t.file.x, t.file.height_offset, t.file.z, t.file.yaw,
                          written_name(model, t.file.model), written_name(texture, t.file.texture),
                          written_name(shape, t.file.shape)) < 0)
            good = 0;
    }
    return good;
}

static int billboard_rows(file_stream *s) {
    int good = 1;
    const billboard *rows = (const billboard *)track_billboards.items;
    for (int i = track_first_file_billboard < 0 ? 0 : track_first_file_billboard; i < track_billboards.count; i++) {
        const billboard &b = rows[i];
        const char *loaded = b.texture && track_loaders.texture_name
                                 ? track_loaders.texture_name((uint32_t)b.texture)
                                 : nullptr;
        const char *texture = loaded && *loaded ? loaded : b.file.texture;
        // A billboard with no texture name from either source gets no row.
        if (!texture || !*texture) continue;
        const billboard_file_values &v = b.file;
        int n = stream_printf(s, "[%f %f %f] %f %f ", v.x, v.height_offset, v.z, v.size, v.aspect);
        if (n >= 0)
            n = v.r == 255 && v.g == 255 && v.b == 255
                    ? stream_printf(s, "%s\n", texture)
                    : stream_printf(s, "#%02x%02x%02x#%s\n", v.r, v.g, v.b, texture);
        // good drops to 0 if either write fails; the second write is skipped after a failed first.
        if (n < 0) good = 0;
    }
    return good;
}

int track_write_statues() {
    // Rows go to the track's "statues" file through track_write_file's bad-line check.
    return track_write_file("statues", statue_rows);
}

int track_write_billboards() {
    return track_write_file("billboards", billboard_rows);
}
