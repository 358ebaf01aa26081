// The ground tools' slots: what a press, a held press and a release do in modes 0 to 10, the pan
// button, Backspace and "u", and the edits of other tools collected for the next commit.
#include "editor/ground.h"

#include "editor/state.h"
#include "terrain/terrain.h"
#include "ui/widget.h"

// The height modes commit on press, so the heights before the stroke become a snapshot; Smudge
// records its press point first.
void editor_ground_press(int mode) {
    editor_state_record &s = editor_state;
    switch (mode) {
    case EDITOR_MODE_RAISE:
    case EDITOR_MODE_LOWER:
    case EDITOR_MODE_SMOOTH:
    case EDITOR_MODE_SNAP: editor_commit(); break;
    case EDITOR_MODE_SMUDGE:
        editor_mouse_world(&s.smudge_x, &s.smudge_z);
        editor_commit();
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: editor_press_gradient(); break;
    case EDITOR_MODE_GRADIENT_EDIT: editor_pick_profile_point(); break;
    default: break;   // the gradient paint modes start with their first step
    }
}

void editor_ground_release(int mode) {
    editor_state_record &s = editor_state;
    // Every mode except Snap resets the line anchor to -1 on release.
    if (mode != EDITOR_MODE_SNAP) s.line_anchor_x = s.line_anchor_z = -1;
    // Modes numbered no higher than Snap commit again on release, so the finished stroke becomes a
    // snapshot.
    if (mode <= EDITOR_MODE_SNAP) editor_commit();
    // A nonzero drag state means an end was dragged; a plain profile is rebuilt at the new length,
    // e.g. an end dragged from length 10 to 14 gives points (0, 0) and (14, 0).
    if (mode == EDITOR_MODE_GRADIENT_PLACEMENT && s.drag_state != 0) {
        // A flat profile follows the gradient's new length.
        const editor_gradient *g = editor_selected_gradient();
        if (g && editor_gradient_is_plain(g)) editor_flatten_gradient();
    }
}

void editor_ground_step(int mode, float x, float z) {
    int tick = editor_state.tick_counter;
    switch (mode) {
    case EDITOR_MODE_SNAP:
        // With the counter at 0 on the first step, Snap runs at ticks 0, 16, 32 and so on.
        if (tick % EDITOR_SNAP_TICKS == 0) editor_snap_step(x, z);
        break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: editor_drag_gradient(x, z); break;
    case EDITOR_MODE_GRADIENT_EDIT: editor_drag_profile_point(x, z); break;
    default:
        if (tick % EDITOR_BRUSH_TICKS == 0) editor_brush_step(mode, x, z);
        break;
    }
}

void editor_pan_button(int pressed) {
    editor_state_record &s = editor_state;
    s.pan_flag = pressed;
    if (!pressed) return;
    s.pan_last_x = (float)view_state.mouse_x;
    s.pan_last_y = (float)view_state.mouse_y;
}

void editor_pan_step() {
    editor_state_record &s = editor_state;
    if (!s.pan_flag) return;
    float w = editor_world_per_pixel(), mx = (float)view_state.mouse_x, my = (float)view_state.mouse_y;
    // Moving the pointer p pixels right moves the centre p * w world units left, so the ground
    // follows the pointer; screen y drives world z.
    s.view_centre_x += (s.pan_last_x - mx) * w;
    s.view_centre_z += (s.pan_last_y - my) * w;
    s.pan_last_x = mx;
    s.pan_last_y = my;
}

int editor_ground_key(int code, int pressed) {
    // Both press and release return 1, so the key is used either way, but only the press acts.
    if (code == WIDGET_KEY_BACKSPACE) {
        if (pressed) editor_undo();
        return 1;
    }
    if (code == 'u') {
        if (pressed) editor_commit();
        return 1;
    }
    return 0;
}

void editor_collect_pending() {
    const terrain_field *f = editor_state.terrain;
    // The status is set once per change while pending stays raised, not on every tick.
    if (!f || !(f->modified_flags & TERRAIN_CHANGED_HEIGHTS) || editor_state.pending) return;
    editor_state.pending = 1;
    editor_set_status("Update needed!");
}
