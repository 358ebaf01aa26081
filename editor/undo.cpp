// The commit of a height edit and the undo ring: snapshots of the heights, the shading and the
// normal map, eight of them unless eight would take too much memory on a large track.
#include <cstring>

#include "core/console.h"
#include "core/mem.h"
#include "editor/ground.h"
#include "editor/state.h"
#include "terrain/dig.h"
#include "terrain/terrain.h"

size_t editor_undo_cap = EDITOR_UNDO_CAP;

// The snapshots the ring of the current track keeps: every index runs modulo this.
static int ring_size;

static size_t slot_bytes(int n, int normal_map) {
    return (size_t)n * (size_t)n * (sizeof(float) + 3 + (normal_map ? 3 : 0));
}

int editor_undo_levels_for(int n, int normal_map, size_t cap) {
    size_t bytes = n > 0 ? slot_bytes(n, normal_map) : 0;
    if (bytes == 0 || cap / bytes >= EDITOR_UNDO_SLOTS) return EDITOR_UNDO_SLOTS;
    return cap / bytes < 2 ? 2 : (int)(cap / bytes);
}

int editor_undo_capacity() {
    return ring_size;
}

static void free_slot(editor_undo_slot *slot) {
    mem_free(slot->heights);
    mem_free(slot->shading);
    mem_free(slot->normal_map);
    *slot = {};
}

// A slot's three buffers: 1, or 0 with none kept.
static int alloc_slot(editor_undo_slot *slot, size_t samples, int normal_map) {
    slot->heights = (float *)mem_alloc(samples * sizeof(float));
    slot->shading = (unsigned char *)mem_alloc(samples * 3);
    slot->normal_map = normal_map ? (unsigned char *)mem_alloc(samples * 3) : nullptr;
    if (slot->heights && slot->shading && (slot->normal_map || !normal_map)) return 1;
    free_slot(slot);
    return 0;
}

void editor_undo_free() {
    editor_state_record &s = editor_state;
    mem_free(s.reference_heights);
    s.reference_heights = nullptr;
    for (editor_undo_slot &slot : s.undo) free_slot(&slot);
    s.undo_index = s.undo_levels = 0;
    s.pending = 0;
    ring_size = 0;
}

void editor_undo_start(terrain_field *f) {
    editor_undo_free();
    editor_state_record &s = editor_state;
    if (!f || !f->heights || f->n < 1) return;
    size_t samples = (size_t)f->n * f->n;
    int normal_map = f->normal_map != nullptr;
    int wanted = editor_undo_levels_for(f->n, normal_map, editor_undo_cap);
    s.reference_heights = (float *)mem_alloc_or_die(samples * sizeof(float));
    // The ring keeps what the heap gives, down to the load and one commit.
    while (ring_size < wanted && alloc_slot(&s.undo[ring_size], samples, normal_map)) ring_size++;
    if (ring_size < 2) mem_out_of_memory();
    if (ring_size < EDITOR_UNDO_SLOTS) console_printf("Warning: undo keeps %d levels on this track\n", ring_size);
    // The load is the first snapshot.
    s.pending = 1;
    editor_commit();
}

void editor_commit() {
    editor_state_record &s = editor_state;
    editor_set_status("OK");
    if (!s.pending) return;
    s.pending = 0;
    terrain_field *f = s.terrain;
    if (!f || !f->heights || ring_size < 1) return;
    size_t samples = (size_t)f->n * f->n;
    // Heights as the last level holds them (an object edit marks them too) make no new level,
    // they renew that one: each undo takes back a change that shows.
    int same = s.undo_levels > 0 && memcmp(s.reference_heights, f->heights, samples * sizeof(float)) == 0;
    memcpy(s.reference_heights, f->heights, samples * sizeof(float));
    f->modified_flags &= ~TERRAIN_CHANGED_HEIGHTS;
    editor_undo_slot &slot = s.undo[same ? (s.undo_index + ring_size - 1) % ring_size : s.undo_index];
    memcpy(slot.heights, f->heights, samples * sizeof(float));
    terrain_reshade_dirty(f);
    memcpy(slot.shading, f->shading, samples * 3);
    if (slot.normal_map) memcpy(slot.normal_map, f->normal_map, samples * 3);
    if (same) return;
    s.undo_index = (s.undo_index + 1) % ring_size;
    if (s.undo_levels < ring_size) s.undo_levels++;
}

void editor_undo() {
    editor_state_record &s = editor_state;
    editor_commit();
    terrain_field *f = s.terrain;
    if (s.undo_levels < 2 || !f || !f->heights) {
        editor_set_status("No more undo levels!");
        return;
    }
    if (f->heights_frozen) {
        editor_set_status("The ground is locked");
        return;
    }
    s.undo_levels--;
    s.undo_index = (s.undo_index + ring_size - 1) % ring_size;
    const editor_undo_slot &slot = s.undo[(s.undo_index + ring_size - 1) % ring_size];
    s.pending = 0;
    int n = f->n;
    size_t samples = (size_t)n * n;
    memcpy(s.reference_heights, slot.heights, samples * sizeof(float));
    memcpy(f->heights, slot.heights, samples * sizeof(float));
    memcpy(f->shading, slot.shading, samples * 3);
    memset(f->shading_dirty, 0, terrain_bit_bytes(samples));
    if (slot.normal_map) {
        memcpy(f->normal_map, slot.normal_map, samples * 3);
        memset(f->normal_dirty, 0, terrain_bit_bytes(samples));
    }
    // The shading came with the snapshot; the triangle normals did not: every one is recomputed
    // when next asked for, so that later edits shade from the ground as it now is.
    if (f->triangle_dirty) memset(f->triangle_dirty, 0xff, terrain_bit_bytes((size_t)terrain_triangle_count(n)));
    terrain_lod_touch(f, 0, 0, n - 1, n - 1);
    f->edit_generation++;
    terrain_invalidate_rect(f, 0, 0, n, n);
    // The ground differs from what was saved; the undone edit is not a pending one.
    f->modified_flags |= TERRAIN_CHANGED_ANY | TERRAIN_CHANGED_UNSAVED;
    editor_replace_objects(nullptr);
    editor_set_status("Undo!");
}
