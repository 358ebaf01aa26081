// The height brush of Raise, Lower, Smooth, Smudge and the four gradient paint modes, and the
// Snap blocks: edits measured against the reference heights (the heights at the last commit),
// then the textures over the edit marked and the track's objects put back on the ground.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "editor/ground.h"
#include "editor/state.h"
#include "race/flaggers.h"
#include "race/objects.h"
#include "race/start_gate.h"
#include "race/track.h"
#include "terrain/dig.h"
#include "terrain/terrain.h"

namespace {

// The brush amount 2^Strength.
double brush_amount() {
    double v = editor_rows.strength.value;
    return std::exp2(std::isfinite(v) ? v : 0.0);
}

// A cell index from a coordinate in cells, kept within -1..n before it becomes an int.
int cell_index(double c, int n) {
    if (!(c > -1)) return -1;
    if (c > n) return n;
    return (int)c;
}

int clamp_int(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The distance from (px, pz) to the segment a-b (to b when the segment has no length).
double segment_distance(double px, double pz, double ax, double az, double bx, double bz) {
    double vx = bx - ax, vz = bz - az, length2 = vx * vx + vz * vz;
    double t = length2 > 0 ? ((px - ax) * vx + (pz - az) * vz) / length2 : 1;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double dx = px - (ax + t * vx), dz = pz - (az + t * vz);
    return std::sqrt(dx * dx + dz * dz);
}

// The disc of Smooth: for each row offset dz (|dz| < m) the half-width of its run of columns.
// The sums over the runs come from prefix sums of the reference rows over the columns the step
// reads (c0 - m .. c1 + m, the border sample beyond the grid), kept for the 2m - 1 rows around
// the cell row in a rolling window; a cell then costs two reads a disc row, added along the row.
struct smooth_disc {
    int m = 0, first_column = 0, width = 0;
    std::vector<int> half;        // half[dz + m - 1]
    std::vector<double> prefix;   // 2m - 1 rows of width + 1
    std::vector<int> held;        // the virtual row each window slot holds
    double count = 0;
    smooth_disc(double amount, int c0, int c1) {
        double a = amount < 1 ? 1 : amount > EDITOR_SMOOTH_RADIUS_MAX ? EDITOR_SMOOTH_RADIUS_MAX : amount;
        m = (int)a;
        for (int dz = -(m - 1); dz <= m - 1; dz++) {
            int h = (int)std::floor(std::sqrt((double)m * m - (double)dz * dz));
            half.push_back(h);
            count += 2 * h + 1;
        }
        first_column = c0 - m;
        width = c1 - c0 + 2 * m + 1;
        prefix.assign((size_t)(2 * m - 1) * (width + 1), 0);
        held.assign((size_t)(2 * m - 1), INT_MIN);
    }
    // The prefix sums of virtual row v (the grid row clamped).
    const double *row(const float *ref, int n, int v) {
        size_t slot = (size_t)(((long)v % (2 * m - 1) + (2 * m - 1)) % (2 * m - 1));
        double *p = &prefix[slot * (width + 1)];
        if (held[slot] == v) return p;
        held[slot] = v;
        const float *r = ref + (size_t)n * clamp_int(v, 0, n - 1);
        double sum = 0;
        p[0] = 0;
        for (int k = 0; k < width; k++) p[k + 1] = sum += r[clamp_int(first_column + k, 0, n - 1)];
        return p;
    }
    // The disc sums of cells first..last of row i into sums[0..].
    void sums(const float *ref, int n, int i, int first, int last, double *out) {
        int count_cells = last - first + 1;
        for (int k = 0; k < count_cells; k++) out[k] = 0;
        for (int dz = -(m - 1); dz <= m - 1; dz++) {
            const double *p = row(ref, n, i + dz);
            int h = half[(size_t)(dz + m - 1)], at = first - first_column;
            const double *hi = p + at + h + 1, *lo = p + at - h;
            for (int k = 0; k < count_cells; k++) out[k] += hi[k] - lo[k];
        }
    }
};

// The mean of the current heights from a cell back toward the smudge point: samples every half
// cell over amount cells.
double smudge_target(const terrain_field *f, double cx, double cz, double ux, double uz, double amount) {
    double s = f->spacing, total = 0;
    int count = 0;
    for (double q = 0; q < s * amount; q += s / 2, count++)
        total += editor_sample_height(f, f->k, (float)(cx + q * ux), (float)(cz + q * uz));
    return count ? total / count : editor_sample_height(f, f->k, (float)cx, (float)cz);
}

int is_gradient_mode(int mode) {
    return mode >= EDITOR_MODE_LINEAR_PAINT && mode <= EDITOR_MODE_RADIAL_ADD;
}

// The end of every height step: a commit is due, the textures over the samples c0..c1, r0..r1
// are marked, the level of detail learns of the edit, and the objects there stand on the new
// ground.
void finish_step(terrain_field *f, int c0, int r0, int c1, int r1) {
    editor_state.pending = 1;
    editor_set_status("Update needed!");
    terrain_invalidate_rect_clamped(f, c0, r0, c1, r1);
    f->edit_generation++;
    // An object stands on the cells around it: one cell more on every side.
    float s = f->spacing;
    float rect[4] = {(float)(c0 - 1) * s, (float)(r0 - 1) * s, (float)(c1 + 1) * s, (float)(r1 + 1) * s};
    editor_replace_objects(rect);
}

int editable(const terrain_field *f) {
    return f && f->heights && editor_state.reference_heights && !f->heights_frozen && f->spacing > 0;
}

}  // namespace

void editor_replace_objects(const float *rect) {
    const terrain_field *f = editor_state.terrain;
    auto inside = [rect](float x, float z) {
        return !rect || (x >= rect[0] && x <= rect[2] && z >= rect[1] && z <= rect[3]);
    };
    statue *statues = (statue *)track_statues.items;
    for (int i = track_first_file_statue < 0 ? 0 : track_first_file_statue; statues && i < track_statues.count; i++)
        if (inside(statues[i].x, statues[i].z)) track_place_statue(i);
    billboard *billboards = (billboard *)track_billboards.items;
    for (int i = track_first_file_billboard < 0 ? 0 : track_first_file_billboard;
         billboards && i < track_billboards.count; i++) {
        billboard &b = billboards[i];
        if (inside(b.x, b.z)) b.y = editor_height_at(f, b.x, b.z) + b.height_offset;
    }
    // The start gates' arms and the flaggers stand on the ground too (a few rows: all of them).
    race_place_gate_arms();
    track_place_flaggers();
}

void editor_brush_step(int mode, float x, float z) {
    editor_state_record &st = editor_state;
    terrain_field *f = st.terrain;
    if (!editable(f) || !std::isfinite(x) || !std::isfinite(z)) return;
    double amount = brush_amount();
    // 1. Smudge trails a point one unit behind the pointer, and waits for the pointer to move.
    double ux = 0, uz = 0;
    if (mode == EDITOR_MODE_SMUDGE) {
        double dx = (double)st.smudge_x - x, dz = (double)st.smudge_z - z, d = std::hypot(dx, dz);
        if (!(d >= 1)) return;
        ux = dx / d, uz = dz / d;
        st.smudge_x = (float)(x + ux);
        st.smudge_z = (float)(z + uz);
    }
    // 2. The stroke from the line anchor to the pointer.
    double ax = x, az = z;
    if (st.line_anchor_x >= 0) ax = st.line_anchor_x, az = st.line_anchor_z;
    st.line_anchor_x = x, st.line_anchor_z = z;
    // 3, 4. The radii and the cells within reach.
    double w = editor_world_per_pixel(), radius = editor_rows.radius.value, focus = editor_rows.focus.value;
    double outer = radius * w, inner = radius * focus * w, s = f->spacing;
    if (!std::isfinite(outer) || !std::isfinite(inner)) return;
    int n = f->n;
    int c0 = clamp_int(cell_index(std::floor((std::min(ax, (double)x) - outer) / s), n), 0, n - 1);
    int c1 = clamp_int(cell_index(std::ceil((std::max(ax, (double)x) + outer) / s), n), 0, n - 1);
    int r0 = clamp_int(cell_index(std::floor((std::min(az, (double)z) - outer) / s), n), 0, n - 1);
    int r1 = clamp_int(cell_index(std::ceil((std::max(az, (double)z) + outer) / s), n), 0, n - 1);
    const float *ref = st.reference_heights;
    smooth_disc disc(mode == EDITOR_MODE_SMOOTH ? amount : 1, c0, c1);
    std::vector<double> disc_sums(mode == EDITOR_MODE_SMOOTH ? (size_t)(c1 - c0 + 1) : 0);
    double limit = amount < 0 ? 0 : amount > 1 ? 1 : amount;
    int submode = editor_rows.submode.current;
    std::vector<double> weights((size_t)(c1 - c0 + 1));
    // 5. Rows outer, columns inner.
    for (int i = r0; i <= r1; i++) {
        int first = -1, last = -1;
        for (int j = c0; j <= c1; j++) {
            double d = segment_distance(j * s, i * s, ax, az, x, z), weight = -1;
            if (d < outer) {
                // (outer > inner whenever d lies between them)
                double t = d < inner ? 0 : (d - inner) / (outer - inner);
                weight = 2 * t * t * t - 3 * t * t + 1;
                if (first < 0) first = j;
                last = j;
            }
            weights[(size_t)(j - c0)] = weight;
        }
        if (first < 0) continue;
        if (mode == EDITOR_MODE_SMOOTH) disc.sums(ref, n, i, first, last, disc_sums.data());
        for (int j = first; j <= last; j++) {
            double weight = weights[(size_t)(j - c0)];
            if (weight < 0) continue;
            size_t at = (size_t)j + (size_t)n * i;
            double r = ref[at], hc = f->heights[at], cx = j * s, cz = i * s, target = r;
            // 6. The target of the mode.
            switch (mode) {
            case EDITOR_MODE_RAISE: target = r + amount; break;
            case EDITOR_MODE_LOWER: target = r - amount; break;
            case EDITOR_MODE_SMOOTH: target = (float)(disc_sums[(size_t)(j - first)] / disc.count); break;
            case EDITOR_MODE_SMUDGE: target = smudge_target(f, cx, cz, ux, uz, amount); break;
            case EDITOR_MODE_LINEAR_PAINT: target = editor_linear_gradient_height((float)cx, (float)cz); break;
            case EDITOR_MODE_LINEAR_ADD: target = r + editor_linear_gradient_height((float)cx, (float)cz); break;
            case EDITOR_MODE_RADIAL_PAINT: target = editor_radial_gradient_height((float)cx, (float)cz); break;
            case EDITOR_MODE_RADIAL_ADD: target = r + editor_radial_gradient_height((float)cx, (float)cz); break;
            default: break;
            }
            // 7. Never less of a change than the stroke already made since the commit.
            double v = r + (target - r) * weight;
            if (!(std::fabs(v - r) > std::fabs(hc - r))) continue;
            double value = v;
            if (is_gradient_mode(mode)) {
                double step = (v - r) * limit;
                value = step >= 0 ? std::min(v, hc + step) : std::max(v, hc + step);
            }
            if (submode == EDITOR_SUBMODE_RAISE_ONLY && value < r) value = r;
            if (submode == EDITOR_SUBMODE_LOWER_ONLY && value > r) value = r;
            editor_set_height(f, j, i, (float)value);
        }
    }
    finish_step(f, c0, r0, c1, r1);
}

int editor_snap_block(const terrain_field *f, float x, float z, int bounds[4]) {
    double s = f->spacing, amount = brush_amount();
    int level = 0;
    while (s * std::exp2(level) < amount && level < 30) level++;
    long d = 1L << level;
    int n = f->n;
    auto first = [&](float p) {
        long c = cell_index(std::floor(p / s), n);
        c = c < 0 ? 0 : c / d * d;
        return (int)(c > n - 1 ? n - 1 : c);
    };
    bounds[0] = first(x);
    bounds[1] = first(z);
    bounds[2] = (int)std::min((long)bounds[0] + d, (long)n - 1);
    bounds[3] = (int)std::min((long)bounds[1] + d, (long)n - 1);
    return level;
}

void editor_snap_step(float x, float z) {
    terrain_field *f = editor_state.terrain;
    // Only over the field: a pointer beyond its edge has no block under it.
    float edge = (float)(f ? f->n - 1 : 0) * (f ? f->spacing : 0);
    if (!editable(f) || !(x >= 0 && x <= edge && z >= 0 && z <= edge)) return;
    int b[4];
    int level = f->k - editor_snap_block(f, x, z, b);
    // Every value from the block as it was, then written.
    std::vector<float> coarse;
    for (int r = b[1]; r <= b[3]; r++)
        for (int c = b[0]; c <= b[2]; c++) coarse.push_back(editor_lod_height_at_point(f, level, c, r));
    size_t at = 0;
    for (int r = b[1]; r <= b[3]; r++)
        for (int c = b[0]; c <= b[2]; c++) editor_set_height(f, c, r, coarse[at++]);
    finish_step(f, b[0] - 1, b[1] - 1, b[2] + 1, b[3] + 1);
}
