// The object tools' slots: each switches over the mode (11..15) into the tools of
// editor_tools.h. (The key slots are editor_keys.cpp's.)
#include "editor/objects.h"

#include "editor/editor_tools.h"
#include "editor/state.h"

void editor_object_press(int mode) {
    float x, z;
    editor_mouse_world(&x, &z);
    switch (mode) {
    case EDITOR_MODE_TIMING_GATE: editor_pick_gate(x, z); break;
    case EDITOR_MODE_BILLBOARDS: editor_press_billboard(x, z); break;
    case EDITOR_MODE_STATUES: editor_pick_statue(x, z); break;
    case EDITOR_MODE_DECALS: editor_pick_decal(x, z); break;
    default: break;   // Tilemap Edit paints from the first tick on
    }
}

void editor_object_release(int mode) {
    // A tile stroke ends: the next one starts where it is pressed.
    if (mode == EDITOR_MODE_TILEMAP) editor_state.line_anchor_x = editor_state.line_anchor_z = -1;
}

void editor_object_step(int mode, float x, float z) {
    switch (mode) {
    case EDITOR_MODE_TIMING_GATE: editor_drag_gate(x, z); break;
    case EDITOR_MODE_BILLBOARDS: editor_paint_billboards(x, z); break;
    case EDITOR_MODE_STATUES: editor_drag_statue(x, z); break;
    case EDITOR_MODE_TILEMAP: editor_tile_step(x, z); break;
    case EDITOR_MODE_DECALS: editor_drag_decal(x, z); break;
    default: break;
    }
}
