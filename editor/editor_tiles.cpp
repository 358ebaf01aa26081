// The tile painter: the Tile slider's kind (or one of its variants) painted along a stroke, the
// transition tiles around each painted cell following, and the ground textures of the cells
// touched marked for rebuilding.
#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/editor_tools.h"
#include "editor/state.h"
#include "terrain/dig.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"

// The tile map's side, 0 without one.
static int tile_side(const terrain_field *f) {
    return f && f->tile_map && f->k >= 0 && f->k <= TERRAIN_K_MAX ? 1 << f->k : 0;
}

static int can_paint(const terrain_field *f) {
    return tile_side(f) > 0 && !f->heights_frozen && f->kind_count > 0 && f->spacing > 0;
}

// A grid coordinate in double, clamped to lo..hi before it becomes an int.
static int grid_clamp(double v, int lo, int hi) {
    return !(v >= lo) ? lo : v > hi ? hi : (int)v;
}

// The distance from p to the segment a-b (to b for a segment without length).
static double segment_distance(double px, double pz, double ax, double az, double bx, double bz) {
    double dx = bx - ax, dz = bz - az, length2 = dx * dx + dz * dz;
    double t = (px - ax) * dx + (pz - az) * dz;
    if (t >= length2) return std::hypot(px - bx, pz - bz);
    if (t > 0) return std::hypot(px - (ax + dx * t / length2), pz - (az + dz * t / length2));
    return std::hypot(px - ax, pz - az);
}

void editor_paint_tiles(float x0, float z0, float x1, float z1, float radius) {
    terrain_field *f = editor_state.terrain;
    if (!can_paint(f)) return;
    int kind = (int)editor_rows.tile.value;
    if (kind < 0 || kind >= f->kind_count || !std::isfinite(radius)) return;
    double s = f->spacing;
    // The odd samples run below the high end: it may reach n - 1, so that the last tile's middle
    // (n - 2) can be painted.
    int last = f->n - 1;
    int c0 = grid_clamp(std::floor((std::min(x0, x1) - (double)radius) / s), 0, last);
    int c1 = grid_clamp(std::ceil((std::max(x0, x1) + (double)radius) / s), 0, last);
    int r0 = grid_clamp(std::floor((std::min(z0, z1) - (double)radius) / s), 0, last);
    int r1 = grid_clamp(std::ceil((std::max(z0, z1) + (double)radius) / s), 0, last);
    // The neighbours' transitions reach three cells beyond the painted ones. The ground textures
    // show the tile map in every render mode (the invalidation marks them in mode 1 only).
    terrain_invalidate_rect_clamped(f, c0 - 3, r0 - 3, c1 + 3, r1 + 3);
    if (f->render_mode != TILE_RENDER_TEXSUBIMAGE)
        terrain_mark_textures_stale(f, std::max(c0 - 3, 0), std::max(r0 - 3, 0), std::min(c1 + 3, last),
                                    std::min(r1 + 3, last));
    // The variants of the kind: every kind with its transition code.
    std::vector<int> variants;
    for (int k = 0; k < f->kind_count && k < TERRAIN_KINDS_MAX; k++)
        if (f->kinds[k].transition == f->kinds[kind].transition) variants.push_back(k);
    for (int i = r0 | 1; i < r1; i += 2)
        for (int j = c0 | 1; j < c1; j += 2) {
            if (segment_distance(j * s, i * s, x0, z0, x1, z1) > radius) continue;
            int painted = variants.size() >= 2 ? variants[(size_t)editor_random_below((int)variants.size())] : kind;
            if (tile_paint_cell(f, j / 2, i / 2, painted)) editor_mark_changed();
        }
}

void editor_fix_tile_transition(int column, int row, int material, int mask) {
    terrain_field *f = editor_state.terrain;
    int q = tile_side(f);
    if (!can_paint(f) || column < 0 || row < 0 || column >= q || row >= q) return;
    unsigned char &cell = f->tile_map[column + (size_t)q * row];
    unsigned char before = cell;
    tile_fix_transition(f, column, row, material, mask);
    if (cell != before) editor_mark_changed();
}

void editor_tile_step(float x, float z) {
    editor_state_record &s = editor_state;
    if (s.tick_counter % 32 != 0) return;
    float ax = s.line_anchor_x < 0 ? x : s.line_anchor_x, az = s.line_anchor_x < 0 ? z : s.line_anchor_z;
    s.line_anchor_x = x;
    s.line_anchor_z = z;
    editor_paint_tiles(ax, az, x, z, (float)(editor_rows.radius.value * editor_world_per_pixel()));
}
