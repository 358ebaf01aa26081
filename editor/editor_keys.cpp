// The editor's keys: the "Pressed" status of every event, the general key table (panning, zoom,
// strength, the modes on the digits, flatten, interpolate, the line anchor, export, save) and
// the keys of the Billboards, Statues and Decals modes. Typed characters come as codes 0..255,
// the arrows as the menus' key codes.
#include <cmath>
#include <cstdio>

#include "editor/editor_pov.h"
#include "editor/editor_tools.h"
#include "editor/ground.h"
#include "editor/objects.h"
#include "editor/state.h"
#include "ui/menu.h"
#include "ui/widget.h"

void editor_key_status(int code, int pressed) {
    if (!pressed || code < 0 || code >= 256) return;
    char *text = editor_state.key_text;
    if (code >= 32 && code <= 126)
        snprintf(text, sizeof editor_state.key_text, "Pressed 0x%02x ('%c')", code, code);
    else
        snprintf(text, sizeof editor_state.key_text, "Pressed 0x%02x", code);
    editor_set_status(text);
}

// The modes of the digits 1..9.
static const int digit_modes[9] = {EDITOR_MODE_SMOOTH,         EDITOR_MODE_SNAP,          EDITOR_MODE_LINEAR_PAINT,
                                   EDITOR_MODE_LINEAR_ADD,     EDITOR_MODE_RADIAL_PAINT,  EDITOR_MODE_RADIAL_ADD,
                                   EDITOR_MODE_GRADIENT_PLACEMENT, EDITOR_MODE_GRADIENT_EDIT, EDITOR_MODE_TIMING_GATE};

static void step_slider(slider_widget &w, double step, double limit) {
    double v = w.value + step;
    w.value = step < 0 ? (v < limit ? limit : v) : (v > limit ? limit : v);
}

static int anchor_mode(int mode) {
    return mode <= EDITOR_MODE_SMUDGE || (mode >= EDITOR_MODE_LINEAR_PAINT && mode <= EDITOR_MODE_GRADIENT_EDIT) ||
           mode == EDITOR_MODE_TILEMAP;
}

// The arrows pan by a quarter of the visible height.
static int pan_key(int code) {
    const menu_key_code_table &k = menu_key_codes;
    float quarter = (float)(editor_extent() / std::exp2(editor_rows.zoom.value) * 0.25);
    if (code == k.left) editor_state.view_centre_x -= quarter;
    else if (code == k.right) editor_state.view_centre_x += quarter;
    else if (code == k.up) editor_state.view_centre_z -= quarter;
    else if (code == k.down) editor_state.view_centre_z += quarter;
    else return 0;
    return 1;
}

static int is_arrow(int code) {
    const menu_key_code_table &k = menu_key_codes;
    return code >= 0 && (code == k.left || code == k.right || code == k.up || code == k.down);
}

// The general table: 1 for its keys (the arrows on releases too), acting on presses.
static int general_key(int code, int pressed, float x, float z) {
    editor_state_record &s = editor_state;
    if (is_arrow(code)) {
        if (pressed) pan_key(code);
        return 1;
    }
    if (code >= '1' && code <= '9') {
        if (pressed) {
            int mode = digit_modes[code - '1'];
            if (mode != s.mode) editor_commit();
            s.mode = mode;
        }
        return 1;
    }
    switch (code) {
    case '-':
        if (pressed) step_slider(editor_rows.zoom, -0.5, EDITOR_ZOOM_KEY_MIN);
        return 1;
    case '=':
        // Past the slider's 8, but never so far that the view's scale runs out of precision.
        if (pressed) step_slider(editor_rows.zoom, 0.5, EDITOR_ZOOM_KEY_MAX);
        return 1;
    case '[':
        if (pressed) step_slider(editor_rows.strength, -0.25, editor_rows.strength.minimum);
        return 1;
    case ']':
        if (pressed) step_slider(editor_rows.strength, 0.25, editor_rows.strength.maximum);
        return 1;
    case 'f':
        if (pressed) editor_flatten_gradient();
        return 1;
    case 'i':
        if (pressed && s.mode == EDITOR_MODE_STATUES) editor_interpolate_statues();
        return 1;
    case 'l':
        if (pressed && anchor_mode(s.mode)) {
            if (s.line_anchor_x >= 0) {
                s.line_anchor_x = s.line_anchor_z = -1;
            } else {
                s.line_anchor_x = x;
                s.line_anchor_z = z;
            }
        }
        return 1;
    case 'p':
        if (pressed) editor_set_status(editor_pov_status(editor_export_pov()));
        return 1;
    case 's':
        if (pressed) editor_save();
        return 1;
    default: return 0;
    }
}

// The keys of the current mode: 1 for one of them, acting on presses.
static int mode_key(int code, int pressed, float x, float z) {
    int mode = editor_state.mode;
    bool remove = code == WIDGET_KEY_DELETE || code == 'x';
    if (mode == EDITOR_MODE_BILLBOARDS && remove) {
        if (pressed) editor_delete_billboard(x, z);
        return 1;
    }
    if (mode == EDITOR_MODE_STATUES && (remove || code == 'd')) {
        if (pressed) remove ? editor_delete_statue(x, z) : editor_duplicate_statue(x, z);
        return 1;
    }
    if (mode != EDITOR_MODE_DECALS) return 0;
    float brush = (float)(editor_rows.radius.value * editor_world_per_pixel());
    switch (code) {
    case WIDGET_KEY_DELETE:
    case 'x':
        if (pressed) editor_delete_decals(0, x, z);
        return 1;
    case 'X':
        if (pressed) editor_delete_decals(brush, x, z);
        return 1;
    case 'M':
        if (pressed) editor_select_decals(0, brush, x, z);
        return 1;
    case 'm':
        if (pressed) editor_select_decals(1, 0, x, z);
        return 1;
    case 'd':
        if (pressed) editor_stamp_decal(1, x, z);
        return 1;
    case '{':
        if (pressed) editor_scale_decal_group(EDITOR_DECAL_SHRINK);
        return 1;
    case '}':
        if (pressed) editor_scale_decal_group(EDITOR_DECAL_GROW);
        return 1;
    default: return 0;
    }
}

int editor_key_command(int code, int pressed) {
    float x, z;
    editor_mouse_world(&x, &z);
    return general_key(code, pressed, x, z) || mode_key(code, pressed, x, z);
}
