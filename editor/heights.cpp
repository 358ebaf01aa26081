// Heights as the editor reads them: the ground on the mesh of a coarser detail level, and the
// height the selected gradient's profile gives at a distance or at a point of the map.
#include <cmath>

#include "editor/ground.h"
#include "editor/state.h"
#include "terrain/terrain.h"

void editor_set_height(terrain_field *f, int column, int row, float height) {
    // The editor's own change: a commit is due and the track is not saved (ruts and scripts
    // change the ground too, but are no edit).
    if (terrain_set_height(f, column, row, height)) f->modified_flags = TERRAIN_CHANGED_ALL;
}

// A grid coordinate (in cells) kept within one cell of the grid, NaN as 0: beyond that the
// border continues unchanged, and the value always converts to an int.
static float clamp_cells(float c, int n) {
    if (c != c) return 0;
    if (c < -1) return -1;
    if (c > (float)n) return (float)n;
    return c;
}

// The height at grid coordinates (c, r) in cells on the mesh of level `level`: the coarse cell
// holding the point is split along the diagonal its parity gives, as on the full grid.
static float lod_height(const terrain_field *f, int level, float c, float r) {
    int n = f->n, shift = f->k - level;
    shift = shift < 0 ? 0 : shift > 30 ? 30 : shift;
    float b = (float)(1 << shift);
    c = clamp_cells(c, n);
    r = clamp_cells(r, n);
    float c0 = std::floor(c / b) * b, r0 = std::floor(r / b) * b;
    float fc = c - c0, fr = r - r0;
    // The cell's own column and row numbers at that level.
    long cell_c = (long)std::floor(c / b), cell_r = (long)std::floor(r / b);
    int mirror_c = ((cell_c + cell_r) & 1) == 0, mirror_r = 0;
    if ((mirror_c ? b - fc : fc) + fr > b) {
        mirror_c = !mirror_c;
        mirror_r = 1;
    }
    // Each mirror taken once from the offsets, so that an even count leaves them as they were.
    float u = mirror_c ? b - fc : fc, v = mirror_r ? b - fr : fr;
    long near_c = (long)c0 + (mirror_c ? (long)b : 0), far_c = (long)c0 + (mirror_c ? 0 : (long)b);
    long near_r = (long)r0 + (mirror_r ? (long)b : 0), far_r = (long)r0 + (mirror_r ? 0 : (long)b);
    auto h = [&](long a, long z) {
        a = a < 0 ? 0 : a > n - 1 ? n - 1 : a;
        z = z < 0 ? 0 : z > n - 1 ? n - 1 : z;
        return f->heights[a + (size_t)n * z];
    };
    float p0 = h(near_c, near_r), p1 = h(far_c, near_r), p2 = h(near_c, far_r);
    return p0 + (p1 - p0) * (u / b) + (p2 - p0) * (v / b);
}

float editor_lod_height_at_point(const terrain_field *f, int level, int column, int row) {
    if (!f || !f->heights || f->n < 1) return 0;
    return lod_height(f, level, (float)column, (float)row);
}

float editor_sample_height(const terrain_field *f, int level, float x, float z) {
    if (!f || !f->heights || f->n < 1 || !(f->spacing > 0)) return 0;
    return lod_height(f, level, x / f->spacing, z / f->spacing);
}

// The profile of g (the selected gradient: its curves are evaluated on that one) at distance d.
static float profile_height(const editor_gradient *g, float d) {
    int count = g->points.count < g->types.count ? g->points.count : g->types.count;
    if (count < 1) return 0;
    const editor_point *p = editor_gradient_points(g);
    const uint8_t *types = editor_gradient_types(g);
    if (d < p[0].distance) return p[0].height;
    for (int i = 0; i + 1 < count; i++) {
        float d0 = p[i].distance, d1 = p[i + 1].distance;
        // Segments without length hold no distance.
        if (!(d0 <= d && d < d1)) continue;
        float f = (d - d0) / (d1 - d0);
        if (types[i] == EDITOR_CURVE) return editor_gradient_curve(i, f);
        return p[i].height + (p[i + 1].height - p[i].height) * f;
    }
    return p[count - 1].height;
}

float editor_profile_height(float d) {
    const editor_gradient *g = editor_selected_gradient();
    return g ? profile_height(g, d) : 0.0f;
}

float editor_linear_gradient_height(float x, float z) {
    const editor_gradient *g = editor_selected_gradient();
    if (!g || g->points.count < 1) return 0;
    double dx = (double)g->end_x - g->start_x, dz = (double)g->end_z - g->start_z;
    double length = std::hypot(dx, dz);
    // A gradient of no length has no direction: every point lies at distance 0.
    double d = 0;
    if (length > 0) d = (((double)x - g->start_x) * dx + ((double)z - g->start_z) * dz) / length;
    return profile_height(g, (float)d);
}

float editor_radial_gradient_height(float x, float z) {
    const editor_gradient *g = editor_selected_gradient();
    if (!g || g->points.count < 1) return 0;
    double vx = (double)g->end_x - g->start_x, vz = (double)g->end_z - g->start_z;
    double px = (double)x - g->start_x, pz = (double)z - g->start_z;
    double along = px * vx + pz * vz;
    double d = std::hypot(px, pz);
    // Behind the start: the distance from the line through it (the line has a length here).
    if (along < 0) d = std::fabs(px * vz - pz * vx) / std::hypot(vx, vz);
    return profile_height(g, (float)d);
}
