// The tile painter on a field in memory with dirt, grass, the dirt-grass transitions and two
// more grass variants: the painted disc, the variants drawn, the neighbours' transitions, the
// map's edge, the edit lock, kinds beyond the list, and the ground textures marked stale around
// everything that changed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "editor/editor_tools.h"
#include "terrain/tile.h"
#include "tests/editor/editor_fixture.h"

namespace {

constexpr int GRASS_VARIANT_A = 16, GRASS_VARIANT_B = 17;

// n x n samples, 1 ft apart (k = log2((n - 1) / 2)); the tile map all dirt.
struct tile_field : editor_field {
    explicit tile_field(int n = 33) : editor_field(n, 1.0f, [](int, int) { return 0.0f; }) {
        terrain_field *f = field.get();
        f->kind_count = 18;
        f->kinds[0].transition = 0;
        f->kinds[1].transition = 1 << 16 | 1 << 8;
        for (int mask = 1; mask <= 14; mask++) f->kinds[1 + mask].transition = 0 << 16 | 1 << 8 | mask;
        f->kinds[GRASS_VARIANT_A].transition = f->kinds[GRASS_VARIANT_B].transition = 1 << 16 | 1 << 8;
        tile_index_corners(f);
        editor_rows.tile.maximum = 255;
        editor_rows.tile.value = 1;
        f->modified_flags = 0;
    }
    int side() { return 1 << field->k; }
    int kind(int c, int r) { return field->tile_map[c + side() * r]; }
    std::vector<unsigned char> map() { return field.tiles; }
};

bool grass(int kind) {
    return kind == 1 || kind == GRASS_VARIANT_A || kind == GRASS_VARIANT_B;
}

}  // namespace

TEST(editor_tiles, AZeroStrokePaintsADiscOfTheVariants) {
    tile_field f;
    editor_tools_start();
    editor_paint_tiles(15, 15, 15, 15, 5);
    std::set<int> painted_kinds;
    int painted = 0;
    for (int r = 0; r < f.side(); r++)
        for (int c = 0; c < f.side(); c++) {
            // A cell is painted when the odd sample at its middle lies within the radius.
            bool inside = std::hypot(2 * c + 1 - 15.0, 2 * r + 1 - 15.0) <= 5;
            int k = f.kind(c, r);
            EXPECT_EQ(grass(k), inside) << c << " " << r;
            if (inside) painted_kinds.insert(k), painted++;
            // Around it the transitions, grass on the corners next to the painted cells.
            else if (k != 0) { EXPECT_TRUE(k >= 2 && k <= 15) << c << " " << r; }
        }
    EXPECT_EQ(painted, 21);
    EXPECT_EQ(painted_kinds, (std::set<int>{1, GRASS_VARIANT_A, GRASS_VARIANT_B}));
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);
    // The cell left of the disc's left edge: grass on its +x corners (bits 0 and 2).
    EXPECT_EQ(f.kind(4, 7), 1 + (1 | 4));
    // A stroke: every cell within the radius of the segment.
    tile_field g;
    editor_paint_tiles(3, 20, 27, 20, 1.5f);
    for (int c = 1; c <= 13; c++) EXPECT_TRUE(grass(g.kind(c, 9))) << c;
    EXPECT_FALSE(grass(g.kind(0, 9)));
    EXPECT_FALSE(grass(g.kind(14, 9)));
    EXPECT_FALSE(grass(g.kind(6, 8)));
}

