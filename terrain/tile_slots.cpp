// The ground-texture slots: six levels of 4 x 4 windows that follow the view like ring buffers,
// the LOD textures beyond them, staleness stamps, and the per-frame composition of what is due.
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

#include "core/loading.h"
#include "core/settings.h"
#include "gfx/shader.h"
#include "platform/plyx.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"

// When set, the hook is asked first; a nonzero return skips the built-in composition. Level 6
// means a LOD texture whose index comes in the column argument.
static tile_compose_hook_fn slots_hook;
static void *slots_hook_user;
// The renderer string is checked only once per process.
static int slots_workaround_checked;

void tile_set_compose_hook(tile_compose_hook_fn fn, void *user) {
    slots_hook = fn;
    slots_hook_user = user;
}

// -1 means the finest level comes from the settings.
static int slots_finest_override = -1;

void tile_set_finest_override(int level) {
    slots_finest_override = level;
}

int tile_finest_level() {
    if (slots_finest_override >= 0) return slots_finest_override;
    int f = game_settings.ground_texture_reduce_levels;
    // The setting is clamped to 0..4.
    return f < 0 ? 0 : f > 4 ? 4 : f;
}

// Returns the window's first slot in level-e units. A slot spans 2^(e+1) view cells, and the view
// sits in the second slot. For example, view_cell 100, e=2, k=10 gives (96 >> 3) - 1 = 11, within
// 0..252.
int tile_window_origin(int view_cell, int e, int k) {
    int o = ((view_cell - (1 << e)) >> (e + 1)) - 1;
    // top keeps four slots inside the 2^(k-e) slots of the field; with fewer than four slots it is
    // 0.
    int top = (1 << (k - e)) - 4;
    if (top < 0) top = 0;
    return o < 0 ? 0 : o > top ? top : o;
}

static inline int slots_lod_side(const terrain_field *f) {
    // Each LOD texture covers 64 x 64 tiles; k below 6 gives 0.
    return (1 << f->k) / 64;
}

// 1 when window position (c, r) of level e covers tiles inside the field.
static inline int slots_inside(const terrain_field *f, int e, int c, int r) {
    int count = 1 << (f->k - e);
    // Slots past the field's 2^(k-e) per side are never composed.
    return f->slot_origin[e][0] + c < count && f->slot_origin[e][1] + r < count;
}

// Composes one slot or LOD texture (through the hook when one is set).
static void slots_compose_slot(terrain_field *f, int e, int c, int r) {
    if (slots_hook && slots_hook(e, c, r, slots_hook_user)) return;
    int d = 1 << e;
    for (int m = 0; m < 3; m++)
        f->slot_textures[m][e][r][c] = terrain_unshare_texture(f, f->slot_textures[m][e][r][c]);
    // Slot (c, r) covers d x d tiles starting at its origin times d.
    tile_compose(f, (f->slot_origin[e][0] + c) * d, (f->slot_origin[e][1] + r) * d, d,
                 f->slot_textures[0][e][r][c], f->slot_textures[1][e][r][c], f->slot_textures[2][e][r][c]);
}

static void slots_compose_lod(terrain_field *f, int index) {
    int side = slots_lod_side(f);
    if (slots_hook && slots_hook(6, index, 0, slots_hook_user)) return;
    size_t all = (size_t)side * side;
    uint32_t *t = f->lod_textures;
    // The LOD array holds three planes of side*side names; without extra maps only the first plane
    // is used.
    for (size_t m = 0; m < (f->extra_maps ? 3u : 1u); m++)
        t[m * all + index] = terrain_unshare_texture(f, t[m * all + index]);
    // For example, index 5 with side 4 is placed at tile (64, 64).
    tile_compose(f, index % side * 64, index / side * 64, 64, t[index], f->extra_maps ? t[all + index] : 0,
                 f->extra_maps ? t[2 * all + index] : 0);
}

void tile_compose_all_lod(terrain_field *f) {
    int count = slots_lod_side(f) * slots_lod_side(f);
    for (int i = 0; i < count; i++) {
        slots_compose_lod(f, i);
        // Composing everything here clears every pending stamp.
        f->lod_stamps[i] = 0;
        loading_progress("Composing ground textures");
    }
}

