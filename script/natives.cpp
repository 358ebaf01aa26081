// The zr object's natives: what a track script reads of the race and changes of the scene. Every
// slot, index and number is checked; a bad one gives the table's safe result and changes nothing.
#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/rider.h"
#include "bike/wheel_contacts.h"
#include "core/console.h"
#include "core/mem.h"
#include "core/tick.h"
#include "gfx/texture.h"
#include "gfx/texture_anim.h"
#include "present/game_sound.h"
#include "present/scene.h"
#include "race/history.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/timing.h"
#include "race/track.h"
#include "script/script.h"
#include "terrain/terrain.h"

// Upper bound on the magnitude of every coordinate, height, yaw and size a script may set;
// finite_coordinate accepts exactly ±1e6 and refuses anything beyond.
static const double COORDINATE_MAX = 1.0e6;

// The slot's rider, or null for a slot outside 0..159 or without a bike.
static rider_slot *slot_arg(duk_context *d, int index) {
    int slot = script_arg_int(d, index);
    // The unsigned cast folds negative slots into the too-large case: -1 becomes a huge unsigned
    // value and fails the same comparison.
    if ((unsigned)slot >= (unsigned)RIDER_SLOTS || !rider_has_bike(slot)) return nullptr;
    return rider_slot_at(slot);
}

// NaN and both infinities fail isfinite before the magnitude test is reached.
static bool finite_coordinate(double v) {
    return std::isfinite(v) && std::fabs(v) <= COORDINATE_MAX;
}

static statue *statue_arg(duk_context *d, int index, int *row_out) {
    // The script's index counts from the first statue read from the track file, and the sum is
    // taken in long so it cannot overflow int; *row_out is written only when the row is accepted.
    long row = (long)track_first_file_statue + script_arg_int(d, index);
    if (row < 0 || row >= (long)track_statues.count || !track_statues.items) return nullptr;
    *row_out = (int)row;
    return (statue *)track_statues.items + row;
}

static billboard *billboard_arg(duk_context *d, int index) {
    int n = script_arg_int(d, index);
    long row = (long)track_first_file_billboard + n;
    // Negative indexes are refused outright, so only rows at or after the first file billboard can
    // be reached.
    if (n < 0 || row >= (long)track_billboards.count || !track_billboards.items) return nullptr;
    return (billboard *)track_billboards.items + row;
}

// Both indices are clamped into 0..n-1, so any off-grid sample reads the nearest edge height; the
// grid is stored with i varying fastest, at i + n*j.
static double height_at(const terrain_field *f, int i, int j) {
    int n = f->n;
    i = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
    j = j < 0 ? 0 : j > n - 1 ? n - 1 : j;
    return f->heights[i + (size_t)n * j];
}

// The height of the ground triangles at (x, z); off the grid, the edge heights.
double script_terrain_elevation(double x, double z) {
    const terrain_field *f = terrain_current;
    // No terrain, no heights, an empty grid, or a spacing that is zero, negative or NaN (which
    // fails the > test) gives height 0.
    if (!f || !f->heights || f->n < 1 || !(f->spacing > 0)) return 0;
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(z)) z = 0;
    // Grid coordinates are clamped to -1..n so floor stays well inside int range; height_at clamps
    // the rest. Example: spacing 2 and x 5 give X 2.5, i 2, fx 0.5.
    double X = x / f->spacing, Z = z / f->spacing;
    X = X < -1 ? -1 : X > f->n ? f->n : X;
    Z = Z < -1 ? -1 : Z > f->n ? f->n : Z;
    int i = (int)std::floor(X), j = (int)std::floor(Z);
    double fx = X - i, fz = Z - j;
    // The splitting diagonal alternates like a checkerboard: cells where i+j is odd split from
    // (i+1,j) to (i,j+1), the others from (i,j) to (i+1,j+1); the xor parity also holds for
    // negative i.
    if ((i ^ j) & 1) {
        // Lower triangle, planar from corner (i,j). Example: heights 0, 2 and 4 at (i,j), (i+1,j)
        // and (i,j+1), with fx 0.25 and fz 0.5, give 0 + 0.5 + 2 = 2.5.
        if (fx + fz <= 1) {
            double h = height_at(f, i, j);
            return h + fx * (height_at(f, i + 1, j) - h) + fz * (height_at(f, i, j + 1) - h);
        }
        // Upper triangle, measured back from corner (i+1,j+1) by 1-fx along z-row j+1 and 1-fz
        // along column i+1.
        double h = height_at(f, i + 1, j + 1);
        return h + (1 - fx) * (height_at(f, i, j + 1) - h) + (1 - fz) * (height_at(f, i + 1, j) - h);
    }
    // Even cells: the triangle below the main diagonal is taken from corner (i+1,j), the other
    // from (i,j+1).
    if (fz <= fx) {
        double h = height_at(f, i + 1, j);
        return h + (1 - fx) * (height_at(f, i, j) - h) + fz * (height_at(f, i + 1, j + 1) - h);
    }
    double h = height_at(f, i, j + 1);
    return h + fx * (height_at(f, i + 1, j + 1) - h) + (1 - fz) * (height_at(f, i, j) - h);
}

