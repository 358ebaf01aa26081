// The "flaggers" file: the start flagger who walks off, the lap flagger, the gate flaggers.
#include "race/flaggers.h"

#include <cmath>
#include <cstdio>

#include "core/console.h"
#include "core/stream.h"
#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"

// Neither a start nor a lap flagger exists until a file sets one; walk_time starts at 1 so that it
// stays above zero.
flagger_setup track_flagger_setup = {-1, {}, {}, {}, 1, -1, {}};

// Each format takes the file name once, cut to 900 characters, so the message fits the 1024-byte
// buffer.
static void flagger_warning(const char *format, const char *file_name) {
    char text[1024];
    snprintf(text, sizeof text, format, file_name);
    console_print(text);
}

// A row holding a NaN or an infinity is rejected before anything from it is stored.
static bool finite_all(const float *v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// count names read into names[]: false at the first that does not parse.
static bool read_names(file_stream *s, char names[][1024], int count) {
    // The width 1023 leaves room for the terminator in each 1024-byte name.
    for (int i = 0; i < count; i++)
        if (stream_scanf(s, " %1023s", names[i]) != 1) return false;
    return true;
}

// Gives 0 when no texture loader is set.
static int32_t load_texture(const char *name) {
    return track_loaders.texture ? (int32_t)track_loaders.texture(name) : 0;
}

// Keeps a checkpoint within the timing gates: with 10 gates, 12 becomes 9 and -5 becomes -1; with
// no gates every value becomes -1.
static int clamp_checkpoint(int c) {
    int last = timing_gates.count - 1;
    if (c > last) c = last;
    return c < -1 ? -1 : c;
}

void track_read_flaggers(file_stream *s, const char *file_name) {
    flagger_setup &f = track_flagger_setup;
    float v[9];
    char names[5][1024];
    // The start row holds the start place, the walk's end, two more billboard values and the walk
    // time, then five texture names. A short read stops the whole file here, with the later rows
    // unread.
    if (stream_scanf(s, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4],
                     &v[5], &v[6], &v[7], &v[8]) != 9 ||
        !read_names(s, names, 5))
        return;
    if (finite_all(v, 9)) {
        for (int i = 0; i < 3; i++) {
            f.start_position[i] = v[i];
            f.end_position[i] = v[3 + i];
        }
        // A walk time of zero or less becomes 1, keeping the header's rule that it is above zero.
        f.walk_time = v[8] > 0 ? v[8] : 1;
        f.start_billboard = track_add_billboard(v[0], v[1], v[2], v[6], v[7], names[0]);
        for (int i = 0; i < 5; i++) f.start_textures[i] = load_texture(names[i]);
    } else {
        flagger_warning("Warning: bad row in '%.900s'\n", file_name);
    }

    if (stream_scanf(s, " [ %f %f %f ] %f %f ", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5 ||
        !read_names(s, names, 4))
        return;
    if (finite_all(v, 5)) {
        f.lap_billboard = track_add_billboard(v[0], v[1], v[2], v[3], v[4], names[0]);
        for (int i = 0; i < 4; i++) f.lap_textures[i] = load_texture(names[i]);
    } else {
        flagger_warning("Warning: bad row in '%.900s'\n", file_name);
    }

    int c[4], rows = 0;
    while (stream_scanf(s, " [ %f %f %f ] %f %f %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &c[0], &c[1], &c[2], &c[3]) == 9 &&
           read_names(s, names, 2)) {
        // Rows are counted before the check, so TRACK_FILE_ROWS_MAX rows are taken and the next
        // one ends the loop with a warning.
        if (rows++ >= TRACK_FILE_ROWS_MAX) {
            flagger_warning("Warning: too many rows in '%.900s'; the rest is ignored\n", file_name);
            break;
        }
        if (!finite_all(v, 5)) {
            flagger_warning("Warning: bad row in '%.900s'\n", file_name);
            continue;
        }
        flagger g;
        g.billboard = track_add_billboard(v[0], v[1], v[2], v[3], v[4], names[0]);
        // A row whose billboard could not be added makes no flagger.
        if (g.billboard < 0) continue;
        g.normal_texture = load_texture(names[0]);
        g.alert_texture = load_texture(names[1]);
        for (int i = 0; i < 4; i++) g.checkpoints[i] = clamp_checkpoint(c[i]);
        // Rows are stored only when track_flaggers has storage.
        if (track_flaggers.items) plyx_array_append(&track_flaggers, &g);
    }
}

// Any index outside the billboard table, -1 included, gives null.
static billboard *flagger_billboard(int row) {
    if (row < 0 || row >= track_billboards.count) return nullptr;
    return (billboard *)track_billboards.items + row;
}

void track_place_flaggers() {
    const flagger_setup &f = track_flagger_setup;
    if (billboard *b = flagger_billboard(f.start_billboard)) {
        // How far along its walk it stands: its place projected onto the walk.
        double dx = f.end_position[0] - f.start_position[0], dz = f.end_position[2] - f.start_position[2];
        double length2 = dx * dx + dz * dz, u = 0;
        // Example: a walk from x=0 to x=10 along z=0 with the billboard at x=4 gives u=0.4, so y
        // is the ground plus the start height plus 0.4 of the rise; a walk of zero length keeps u
        // at 0.
        if (length2 > 0) u = ((b->x - f.start_position[0]) * dx + (b->z - f.start_position[2]) * dz) / length2;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        float y = track_ground_height(b->x, b->z) + f.start_position[1] +
                  (float)u * (f.end_position[1] - f.start_position[1]);
        // A height that is not finite leaves the billboard where it was.
        if (std::isfinite(y)) b->y = y;
    }
    if (billboard *b = flagger_billboard(f.lap_billboard)) b->y = track_ground_height(b->x, b->z) + b->height_offset;
    const flagger *rows = (const flagger *)track_flaggers.items;
    for (int i = 0; rows && i < track_flaggers.count; i++)
        if (billboard *b = flagger_billboard(rows[i].billboard))
            b->y = track_ground_height(b->x, b->z) + b->height_offset;
}