void tile_scroll_windows(terrain_field *f, int view_x, int view_z) {
    // -999999 marks that there was no previous view; a shift of 4 then moves every slot out, so
    // nothing is kept.
    int had_view = f->slot_view_x > -999999 && f->slot_view_z > -999999;
    for (int e = 5; e >= 0; e--) {
        int ox = tile_window_origin(view_x, e, f->k), oz = tile_window_origin(view_z, e, f->k);
        int dx = had_view ? ox - f->slot_origin[e][0] : 4, dz = had_view ? oz - f->slot_origin[e][1] : 4;
        uint32_t names[3][4][4];
        // The old layout is copied first because the new layout reads old positions while it is
        // written.
        for (int m = 0; m < 3; m++) memcpy(names[m], f->slot_textures[m][e], sizeof names[m]);
        int stamps[4][4];
        unsigned char ready[4][4];
        memcpy(stamps, f->slot_stamps[e], sizeof stamps);
        memcpy(ready, f->slot_ready[e], sizeof ready);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                int sc = c + dx, sr = r + dz;
                // The GL name is reused from the wrapped position. Its contents count only when
                // that old position was inside the window: with dx=1, column 3 reads old column 4,
                // which wraps to 0 and is marked not ready.
                int mc = ((sc % 4) + 4) % 4, mr = ((sr % 4) + 4) % 4;
                for (int m = 0; m < 3; m++) f->slot_textures[m][e][r][c] = names[m][mr][mc];
                int kept = sc >= 0 && sc < 4 && sr >= 0 && sr < 4;
                f->slot_stamps[e][r][c] = kept ? stamps[sr][sc] : 0;
                f->slot_ready[e][r][c] = kept ? ready[sr][sc] : 0;
            }
        f->slot_origin[e][0] = ox;
        f->slot_origin[e][1] = oz;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                if (!slots_inside(f, e, c, r)) f->slot_ready[e][r][c] = 0, f->slot_stamps[e][r][c] = 0;
    }
    f->slot_view_x = view_x;
    f->slot_view_z = view_z;
}

// Stamps the LOD textures and window slots that touch the inclusive cell rectangle with the
// current counter; a stamp already set is kept, so a texture's age counts from its first change.
void terrain_mark_textures_stale(terrain_field *f, int x0, int z0, int x1, int z1) {
    if (!f->lod_stamps) return;
    int stamp = f->texture_update_counter;
    // Stamp 0 means not stale, so a counter of zero or less cannot mark anything.
    if (stamp <= 0) return;
    int side = slots_lod_side(f);
    // A LOD texture spans 128 cells; indices are clamped to the grid.
    auto lod_index = [&](int cell) { return cell < 0 ? 0 : (cell >> 7) >= side ? side - 1 : cell >> 7; };
    for (int b = lod_index(z0); b <= lod_index(z1); b++)
        for (int a = lod_index(x0); a <= lod_index(x1); a++)
            if (f->lod_stamps[a + side * b] == 0) f->lod_stamps[a + side * b] = stamp;
    // Before the first view no window has a position to test.
    if (f->slot_view_x <= -999999) return;
    for (int e = tile_finest_level(); e <= 5; e++) {
        // A level-e slot spans 2 << e cells.
        int cells = 2 << e;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                if (!slots_inside(f, e, c, r)) continue;
                int sx = (f->slot_origin[e][0] + c) * cells, sz = (f->slot_origin[e][1] + r) * cells;
                if (sx > x1 || sz > z1 || sx + cells <= x0 || sz + cells <= z0) continue;
                if (f->slot_stamps[e][r][c] == 0) f->slot_stamps[e][r][c] = stamp;
            }
    }
}

// The oldest stamp: its level (6 for a LOD texture) and place; 0 when nothing is stale.
static int slots_oldest(const terrain_field *f, int *level, int *c, int *r) {
    // The oldest positive stamp wins, and ties keep the first one found: finer levels before
    // coarser, and slots before LOD textures.
    int best = 0;
    if (f->slot_view_x > -999999)
        for (int e = tile_finest_level(); e <= 5; e++)
            for (int y = 0; y < 4; y++)
                for (int x = 0; x < 4; x++) {
                    int s = f->slot_stamps[e][y][x];
                    if (s > 0 && (best == 0 || s < best) && slots_inside(f, e, x, y))
                        best = s, *level = e, *c = x, *r = y;
                }
    if (f->lod_stamps) {
        int count = slots_lod_side(f) * slots_lod_side(f);
        for (int i = 0; i < count; i++) {
            int s = f->lod_stamps[i];
            if (s > 0 && (best == 0 || s < best)) best = s, *level = 6, *c = i, *r = 0;
        }
    }
    return best;
}

int terrain_texture_age(const terrain_field *f) {
    int level, c, r;
    int oldest = slots_oldest(f, &level, &c, &r);
    // The age is in counter units, and 0 when nothing is stale.
    return oldest ? f->texture_update_counter - oldest : 0;
}