static int tile_number(double x, double z) {
    const terrain_field *f = terrain_current;
    // A missing map, a bad spacing, or an exponent outside 0..16 gives tile 0, and the shift below
    // never overflows.
    if (!f || !f->tile_map || !(f->spacing > 0) || f->k < 0 || f->k > 16) return 0;
    int q = 1 << f->k;
    // The tile grid is 2^k tiles square, each tile two height spacings wide.
    double scale = 1.0 / (2.0 * f->spacing);
    double c = std::isfinite(x) ? x * scale : 0, r = std::isfinite(z) ? z * scale : 0;
    // Positions off the map take the edge tile, and the clamp happens before the int cast.
    // Example: spacing 1 and x 5 give c 2.5, so column 2.
    c = c < 0 ? 0 : c > q - 1 ? q - 1 : c;
    r = r < 0 ? 0 : r > q - 1 ? q - 1 : r;
    return f->tile_map[(size_t)(int)r * q + (int)c];
}

// ---- The natives --------------------------------------------------------------------------------

static duk_ret_t n_message(duk_context *d) {
    // At most 255 bytes are kept; a non-string argument prints an empty line.
    char text[256];
    snprintf(text, sizeof text, "%s", duk_is_string(d, 0) ? duk_get_string(d, 0) : "");
    script_context *c = script_active;
    if (c) {
        // The limit runs per second of script time. When a new second starts, the count dropped in
        // the previous one is reported once and the counters restart; with no active context,
        // nothing is limited.
        int second = script_time() / TICKS_PER_SECOND;
        if (second != c->message_second) {
            if (c->message_dropped > 0)
                console_printf("Warning: %d script messages not shown", c->message_dropped);
            c->message_second = second;
            c->message_lines = 0;
            c->message_dropped = 0;
        }
        // Past the per-second limit the line is counted as dropped and not printed.
        if (c->message_lines >= SCRIPT_MESSAGES_PER_SECOND) {
            c->message_dropped++;
            return 0;
        }
        c->message_lines++;
    }
    console_print(text);
    return 0;
}

// Only "@" names: the game data and the home folder, never a way out of them.
static bool data_name(duk_context *d, int index, char *out, size_t size) {
    if (!duk_is_string(d, index)) return false;
    duk_size_t n = 0;
    const char *s = duk_get_lstring(d, index, &n);
    // The name must be a string of at least two bytes that fits out with its NUL, start with '@',
    // and hold no embedded NUL (strlen must match the engine's length).
    if (!s || n < 2 || n >= size || s[0] != '@' || strlen(s) != n) return false;
    // A slash right after '@', any "..", or any backslash is refused; the memcpy also copies the
    // terminating NUL.
    if (s[1] == '/' || strstr(s, "..") || strchr(s, '\\')) return false;
    memcpy(out, s, n + 1);
    return true;
}

static duk_ret_t n_read_texture(duk_context *d) {
    char name[512];
    // A refused name gives 0 without calling the texture loader.
    duk_push_number(d, data_name(d, 0, name, sizeof name) ? (double)tex_load(name) : 0);
    return 1;
}

