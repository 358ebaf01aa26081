// The editor's start on every track loaded with --editor and its end before the track goes.
#include "editor/draw.h"
#include "editor/edinfo.h"
#include "editor/editor.h"
#include "editor/editor_pov.h"
#include "editor/editor_tools.h"
#include "editor/ground.h"
#include "editor/state.h"
#include "race/objects.h"
#include "terrain/terrain.h"

// Empties an array of the state, made with room for capacity when it has no storage yet.
static void empty_array(growable_array *a, int element_size, int capacity) {
    if (a->items) {
        a->count = 0;
        return;
    }
    plyx_array_init(a, element_size, capacity);
}

static void free_gradients() {
    growable_array &list = editor_state.gradients;
    editor_gradient *g = (editor_gradient *)list.items;
    for (int i = 0; g && i < list.count; i++) editor_gradient_free(&g[i]);
    list.count = 0;
}

void editor_load_edinfo(terrain_field *terrain) {
    editor_state_record &s = editor_state;
    s.terrain = terrain;
    s.mode = EDITOR_MODE_RAISE;
    s.focused_item = -1;
    s.last_mouse_x = s.last_mouse_y = -1;
    s.press_state = 0;
    s.pan_flag = 0;
    s.tick_counter = 0;
    s.drag_state = 0;
    s.line_anchor_x = s.line_anchor_z = -1;
    s.view_centre_x = s.view_centre_z = terrain ? terrain->extent / 2 : 0;
    s.selected_gradient = s.selected_point = s.selected_gate = -1;
    // The first rows the track's own files hold: the rows before them are particles, flaggers
    // and gate arms, which the panel must not edit.
    s.selected_billboard = track_first_file_billboard;
    s.selected_statue = track_first_file_statue;
    s.last_placed_billboard = -1;
    s.selected_decal = 0;
    editor_tools_start();
    free_gradients();
    empty_array(&s.gradients, sizeof(editor_gradient), EDITOR_GRADIENT_CAPACITY);
    empty_array(&s.decal_group, sizeof(int), EDITOR_GRADIENT_CAPACITY);
    if (terrain) {
        editor_undo_start(terrain);
        editor_set_tile_range(terrain);
    }
    editor_note_file_heights(terrain);
    editor_read_edinfo();
    editor_set_status("OK");
    // Nothing counts as changed after a load.
    if (terrain) terrain->modified_flags = 0;
}

void editor_free() {
    editor_undo_free();
    editor_overlays_free();
    free_gradients();
    plyx_array_free(&editor_state.gradients);
    plyx_array_free(&editor_state.decal_group);
    editor_state.selected_gradient = editor_state.selected_point = -1;
    editor_state.press_state = 0;
    editor_state.terrain = nullptr;
}