TEST(editor_tiles, NeighboursEdgesLocksAndKinds) {
    struct neighbour {
        int dc, dr, mask;
    };
    const neighbour around[] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5},
                                {1, 0, 10},  {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
    // One cell painted: its eight dirt neighbours take the transitions showing grass where they
    // touch it.
    {
        tile_field f;
        editor_paint_tiles(11, 13, 11, 13, 0.5f);   // cell (5, 6)
        EXPECT_TRUE(grass(f.kind(5, 6)));
        for (const neighbour &n : around) EXPECT_EQ(f.kind(5 + n.dc, 6 + n.dr), 1 + n.mask) << n.dc << n.dr;
    }
    // A missing transition: that neighbour keeps its kind.
    {
        tile_field f;
        f->kinds[1 + 3].transition = 4 << 16 | 4 << 8;
        tile_index_corners(f.field.get());
        editor_paint_tiles(11, 13, 11, 13, 0.5f);
        EXPECT_EQ(f.kind(5, 5), 0);
        EXPECT_EQ(f.kind(4, 5), 1 + 1);
    }
    // The map's corners, the last row and column too: no cell outside, no clamped neighbour
    // changed.
    for (int corner = 0; corner < 2; corner++) {
        tile_field f;
        float at = corner ? 31.5f : 0.5f;
        int c = corner ? 15 : 0, step = corner ? -1 : 1;
        editor_paint_tiles(at, at, at, at, 0.8f);
        EXPECT_TRUE(grass(f.kind(c, c))) << corner;
        // Inward neighbours show grass toward it; nothing else changed.
        int changed = 0;
        for (int r = 0; r < 16; r++)
            for (int q = 0; q < 16; q++) changed += f.kind(q, r) != 0;
        EXPECT_EQ(changed, 4) << corner;
        EXPECT_EQ(f.kind(c + step, c), corner ? 1 + 5 : 1 + 10) << corner;
        EXPECT_EQ(f.kind(c, c + step), corner ? 1 + 3 : 1 + 12) << corner;
        EXPECT_EQ(f.kind(c + step, c + step), corner ? 1 + 1 : 1 + 8) << corner;
    }
    // The edit lock and kinds past the list change nothing and report nothing.
    struct refused {
        const char *what;
        int locked;
        double kind;
    } refusals[] = {{"the edit lock", 1, 1}, {"a kind past the list", 0, 18}, {"the last kind", 0, 255}};
    for (const refused &r : refusals) {
        tile_field f;
        f->heights_frozen = r.locked;
        editor_rows.tile.value = r.kind;
        std::vector<unsigned char> before = f.map();
        editor_paint_tiles(15, 15, 15, 15, 5);
        if (r.locked) editor_fix_tile_transition(3, 3, 1, 3);
        EXPECT_EQ(f.map(), before) << r.what;
        EXPECT_EQ(f->modified_flags, 0) << r.what;
    }
    // One cell's transition: the first kind with the wanted corners; outside the map nothing.
    tile_field f;
    editor_fix_tile_transition(3, 3, 1, 3);
    EXPECT_EQ(f.kind(3, 3), 1 + 3);
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);
    f->modified_flags = 0;
    editor_fix_tile_transition(3, 3, 1, 3);   // already so: no change
    editor_fix_tile_transition(-1, 3, 1, 3);
    editor_fix_tile_transition(3, 16, 1, 3);
    EXPECT_EQ(f->modified_flags, 0);
    editor_fix_tile_transition(3, 3, 1, 12);   // all four grass: plain grass, kind 1
    EXPECT_EQ(f.kind(3, 3), 1);
}

// The painter marks the ground textures of every tile it may change, the neighbours'
// transitions included, in every render mode: at level 0 a slot is one tile.
TEST(editor_tiles, StaleTexturesCoverEveryFixedNeighbour) {
    for (int mode : {TILE_RENDER_TEXSUBIMAGE, TILE_RENDER_FBO}) {
        tile_field f(129);   // 64 x 64 tiles
        int lod_stamp = 0;
        f->render_mode = mode;
        f->lod_stamps = &lod_stamp;
        f->texture_update_counter = 9;
        f->slot_view_x = 0;
        tile_set_finest_override(0);
        // The window of level 0: tiles 19..22 in both directions; one cell painted at tile (20, 20).
        f->slot_origin[0][0] = f->slot_origin[0][1] = 19;
        editor_paint_tiles(41, 41, 41, 41, 0.5f);
        EXPECT_TRUE(grass(f.kind(20, 20)));
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_EQ(f->slot_stamps[0][r][c], 9) << mode << ": " << c << " " << r;
        EXPECT_EQ(lod_stamp, 9) << mode;
        tile_set_finest_override(-1);
        f->lod_stamps = nullptr;
    }
}

TEST(editor_tiles, TheModeStrokesFromTheAnchor) {
    tile_field f;
    editor_rows.zoom.value = 0;
    editor_rows.radius.value = 12;   // 32 ft over 768 pixels: half a foot
    editor_state.mode = EDITOR_MODE_TILEMAP;
    editor_state.line_anchor_x = editor_state.line_anchor_z = -1;
    // The first tick paints at the point; the 32nd after strokes on from there.
    editor_state.tick_counter = 0;
    editor_tile_step(3, 3);
    EXPECT_TRUE(grass(f.kind(1, 1)));
    EXPECT_EQ(editor_state.line_anchor_x, 3);
    for (int tick = 1; tick < 32; tick++) {
        editor_state.tick_counter = tick;
        editor_tile_step(11, 3);
    }
    EXPECT_FALSE(grass(f.kind(5, 1)));
    editor_state.tick_counter = 32;
    editor_tile_step(11, 3);
    for (int c = 1; c <= 5; c++) EXPECT_TRUE(grass(f.kind(c, 1))) << c;
    // The button's release ends the stroke: the next one starts where it is pressed.
    view_state.mouse_x = 700, view_state.mouse_y = 300;
    editor_state.focused_item = -1;
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 1), 1);
    EXPECT_EQ(editor_state.line_anchor_x, 11);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 0), 1);
    EXPECT_EQ(editor_state.line_anchor_x, -1);
    EXPECT_EQ(editor_state.line_anchor_z, -1);
    editor_rows.zoom.value = 1;
    editor_rows.radius.value = 64;
}