static uint32_t texture_arg(duk_context *d, int index) {
    int t = script_arg_int(d, index);
    // Zero and negative ids become 0, which every texture native treats as a refusal without
    // calling the texture code.
    return t > 0 ? (uint32_t)t : 0;
}

static duk_ret_t n_begin_custom_frame(duk_context *d) {
    uint32_t t = texture_arg(d, 0);
    duk_push_int(d, t ? tex_begin_custom_frame(t) : 0);
    return 1;
}

static duk_ret_t n_end_custom_frame(duk_context *d) {
    uint32_t t = texture_arg(d, 0);
    duk_push_int(d, t ? tex_end_custom_frame(t) : 0);
    return 1;
}

static duk_ret_t n_paste_custom_frame(duk_context *d) {
    uint32_t t = texture_arg(d, 0);
    int frame = script_arg_int(d, 1);
    float v[6];
    for (int i = 0; i < 6; i++) {
        double x = script_arg_double(d, 2 + i);
        // Each of the six values must be finite and within 1e30 so the float cast stays finite.
        // Any bad value returns 0 before the texture is touched, whatever t is.
        if (!std::isfinite(x) || std::fabs(x) > 1e30) {
            duk_push_int(d, 0);
            return 1;
        }
        v[i] = (float)x;
    }
    duk_push_int(d, t ? tex_paste_custom_frame(t, frame, v[0], v[1], v[2], v[3], v[4], v[5]) : 0);
    return 1;
}

static duk_ret_t n_get_max_slots(duk_context *d) {
    duk_push_int(d, RIDER_SLOTS);
    return 1;
}

static duk_ret_t n_get_running_count(duk_context *d) {
    duk_push_int(d, race_state.running_count);
    return 1;
}

static const running_order_entry *order_arg(duk_context *d) {
    int i = script_arg_int(d, 0);
    // The index is checked against both the live count and the array's RIDER_SLOTS bound.
    if (i < 0 || i >= race_state.running_count || i >= RIDER_SLOTS) return nullptr;
    return &race_state.running_order[i];
}

static duk_ret_t n_get_running_order_slot(duk_context *d) {
    const running_order_entry *e = order_arg(d);
    duk_push_int(d, e ? e->slot : 0);
    return 1;
}

static duk_ret_t n_get_running_order_position(duk_context *d) {
    const running_order_entry *e = order_arg(d);
    // The position native reports the entry's points field.
    duk_push_int(d, e ? e->points : 0);
    return 1;
}

static duk_ret_t n_get_running_order_time(duk_context *d) {
    const running_order_entry *e = order_arg(d);
    duk_push_int(d, e ? e->time : 0);
    return 1;
}

static duk_ret_t n_get_rider_down(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    duk_push_int(d, s ? (rider_is_down(s) ? 1 : 0) : 0);
    return 1;
}

static duk_ret_t n_get_seconds_per_tic(duk_context *d) {
    duk_push_number(d, TICK_SECONDS);
    return 1;
}

// From the track's timing gates, read with the track: the prelude runs before the reset copies
// them into the race state.
static duk_ret_t n_get_first_lap_length(duk_context *d) {
    // A track without timing gates reports 0 for both lap lengths.
    duk_push_int(d, timing_gates.count > 0 ? timing_gates.first_lap_length : 0);
    return 1;
}

static duk_ret_t n_get_normal_lap_length(duk_context *d) {
    duk_push_int(d, timing_gates.count > 0 ? timing_gates.lap_length : 0);
    return 1;
}

static duk_ret_t n_get_timing_position(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    // slot_arg only validates the slot; the raw slot number is read again for the timing call. An
    // invalid slot gives -1, so it is never mistaken for a count of 0.
    duk_push_int(d, s ? rider_timing_count(script_arg_int(d, 0)) : -1);
    return 1;
}

static duk_ret_t n_get_timing(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    if (!s) {
        duk_push_int(d, -1);
        return 1;
    }
    // The tic index is passed through unchanged, and the result is converted from ticks to
    // seconds.
    duk_push_number(d, rider_timing_tic(script_arg_int(d, 0), script_arg_int(d, 1)) * TICK_SECONDS);
    return 1;
}

