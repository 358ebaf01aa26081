// The object tools on the track's own rows: timing checkpoints picked and dragged, statues
// picked, moved, turned, copied, deleted and spaced, billboards picked, painted and deleted;
// and the editor's own random source.
#include <cmath>
#include <random>

#include "bike/shape.h"
#include "editor/editor_tools.h"
#include "editor/state.h"
#include "race/contacts.h"
#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/terrain.h"

static std::mt19937 editor_generator(EDITOR_RANDOM_SEED);

void editor_tools_start() {
    editor_generator.seed(EDITOR_RANDOM_SEED);
}

double editor_random_angle() {
    return std::uniform_real_distribution<double>(-M_PI, M_PI)(editor_generator);
}

int editor_random_below(int n) {
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(editor_generator);
}

static int edit_locked() {
    const terrain_field *f = editor_state.terrain;
    return !f || f->heights_frozen;
}

static int within(float x, float z, float px, float pz, float radius) {
    return std::hypot((double)x - px, (double)z - pz) < radius;
}

// A selection after row `removed` went: later rows move down, the row itself becomes the first
// file row, or -1 when no file row is left.
static int selection_after_removal(int selected, int removed, int first, int count) {
    if (selected > removed) return selected - 1;
    if (selected < removed) return selected;
    return first >= 0 && first < count ? first : -1;
}

void editor_statue_removed(int row) {
    editor_state.selected_statue =
        selection_after_removal(editor_state.selected_statue, row, track_first_file_statue, track_statues.count);
}

void editor_billboard_removed(int row) {
    editor_state_record &s = editor_state;
    s.selected_billboard =
        selection_after_removal(s.selected_billboard, row, track_first_file_billboard, track_billboards.count);
    s.last_placed_billboard = -1;
}

// ---- Timing gates ----------------------------------------------------------------------------

// Every checkpoint the file holds, whether the race took its laps or not.
void editor_pick_gate(float x, float z) {
    editor_state_record &s = editor_state;
    float r = editor_pick_radius();
    timing_file_view timing = timing_file();
    for (int i = 0; i < timing.count; i++) {
        const checkpoint &c = timing.checkpoints[i];
        int state = 0;
        double length = std::hypot((double)c.b[0], (double)c.b[2]);
        if (within(x, z, c.a[0], c.a[2], r)) {
            state = 1;
        } else if (length > 0) {
            // A checkpoint without a direction has no handle.
            float hx = (float)(c.a[0] + c.value * c.b[0] / length), hz = (float)(c.a[2] + c.value * c.b[2] / length);
            if (within(x, z, hx, hz, r)) state = 2;
        }
        if (state) {
            s.drag_state = state;
            s.selected_gate = i;
            return;
        }
    }
    s.drag_state = 0;
    s.selected_gate = -1;
    // Inside a checkpoint on the side it is passed toward: selected for the switch points.
    for (int i = 0; i < timing.count; i++) {
        const checkpoint &c = timing.checkpoints[i];
        double dot = ((double)c.a[0] - x) * c.b[0] + ((double)c.a[2] - z) * c.b[2];
        if (within(x, z, c.a[0], c.a[2], c.value) && dot < 0) {
            s.selected_gate = i;
            return;
        }
    }
}

void editor_drag_gate(float x, float z) {
    editor_state_record &s = editor_state;
    int i = s.selected_gate;
    timing_file_view timing = timing_file();
    if (edit_locked() || i < 0 || i >= timing.count) return;
    checkpoint &c = timing.checkpoints[i];
    // The centre and the handle stay where the timing file's reader takes a checkpoint.
    if (!editor_keep_near(&x, &z)) return;
    if (s.drag_state == 1) {
        if (c.a[0] == x && c.a[1] == 0 && c.a[2] == z) return;
        c.a[0] = x;
        c.a[1] = 0;
        c.a[2] = z;
    } else if (s.drag_state == 2) {
        float dx = x - c.a[0], dz = z - c.a[2];
        // No direction to the centre itself: the checkpoint would count from both sides.
        if (dx == 0 && dz == 0) return;
        float value = (float)std::hypot((double)dx, (double)dz);
        if (c.b[0] == dx && c.b[1] == 0 && c.b[2] == dz && c.value == value) return;
        c.b[0] = dx;
        c.b[1] = 0;
        c.b[2] = dz;
        c.value = value;
    } else {
        return;
    }
    editor_mark_changed();
}