// Per call: every LOD texture stamped -1 is composed, the windows scroll to the eye, at most one
// not-ready slot per level is composed from level 5 down to the finest, and then at most one stale
// texture, the oldest.
void tile_render_pending(terrain_field *f) {
    if (!f->heights || !f->lod_stamps) return;
    if (!slots_workaround_checked) {
        slots_workaround_checked = 1;
        if (gl_info.renderer && strstr(gl_info.renderer, "ATI Radeon X1270")) {
            f->large_decal_workaround = 1;
            plyx_log("Working around ATI Radeon X1270 bug\n");
        }
    }
    f->tiles_composed = 0;
    f->decals_drawn = 0;
    int count = slots_lod_side(f) * slots_lod_side(f);
    for (int i = 0; i < count; i++)
        if (f->lod_stamps[i] == -1) {
            slots_compose_lod(f, i);
            f->lod_stamps[i] = 0;
        }
    int vx = terrain_view_cell(f->eye[0], f->spacing, f->slot_view_x);
    int vz = terrain_view_cell(f->eye[2], f->spacing, f->slot_view_z);
    if (vx <= -999999 && f->slot_view_x <= -999999) vx = vz = 0;   // a NaN eye before any view
    tile_scroll_windows(f, vx, vz);
    int finest = tile_finest_level();
    // Going from coarse to fine, each level composes at most one slot per call.
    for (int e = 5; e >= finest; e--) {
        int done = 0;
        for (int r = 0; r < 4 && !done; r++)
            for (int c = 0; c < 4 && !done; c++)
                if (!f->slot_ready[e][r][c] && slots_inside(f, e, c, r)) {
                    slots_compose_slot(f, e, c, r);
                    f->slot_ready[e][r][c] = 1;
                    f->slot_stamps[e][r][c] = 0;
                    done = 1;
                }
    }
    int level = 0, c = 0, r = 0;
    // At most one stale texture is recomposed per call.
    if (slots_oldest(f, &level, &c, &r)) {
        if (level == 6) {
            slots_compose_lod(f, c);
            f->lod_stamps[c] = 0;
        } else {
            slots_compose_slot(f, level, c, r);
            f->slot_stamps[level][r][c] = 0;
            f->slot_ready[level][r][c] = 1;
        }
    }
}

// Returns the finest level from first up to 5 whose window holds a ready slot over the node's
// first tile, else 6 for the LOD texture. For example, k=10, node_level 6, column 3 gives tx = 48,
// which is slot 12 at e=2 before the origin is subtracted.
int tile_choose_level(const terrain_field *f, int node_level, int column, int row, int first) {
    if (f->slot_view_x <= -999999) return 6;
    int shift = f->k - node_level;
    int tx = column << shift, tz = row << shift;
    for (int e = first; e <= 5; e++) {
        int c = (tx >> e) - f->slot_origin[e][0], r = (tz >> e) - f->slot_origin[e][1];
        if (c < 0 || r < 0 || c > 3 || r > 3) continue;
        if (f->slot_ready[e][r][c] && slots_inside(f, e, c, r)) return e;
    }
    return 6;
}

void terrain_bind_tile_textures(terrain_field *f, int node_level, int column, int row, int e) {
    uint32_t names[3];
    int shift = f->k - node_level;
    int tx = column << shift, tz = row << shift;
    // e is expected to be a result of tile_choose_level, since c and r are not range-checked here.
    if (e < 6) {
        int c = (tx >> e) - f->slot_origin[e][0], r = (tz >> e) - f->slot_origin[e][1];
        for (int m = 0; m < 3; m++) names[m] = f->slot_textures[m][e][r][c];
    } else {
        int side = slots_lod_side(f), i = (tx >> 6) + side * (tz >> 6);
        size_t all = (size_t)side * side;
        names[0] = f->lod_textures[i];
        names[1] = f->extra_maps ? f->lod_textures[all + i] : 0;
        names[2] = f->extra_maps ? f->lod_textures[2 * all + i] : 0;
    }
    // Only the base texture and the level are compared, so an unchanged base skips rebinding all
    // three maps.
    if (names[0] == f->bound_texture && e == f->bound_level) return;
    f->bound_texture = names[0];
    f->bound_level = e;
    // The extra maps go to units 1 and 2, and unit 0 is left active for the base bind.
    if (f->extra_maps && gl_info.arb_multitexture) {
        gl_ext.glActiveTextureARB(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, names[1]);
        gl_ext.glActiveTextureARB(GL_TEXTURE2_ARB);
        glBindTexture(GL_TEXTURE_2D, names[2]);
        gl_ext.glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glBindTexture(GL_TEXTURE_2D, names[0]);
}