static duk_ret_t n_get_rider_number(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    const char *t = s ? rider_number_text(s) : nullptr;
    duk_push_string(d, t ? t : "");
    return 1;
}

static duk_ret_t n_get_rider_name(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    // Indexing by slot is in range because slot_arg has already proved it lies within
    // 0..RIDER_SLOTS-1.
    const char *t = s ? race_rider_names[script_arg_int(d, 0)] : nullptr;
    duk_push_string(d, t ? t : "");
    return 1;
}

static duk_ret_t n_get_bike_model(duk_context *d) {
    rider_slot *s = slot_arg(d, 0);
    const char *t = s ? bike_model_name(s) : nullptr;
    duk_push_string(d, t ? t : "");
    return 1;
}

static duk_ret_t n_get_elevation(duk_context *d) {
    duk_push_number(d, script_terrain_elevation(script_arg_double(d, 0), script_arg_double(d, 1)));
    return 1;
}

static duk_ret_t n_get_tile_number(duk_context *d) {
    duk_push_int(d, tile_number(script_arg_double(d, 0), script_arg_double(d, 1)));
    return 1;
}

static duk_ret_t body_vector(duk_context *d, bool velocity) {
    rider_slot *s = slot_arg(d, 0);
    double v[3] = {0, 0, 0};
    // The slot number is recovered from the pointer's offset into rider_table, and that slot's
    // history is settled before the body is read.
    if (s) history_settle((int)(s - rider_table));
    dBodyID b = s ? bike_frame_body(s) : nullptr;
    if (b) {
        const dReal *p = velocity ? dBodyGetLinearVel(b) : dBodyGetPosition(b);
        // Non-finite components are reported as 0.
        for (int i = 0; i < 3; i++) v[i] = std::isfinite(p[i]) ? p[i] : 0;
    }
    // The vector is always written into argument 1, as zeros for a bad slot or a missing body; the
    // return value (1 or 0) tells whether a body was read.
    script_put_doubles(d, 1, v, 3);
    duk_push_int(d, b ? 1 : 0);
    return 1;
}

static duk_ret_t n_get_position_(duk_context *d) {
    return body_vector(d, false);
}

static duk_ret_t n_get_velocity_(duk_context *d) {
    return body_vector(d, true);
}

static duk_ret_t n_get_finish_laps(duk_context *d) {
    duk_push_int(d, race_state.laps);
    return 1;
}

static duk_ret_t n_get_finish_time(duk_context *d) {
    duk_push_number(d, race_state.race_time * TICK_SECONDS);
    return 1;
}

static duk_ret_t n_get_gate_drop_time(duk_context *d) {
    // Before the drop tick, -1 is reported instead of a time.
    bool dropped = race_state.current_tick >= race_state.gate_drop_tick;
    duk_push_number(d, dropped ? race_state.gate_drop_tick * TICK_SECONDS : -1.0);
    return 1;
}

static duk_ret_t n_pose_statue(duk_context *d) {
    int row = 0;
    statue *st = statue_arg(d, 0, &row);
    int count = script_arg_int(d, 1);
    // The count must be 1..32, and a statue that already has joints must be posed with the same
    // count, because its arrays were allocated for that count.
    if (!st || count < 1 || count > 32 || (st->joint_count != 0 && st->joint_count != count)) {
        duk_push_int(d, 0);
        return 1;
    }
    // The buffers are sized for the 32-joint maximum: 3 x 32 = 96 and 9 x 32 = 288. Each read
    // below fills a whole buffer, but only the first count joints are copied.
    float centres[96], translations[96], rotations[288];
    script_get_floats(d, 2, centres, 96);
    script_get_floats(d, 3, translations, 96);
    script_get_floats(d, 4, rotations, 288);
    // The reads may have run script getters: look the row up again.
    st = statue_arg(d, 0, &row);
    if (!st || (st->joint_count != 0 && st->joint_count != count)) {
        duk_push_int(d, 0);
        return 1;
    }
    // The first pose allocates arrays sized to count and fixes joint_count; later poses reuse the
    // same arrays.
    if (st->joint_count == 0) {
        st->joint_centres = (float *)mem_alloc_or_die(sizeof(float) * 3 * count);
        st->joint_translations = (float *)mem_alloc_or_die(sizeof(float) * 3 * count);
        st->joint_rotations = (float *)mem_alloc_or_die(sizeof(float) * 9 * count);
        st->joint_count = count;
    }
    memcpy(st->joint_centres, centres, sizeof(float) * 3 * count);
    memcpy(st->joint_translations, translations, sizeof(float) * 3 * count);
    memcpy(st->joint_rotations, rotations, sizeof(float) * 9 * count);
    duk_push_int(d, 1);
    return 1;
}

