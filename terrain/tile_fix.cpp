// Repainting the tile map: a cell takes a kind and its neighbours' transition tiles follow.
#include <cstring>

#include "terrain/tile.h"

// The material of each corner of a kind (bit i of the code's mask set: material b, else a).
static void tile_corners(const tile_kind &k, int out[4]) {
    // The transition code holds material a in bits 16 to 23, material b in bits 8 to 15 and the
    // corner mask in bits 0 to 3; for example a=2, b=3, mask 5 gives corners {3, 2, 3, 2}.
    int code = k.transition;
    int a = (code >> 16) & 255, b = (code >> 8) & 255, mask = code & 15;
    for (int i = 0; i < 4; i++) out[i] = (mask >> i) & 1 ? b : a;
}

// Corner 0 goes in the lowest byte, so two corner sets get the same key only when their four
// materials agree in their low 8 bits.
static uint32_t tile_corner_key(const int corners[4]) {
    return (uint32_t)(corners[0] & 255) | (uint32_t)(corners[1] & 255) << 8 | (uint32_t)(corners[2] & 255) << 16 |
           (uint32_t)(corners[3] & 255) << 24;
}

// Builds the table of corner keys in ascending order, each paired with a kind index, so that
// tile_kind_with_corners can binary-search it; the kind count is clamped to 0..TERRAIN_KINDS_MAX
// so the table arrays are not overrun.
void tile_index_corners(terrain_field *f) {
    int kinds = f->kind_count < 0 ? 0 : f->kind_count > TERRAIN_KINDS_MAX ? TERRAIN_KINDS_MAX : f->kind_count;
    int n = 0;
    for (int k = 0; k < kinds; k++) {
        int corners[4];
        tile_corners(f->kinds[k], corners);
        uint32_t key = tile_corner_key(corners);
        // Sorted insertion; a key already there keeps its first kind.
        int at = n;
        while (at > 0 && f->corner_keys[at - 1] > key) at--;
        // Kinds are visited in ascending order, so for a duplicate key the lower kind index stays
        // in the table.
        if (at > 0 && f->corner_keys[at - 1] == key) continue;
        // Opens slot at in both arrays; corner_kinds holds one byte per entry, so its move length
        // is the entry count.
        memmove(f->corner_keys + at + 1, f->corner_keys + at, sizeof(uint32_t) * (size_t)(n - at));
        memmove(f->corner_kinds + at + 1, f->corner_kinds + at, (size_t)(n - at));
        f->corner_keys[at] = key;
        f->corner_kinds[at] = (unsigned char)k;
        n++;
    }
    f->corner_entries = n;
    // Stores the unclamped kind_count, so a later change in the count makes tile_kind_with_corners
    // rebuild the table.
    f->corner_kind_count = f->kind_count;
}

int tile_kind_with_corners(terrain_field *f, const int corners[4]) {
    // Rebuilds the table lazily whenever kinds were added or removed since the last index.
    if (f->corner_kind_count != f->kind_count) tile_index_corners(f);
    uint32_t key = tile_corner_key(corners);
    int lo = 0, hi = f->corner_entries;
    // Lower-bound search: lo ends at the first entry whose key is not below the wanted key.
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (f->corner_keys[mid] < key) lo = mid + 1;
        else hi = mid;
    }
    // Returns -1 when no kind has exactly these four corner materials.
    return lo < f->corner_entries && f->corner_keys[lo] == key ? f->corner_kinds[lo] : -1;
}

static int tile_side(const terrain_field *f) {
    // The map is 2^k tiles on a side; the result is 0 when there is no map or k is out of range,
    // and callers then do nothing.
    return f->tile_map && f->k >= 0 && f->k <= TERRAIN_K_MAX ? 1 << f->k : 0;
}

void tile_fix_transition(terrain_field *f, int column, int row, int material, int mask) {
    int q = tile_side(f);
    if (q < 1 || f->kind_count < 1) return;
    int c = column < 0 ? 0 : column >= q ? q - 1 : column;
    int r = row < 0 ? 0 : row >= q ? q - 1 : row;
    int corners[4], wanted[4];
    tile_corners(f->kinds[f->tile_map[c + (size_t)q * r]], corners);
    bool changed = false;
    for (int i = 0; i < 4; i++) {
        // For example, mask 3, material 7 and corners {1, 1, 2, 2} give wanted {7, 7, 2, 2}.
        wanted[i] = (mask >> i) & 1 ? material : corners[i];
        changed = changed || wanted[i] != corners[i];
    }
    if (!changed) return;
    int k = tile_kind_with_corners(f, wanted);
    // When no kind has the wanted corners, the cell keeps its old kind.
    if (k >= 0 && c == column && r == row) f->tile_map[c + (size_t)q * r] = (unsigned char)k;
}

// The eight neighbours of a painted cell with the corners they share with it.
static const int tile_neighbour_masks[8][3] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5},
                                               {1, 0, 10},  {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};

// Returns 1 after painting and 0 for an out-of-range cell or kind; the painted cell itself is set
// directly, while only its neighbours go through the corner lookup.
int tile_paint_cell(terrain_field *f, int column, int row, int kind) {
    int q = tile_side(f);
    if (q < 1 || column < 0 || row < 0 || column >= q || row >= q || kind < 0 || kind >= TERRAIN_KINDS_MAX)
        return 0;
    f->tile_map[column + (size_t)q * row] = (unsigned char)kind;
    // The neighbours take the painted kind's material a.
    int material = (f->kinds[kind].transition >> 16) & 255;
    // The table's third value picks the corners of each neighbour that are set to the material.
    for (const auto &n : tile_neighbour_masks) tile_fix_transition(f, column + n[0], row + n[1], material, n[2]);
    return 1;
}