// ---- Statues ---------------------------------------------------------------------------------

static statue *statue_row(int row) {
    return editor_statue_exists(row) ? (statue *)track_statues.items + row : nullptr;
}

void editor_pick_statue(float x, float z) {
    editor_state_record &s = editor_state;
    float r = editor_pick_radius(), handle = 4 * editor_marker_unit();
    int first = track_first_file_statue < 0 ? 0 : track_first_file_statue;
    const statue *rows = (const statue *)track_statues.items;
    for (int i = first; rows && i < track_statues.count; i++)
        if (within(x, z, rows[i].x, rows[i].z, r)) {
            s.drag_state = 1;
            s.selected_statue = i;
            return;
        }
    for (int i = first; rows && i < track_statues.count; i++) {
        const statue &t = rows[i];
        if (within(x, z, t.x - handle * std::sin(t.yaw), t.z - handle * std::cos(t.yaw), r)) {
            s.drag_state = 2;
            s.selected_statue = i;
            return;
        }
    }
    s.drag_state = 0;
    s.selected_statue = -1;
}

void editor_drag_statue(float x, float z) {
    editor_state_record &s = editor_state;
    statue *t = statue_row(s.selected_statue);
    if (edit_locked() || !t) return;
    if (s.drag_state == 1) {
        t->x = t->file.x = x;
        t->z = t->file.z = z;
        t->y = 0;
        track_place_statue(s.selected_statue);
        editor_mark_changed();
        track_rebuild_statue_grid();
    } else if (s.drag_state == 2) {
        // A statue that never turns stays as it is.
        if (t->yaw >= STATUE_ROTATION_FREE_YAW) return;
        t->yaw = t->file.yaw = editor_normalise_yaw(t->yaw, (float)std::atan2((double)t->x - x, (double)t->z - z));
        track_place_statue(s.selected_statue);
        editor_mark_changed();
    }
}

void editor_delete_statue(float x, float z) {
    if (edit_locked()) return;
    float r = editor_pick_radius();
    int first = track_first_file_statue < 0 ? 0 : track_first_file_statue;
    const statue *rows = (const statue *)track_statues.items;
    for (int i = first; rows && i < track_statues.count; i++)
        if (within(x, z, rows[i].x, rows[i].z, r)) {
            track_remove_statue(i);
            editor_statue_removed(i);
            track_rebuild_statue_grid();
            editor_mark_changed();
            return;
        }
}

// The names a statue was made from, for a copy of it.
struct statue_names {
    const char *model, *texture, *shape;
};

// The loaded names, else those the row was made with: a copy of a statue whose model, texture or
// shape did not load keeps the names its file gave.
static statue_names names_of(const statue &t) {
    statue_names n = {t.file.model, t.file.texture, t.file.shape};
    if (t.model && track_loaders.model_name) n.model = track_loaders.model_name(t.model);
    if (t.model && t.texture && track_loaders.texture_name) n.texture = track_loaders.texture_name((uint32_t)t.texture);
    if (t.shape) n.shape = shape_name(t.shape);
    return n;
}

static int file_rows(int count, int first) {
    return count - (first < 0 ? 0 : first);
}

void editor_duplicate_statue(float x, float z) {
    editor_state_record &s = editor_state;
    const statue *t = statue_row(s.selected_statue);
    if (edit_locked() || !t) return;
    if (file_rows(track_statues.count, track_first_file_statue) >= TRACK_FILE_ROWS_MAX) {
        editor_set_status("Too many statues");
        return;
    }
    statue_names n = names_of(*t);
    // The copy takes the values the file gave: a script's animation stays with the original.
    float height_offset = t->file.height_offset, yaw = t->file.yaw;
    if (track_add_statue(x, height_offset, z, yaw, n.model, n.texture, n.shape) < 0) return;
    track_rebuild_statue_grid();
    editor_mark_changed();
}