static void mark_redraw() {
    // Sets the terrain's any-changed flag so the scene is drawn again.
    if (terrain_current) terrain_current->modified_flags |= TERRAIN_CHANGED_ANY;   // no edit of the track
}

static duk_ret_t n_move_statue(duk_context *d) {
    int row = 0;
    statue *st = statue_arg(d, 0, &row);
    double x = script_arg_double(d, 1), h = script_arg_double(d, 2), z = script_arg_double(d, 3);
    double yaw = script_arg_double(d, 4);
    // Statues with a shape are refused, and so is a bad value in any of the four numbers; nothing
    // is written unless all pass.
    if (!st || st->shape || !finite_coordinate(x) || !finite_coordinate(h) ||
        !finite_coordinate(z) || !finite_coordinate(yaw)) {
        duk_push_int(d, 0);
        return 1;
    }
    st->x = (float)x;
    st->z = (float)z;
    st->height_offset = (float)h;
    st->yaw = (float)yaw;
    // Placement uses h as an offset, while the absolute variant below sets y directly and skips
    // this step.
    track_place_statue(row);
    mark_redraw();
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t n_move_statue_absolute(duk_context *d) {
    int row = 0;
    statue *st = statue_arg(d, 0, &row);
    double x = script_arg_double(d, 1), y = script_arg_double(d, 2), z = script_arg_double(d, 3);
    if (!st || st->shape || !finite_coordinate(x) || !finite_coordinate(y) ||
        !finite_coordinate(z)) {
        duk_push_int(d, 0);
        return 1;
    }
    float e[9];
    // The coordinates are checked before the matrix is read, and the row is looked up again after
    // the read, as in pose_statue.
    script_get_floats(d, 4, e, 9);
    st = statue_arg(d, 0, &row);
    if (!st || st->shape) {
        duk_push_int(d, 0);
        return 1;
    }
    st->x = (float)x;
    st->y = (float)y;
    st->z = (float)z;
    // The matrix is stored transposed: the script's e[3j+i] lands at orientation[3i+j], so for
    // example e[1] goes to orientation[3].
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) st->orientation[3 * i + j] = e[3 * j + i];
    mark_redraw();
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t n_move_billboard(duk_context *d) {
    billboard *b = billboard_arg(d, 0);
    double x = script_arg_double(d, 1), h = script_arg_double(d, 2), z = script_arg_double(d, 3);
    if (!b || !finite_coordinate(x) || !finite_coordinate(h) || !finite_coordinate(z)) {
        duk_push_int(d, 0);
        return 1;
    }
    b->x = (float)x;
    b->z = (float)z;
    // The height is the ground elevation at (x, z) plus h; the absolute variant below takes y as
    // given.
    b->y = (float)(script_terrain_elevation(x, z) + h);
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t n_move_billboard_absolute(duk_context *d) {
    billboard *b = billboard_arg(d, 0);
    double x = script_arg_double(d, 1), y = script_arg_double(d, 2), z = script_arg_double(d, 3);
    if (!b || !finite_coordinate(x) || !finite_coordinate(y) || !finite_coordinate(z)) {
        duk_push_int(d, 0);
        return 1;
    }
    b->x = (float)x;
    b->y = (float)y;
    b->z = (float)z;
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t n_size_billboard(duk_context *d) {
    billboard *b = billboard_arg(d, 0);
    double size = script_arg_double(d, 1);
    if (!b || !finite_coordinate(size)) {
        duk_push_int(d, 0);
        return 1;
    }
    b->size = (float)size;
    duk_push_int(d, 1);
    return 1;
}

static uint8_t colour_byte(double v) {
    // Values at or below 0 and NaN give 0, values above 1 saturate, and rounding is to the nearest
    // byte, so 0.5 gives 128.
    if (!(v > 0)) return 0;   // NaN too
    if (v > 1) v = 1;
    return (uint8_t)(v * 255 + 0.5);
}

static duk_ret_t n_color_billboard(duk_context *d) {
    billboard *b = billboard_arg(d, 0);
    if (!b) {
        duk_push_int(d, 0);
        return 1;
    }
    b->r = colour_byte(script_arg_double(d, 1));
    b->g = colour_byte(script_arg_double(d, 2));
    b->b = colour_byte(script_arg_double(d, 3));
    b->a = colour_byte(script_arg_double(d, 4));
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t n_add_sound(duk_context *d) {
    char name[512];
    // A refused name gives -1 here, unlike the texture loader's 0.
    duk_push_int(d, data_name(d, 0, name, sizeof name) ? sound_add(name) : -1);
    return 1;
}

static duk_ret_t n_start_sound(duk_context *d) {
    duk_push_int(d, sound_start(script_arg_int(d, 0)));
    return 1;
}

static duk_ret_t n_stop_sound(duk_context *d) {
    duk_push_int(d, sound_stop(script_arg_int(d, 0)));
    return 1;
}

static duk_ret_t n_set_sound_loop(duk_context *d) {
    duk_push_int(d, sound_set_loop(script_arg_int(d, 0), script_arg_int(d, 1)));
    return 1;
}

// A float argument: 0 (refused) when it is not finite or beyond a float.
static bool float_arg(duk_context *d, int index, float *out) {
    double v = script_arg_double(d, index);
    // 3.0e38 lies just under the largest float, so the cast below never yields infinity.
    if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    *out = (float)v;
    return true;
}

static duk_ret_t n_set_sound_freq(duk_context *d) {
    float v = 0;
    // Only the value is checked here; the sound number goes to the sound code as given, and that
    // code's result is pushed.
    duk_push_int(d, float_arg(d, 1, &v) ? sound_set_freq(script_arg_int(d, 0), v) : 0);
    return 1;
}

static duk_ret_t n_set_sound_vol(duk_context *d) {
    float v = 0;
    duk_push_int(d, float_arg(d, 1, &v) ? sound_set_vol(script_arg_int(d, 0), v) : 0);
    return 1;
}

static duk_ret_t sound_vector(duk_context *d, bool velocity) {
    float v[3];
    for (int i = 0; i < 3; i++)
        if (!float_arg(d, 1 + i, &v[i])) {
            duk_push_int(d, 0);
            return 1;
        }
    int n = script_arg_int(d, 0);
    duk_push_int(d, velocity ? sound_set_vel(n, v) : sound_set_pos(n, v));
    return 1;
}

static duk_ret_t n_set_sound_pos(duk_context *d) {
    return sound_vector(d, false);
}

static duk_ret_t n_set_sound_vel(duk_context *d) {
    return sound_vector(d, true);
}

static duk_ret_t n_get_camera_location(duk_context *d) {
    double eye[3], rot[9];
    for (int i = 0; i < 3; i++) eye[i] = scene_viewer.eye[i];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) rot[i + 3 * j] = scene_viewer.rotation[3 * i + j];
    // The eye is written into argument 0 and the rotation into argument 1; the native always
    // returns 1.
    script_put_doubles(d, 0, eye, 3);
    script_put_doubles(d, 1, rot, 9);
    duk_push_int(d, 1);
    return 1;
}

static duk_ret_t contact_depth(duk_context *d, float (*query)(rider_slot *)) {
    rider_slot *s = slot_arg(d, 0);
    // An invalid slot or a non-finite depth reports 0.
    float v = s ? query(s) : 0.0f;
    duk_push_number(d, std::isfinite(v) ? v : 0.0);
    return 1;
}

static duk_ret_t contact_vector(duk_context *d, int (*query)(rider_slot *, vec3 *)) {
    rider_slot *s = slot_arg(d, 0);
    vec3 p = {0, 0, 0};
    // The query's own result is pushed; an invalid slot gives 0 and a zero vector, and non-finite
    // components become 0.
    int r = s ? query(s, &p) : 0;
    double v[3] = {p.x, p.y, p.z};
    for (double &x : v)
        if (!std::isfinite(x)) x = 0;
    script_put_doubles(d, 1, v, 3);
    duk_push_int(d, r);
    return 1;
}

static duk_ret_t n_get_front_contact_depth(duk_context *d) {
    return contact_depth(d, bike_front_contact_depth);
}
static duk_ret_t n_get_front_contact_position(duk_context *d) {
    return contact_vector(d, bike_front_contact_position);
}
static duk_ret_t n_get_front_contact_slip(duk_context *d) {
    return contact_vector(d, bike_front_contact_slip);
}
static duk_ret_t n_get_front_contact_velocity(duk_context *d) {
    return contact_vector(d, bike_front_contact_velocity);
}
static duk_ret_t n_get_rear_contact_depth(duk_context *d) {
    return contact_depth(d, bike_rear_contact_depth);
}
static duk_ret_t n_get_rear_contact_position(duk_context *d) {
    return contact_vector(d, bike_rear_contact_position);
}
static duk_ret_t n_get_rear_contact_slip(duk_context *d) {
    return contact_vector(d, bike_rear_contact_slip);
}
static duk_ret_t n_get_rear_contact_velocity(duk_context *d) {
    return contact_vector(d, bike_rear_contact_velocity);
}

// Each entry pairs a script name with its declared argument count. The list is expanded three
// times, so the name, function and count tables stay in the same order, and name n maps to the
// function n_n.
#define ZR_NATIVES(X)                                                                              \
    X(message, 1) X(read_texture, 1) X(begin_custom_frame, 1) X(end_custom_frame, 1)               \
    X(paste_custom_frame, 8) X(get_max_slots, 0) X(get_running_count, 0)                          \
    X(get_running_order_slot, 1) X(get_running_order_position, 1) X(get_running_order_time, 1)    \
    X(get_rider_down, 1) X(get_seconds_per_tic, 0) X(get_first_lap_length, 0)                     \
    X(get_normal_lap_length, 0) X(get_timing_position, 1) X(get_timing, 2) X(get_rider_number, 1) \
    X(get_rider_name, 1) X(get_bike_model, 1) X(get_elevation, 2) X(get_tile_number, 2)           \
    X(get_position_, 2) X(get_velocity_, 2) X(get_finish_laps, 0) X(get_finish_time, 0)           \
    X(get_gate_drop_time, 0) X(pose_statue, 5) X(move_statue, 5) X(move_statue_absolute, 5)      \
    X(move_billboard, 4) X(move_billboard_absolute, 4) X(size_billboard, 2)                       \
    X(color_billboard, 5) X(add_sound, 1) X(start_sound, 1) X(stop_sound, 1)                      \
    X(set_sound_loop, 2) X(set_sound_freq, 2) X(set_sound_vol, 2) X(set_sound_pos, 4)             \
    X(set_sound_vel, 4) X(get_camera_location, 2) X(get_front_contact_depth, 1)                   \
    X(get_front_contact_position, 2) X(get_front_contact_slip, 2)                                 \
    X(get_front_contact_velocity, 2) X(get_rear_contact_depth, 1)                                 \
    X(get_rear_contact_position, 2) X(get_rear_contact_slip, 2) X(get_rear_contact_velocity, 2)

#define ZR_NAME(n, c) #n,
#define ZR_FUNCTION(n, c) n_##n,
#define ZR_COUNT(n, c) c,
// The tables end in null or 0, and registration stops at the first null name.
const char *const script_native_names[] = {ZR_NATIVES(ZR_NAME) nullptr};
const duk_c_function script_native_functions[] = {ZR_NATIVES(ZR_FUNCTION) nullptr};
// These counts become the engine's declared argument counts when each function is pushed.
const int script_native_counts[] = {ZR_NATIVES(ZR_COUNT) 0};