void editor_interpolate_statues() {
    int first = editor_state.selected_statue, count = track_statues.count;
    const statue *source = statue_row(first);
    if (edit_locked() || !source || first > count - 3) return;
    statue *rows = (statue *)track_statues.items;
    for (int i = first + 1; i < count; i++)
        if (rows[i].model != source->model || rows[i].texture != source->texture) {
            editor_set_status("Bad match for interpolate!");
            return;
        }
    const statue &last = rows[count - 1];
    double x0 = source->x, z0 = source->z, dx = (double)last.x - x0, dz = (double)last.z - z0;
    for (int i = first + 1; i <= count - 2; i++) {
        double f = (double)(i - first) / (count - 1 - first);
        rows[i].x = rows[i].file.x = (float)(x0 + f * dx);
        rows[i].z = rows[i].file.z = (float)(z0 + f * dz);
        track_place_statue(i);
    }
    editor_mark_changed();
    track_rebuild_statue_grid();
}

// ---- Billboards ------------------------------------------------------------------------------

static billboard *billboard_row(int row) {
    return editor_billboard_exists(row) ? (billboard *)track_billboards.items + row : nullptr;
}

// The first file billboard within the radius of the point, searching cyclically from the one
// after the selected: its row, or -1.
static int billboard_near(float x, float z, float radius) {
    int first = track_first_file_billboard < 0 ? 0 : track_first_file_billboard;
    int count = track_billboards.count, rows = count - first;
    if (rows < 1) return -1;
    int from = editor_state.selected_billboard;
    from = from < first ? first : from >= count ? count - 1 : from;
    const billboard *b = (const billboard *)track_billboards.items;
    for (int k = 1; k <= rows; k++) {
        int i = first + (from - first + k) % rows;
        if (within(x, z, b[i].x, b[i].z, radius)) return i;
    }
    return -1;
}

// A copy of the selected billboard at the point, as its file gave it: its row, or -1.
static int copy_billboard(float x, float z) {
    const billboard *source = billboard_row(editor_state.selected_billboard);
    if (!source) return -1;
    if (file_rows(track_billboards.count, track_first_file_billboard) >= TRACK_FILE_ROWS_MAX) {
        editor_set_status("Too many billboards");
        return -1;
    }
    const char *texture =
        source->texture && track_loaders.texture_name ? track_loaders.texture_name((uint32_t)source->texture) : nullptr;
    billboard_file_values v = source->file;
    if (!texture) texture = v.texture ? v.texture : "";
    int row = track_add_billboard(x, v.height_offset, z, v.size, v.aspect, texture);
    if (row < 0) return -1;
    billboard &b = ((billboard *)track_billboards.items)[row];
    b.r = b.file.r = v.r;
    b.g = b.file.g = v.g;
    b.b = b.file.b = v.b;
    editor_mark_changed();
    return row;
}

void editor_press_billboard(float x, float z) {
    editor_state_record &s = editor_state;
    if (file_rows(track_billboards.count, track_first_file_billboard) < 1) return;
    int found = billboard_near(x, z, editor_pick_radius());
    if (found >= 0) {
        s.selected_billboard = found;
        s.last_placed_billboard = -1;
        editor_rows.height.value = ((const billboard *)track_billboards.items)[found].file.height_offset;
        return;
    }
    int row = copy_billboard(x, z);
    if (row >= 0) s.last_placed_billboard = row;
}

void editor_paint_billboards(float x, float z) {
    editor_state_record &s = editor_state;
    const billboard *last = billboard_row(s.last_placed_billboard);
    if (!billboard_row(s.selected_billboard) || !last) return;
    double spacing = (double)last->file.size * last->file.aspect * editor_rows.billboard_spacing.value;
    // Without a width there is no spacing: a copy every tick at one point.
    if (!std::isfinite(spacing) || !(spacing > 0)) return;
    if (std::hypot((double)x - last->x, (double)z - last->z) < spacing) return;
    if (billboard_near(x, z, (float)spacing) >= 0) return;
    int row = copy_billboard(x, z);
    if (row >= 0) s.last_placed_billboard = row;
}

void editor_delete_billboard(float x, float z) {
    int row = billboard_near(x, z, editor_pick_radius());
    if (row < 0) return;
    track_remove_billboard(row);
    editor_billboard_removed(row);
    editor_mark_changed();
}
