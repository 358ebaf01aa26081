// What every part of the track editor shares: its one state record, the gradients, the sixteen
// modes, the side panel's forty items with their rows, and the small helpers on them.
#pragma once

#include <cstdint>

#include "core/widget_data.h"
#include "platform/plyx.h"

struct terrain_field;

// One point of a gradient's height profile: the distance along the line from its start, and
// the height there.
struct editor_point {
    float distance, height;
};

// A gradient: a line on the map with a height profile along it. points holds editor_point,
// types one byte per point (EDITOR_CURVE or EDITOR_LINE: the shape of the segment from it).
struct editor_gradient {
    float start_x, start_z;
    float end_x, end_z;
    growable_array points;
    growable_array types;
};

// One snapshot of the undo ring: the shading, the normal map (null without one) and the heights.
struct editor_undo_slot {
    unsigned char *shading;
    unsigned char *normal_map;
    float *heights;
};

struct editor_state_record {
    terrain_field *terrain;       // the loaded track's, set at the editor's start
    int mode;                     // EDITOR_MODE_*
    int focused_item;             // the panel item under the pointer, -1 none
    int last_mouse_x, last_mouse_y;   // the pointer at the last focus test
    int press_state;              // 0 up; 1 held in the view; item + EDITOR_PRESS_ITEM held on it
    int pan_flag;                 // the pan button is held
    float pan_last_x, pan_last_y; // the pointer at the last pan step
    float view_centre_x, view_centre_z;   // the world point at the view's centre
    int tick_counter;             // ticks of the held press (0 at the press, +1 after each step)
    float line_anchor_x, line_anchor_z;   // start of the next stroke; x < 0: none
    float smudge_x, smudge_z;     // the point that trails the pointer while smudging
    int drag_state;               // what the press picked: 0 nothing, 1 first end or move, 2 second
                                  // end or turn
    growable_array gradients;     // of editor_gradient
    int selected_gradient;        // -1 none
    int selected_point;           // of the selected gradient, -1 none
    int selected_gate;            // timing checkpoint whose switch points the panel shows, -1 none
    int selected_billboard;       // a billboard row (see editor_billboard_exists)
    int last_placed_billboard;    // made by the current billboard stroke, -1 none
    int selected_statue;          // a statue row (see editor_statue_exists)
    int selected_decal;
    growable_array decal_group;   // of int: decals that move and copy with the selected one
    const char *status;           // the panel's last line
    char key_text[112];           // for the "Pressed ..." statuses
    char status_text[128];        // for statuses made up of names
    editor_undo_slot undo[8];
    int undo_index, undo_levels;  // next slot to write, snapshots held
    float *reference_heights;     // n x n, the heights at the last commit
    int pending;                  // heights changed since the last commit
};

extern editor_state_record editor_state;

// The panel's rows, in item order. Their values are the player's and stay from track to track.
struct editor_panel_record {
    widget modes[16];
    choice_widget submode;
    widget save;
    slider_widget zoom, strength, focus, radius;
    slider_widget billboard_spacing, height;
    widget new_gradient, copy_gradient;
    choice_widget segment_type;
    slider_widget granularity;
    widget set_from_terrain, flatten;
    widget set_switch_point, clear_switch_point;
    slider_widget tile;
    choice_widget show_collidable;
    widget snap_to_gradient;
    slider_widget decal_spacing;
    choice_widget orientation, hide_different, level;
    widget dummy;                 // never drawn: its rectangle covers the panel's band
};

extern editor_panel_record editor_rows;
// The forty items' rectangles, null-ended: the index is the item number.
extern const widget_rect *const editor_panel[];

// ---- The panel (panel.cpp) ----------------------------------------------------------------

// Carries out the focused item for one input code (a key, the click code, WIDGET_DRAG_KEY).
void editor_panel_activate(int code);
// Save: every track file the editor changes, each writer on its own; the status says what
// happened. 1 when everything was written. A file that did not read whole is left as it is
// ("Not saved: statues has a bad line 4").
int editor_save();
// Set AI Switch Point (set 1) and Clear AI Switch Point (set 0) on the selected gate.
void editor_set_switch_points(int set);
// Moves the selected statue onto the selected gradient's line or circle.
void editor_snap_to_gradient();
// The panel item a mode shows it (items 22..38), for a mode 0..15.
int editor_item_shown(int item, int mode);

// ---- Gradients (gradients.cpp) ------------------------------------------------------------

// The selected gradient, or null.
editor_gradient *editor_selected_gradient();
editor_point *editor_gradient_points(const editor_gradient *g);
uint8_t *editor_gradient_types(const editor_gradient *g);
// The distance from a gradient's start to its end.
float editor_gradient_length(const editor_gradient *g);
// Appends a gradient from the point under the window's centre, 50 units in +x, selects it and
// gives it the flat profile.
void editor_new_gradient();
// A copy of the selected gradient 10 units to its side ("No gradient selected" without one).
void editor_copy_gradient();
// The selected gradient's profile becomes (0, 0), (length, 0), both Line; no point selected.
void editor_flatten_gradient();
// The selected gradient's profile follows the ground along its line.
void editor_set_from_terrain();
// The slope of the selected gradient's profile at point i, and its height at fraction f of
// segment i (the curve of Curve points).
float editor_gradient_slope(int i);
float editor_gradient_curve(int i, float f);
// Shifts a gradient whole (then moves an end alone, if it is longer than the bound allows) so
// that both ends lie where the "edinfo" reader takes them.
void editor_keep_gradient_near(editor_gradient *g);
// Frees a gradient's profile.
void editor_gradient_free(editor_gradient *g);
// Whether a gradient's line, widened by reach on every side, meets the box of half sizes
// half_x by half_z about (centre_x, centre_z): the drawing leaves out the gradients it misses.
int editor_gradient_in_view(const editor_gradient *g, float centre_x, float centre_z, float half_x, float half_z,
                            float reach);

// ---- Geometry and helpers (state.cpp) -----------------------------------------------------

// The world point under a window pixel (x right, y down).
void editor_screen_to_world(float mouse_x, float mouse_y, float *x, float *z);
// The world point under the pointer.
void editor_mouse_world(float *x, float *z);
// The terrain's extent, 0 without a terrain.
float editor_extent();
// World units per window pixel: extent / (2^Zoom x window height).
float editor_world_per_pixel();
// The marker unit: a hundredth of the visible height, at least one world unit.
float editor_marker_unit();
// Moves world (x, z) onto the nearest point the track's readers take for a checkpoint or a
// gradient's end (terrain_keep_near): 1, or 0 without a terrain or for a non-finite point.
int editor_keep_near(float *x, float *z);
// The terrain height at world (x, z) on the grid's triangles, the grid's border continuing.
float editor_height_at(const terrain_field *f, float x, float z);
// The yaw a statue turned toward angle a takes (a yaw of 3.25 or more stays).
float editor_normalise_yaw(float current, float a);
// A billboard or statue row the track's files hold (rows before them are particles, flaggers
// and gate arms).
int editor_billboard_exists(int row);
int editor_statue_exists(int row);
// Sets the status line (a text that lives on).
void editor_set_status(const char *text);
// Marks the track changed (the terrain's flag word, all bits).
void editor_mark_changed();
// Removes element i of an array, or inserts a copy of element before position i: 1, or 0 when
// i is out of range or the array could not grow.
int editor_array_remove(growable_array *a, int i);
int editor_array_insert(growable_array *a, int i, const void *element);
// Sets the Tile slider's maximum from the terrain's plain tile kinds.
void editor_set_tile_range(const terrain_field *f);

// Modes, in the order of the mode buttons.
constexpr int EDITOR_MODE_RAISE = 0;
constexpr int EDITOR_MODE_LOWER = 1;
constexpr int EDITOR_MODE_SMOOTH = 2;
constexpr int EDITOR_MODE_SMUDGE = 3;
constexpr int EDITOR_MODE_SNAP = 4;
constexpr int EDITOR_MODE_LINEAR_PAINT = 5;
constexpr int EDITOR_MODE_LINEAR_ADD = 6;
constexpr int EDITOR_MODE_RADIAL_PAINT = 7;
constexpr int EDITOR_MODE_RADIAL_ADD = 8;
constexpr int EDITOR_MODE_GRADIENT_PLACEMENT = 9;
constexpr int EDITOR_MODE_GRADIENT_EDIT = 10;
constexpr int EDITOR_MODE_TIMING_GATE = 11;
constexpr int EDITOR_MODE_BILLBOARDS = 12;
constexpr int EDITOR_MODE_STATUES = 13;
constexpr int EDITOR_MODE_TILEMAP = 14;
constexpr int EDITOR_MODE_DECALS = 15;
constexpr int EDITOR_MODES = 16;

// Panel items: 0..15 the mode buttons, then these.
constexpr int EDITOR_ITEM_SUBMODE = 16;
constexpr int EDITOR_ITEM_SAVE = 17;
constexpr int EDITOR_ITEM_ZOOM = 18;
constexpr int EDITOR_ITEM_STRENGTH = 19;
constexpr int EDITOR_ITEM_FOCUS = 20;
constexpr int EDITOR_ITEM_RADIUS = 21;
constexpr int EDITOR_ITEM_BILLBOARD_SPACING = 22;
constexpr int EDITOR_ITEM_HEIGHT = 23;
constexpr int EDITOR_ITEM_NEW_GRADIENT = 24;
constexpr int EDITOR_ITEM_COPY_GRADIENT = 25;
constexpr int EDITOR_ITEM_SEGMENT_TYPE = 26;
constexpr int EDITOR_ITEM_GRANULARITY = 27;
constexpr int EDITOR_ITEM_SET_FROM_TERRAIN = 28;
constexpr int EDITOR_ITEM_FLATTEN = 29;
constexpr int EDITOR_ITEM_SET_SWITCH_POINT = 30;
constexpr int EDITOR_ITEM_CLEAR_SWITCH_POINT = 31;
constexpr int EDITOR_ITEM_TILE = 32;
constexpr int EDITOR_ITEM_SHOW_COLLIDABLE = 33;
constexpr int EDITOR_ITEM_SNAP_TO_GRADIENT = 34;
constexpr int EDITOR_ITEM_DECAL_SPACING = 35;
constexpr int EDITOR_ITEM_ORIENTATION = 36;
constexpr int EDITOR_ITEM_HIDE_DIFFERENT = 37;
constexpr int EDITOR_ITEM_LEVEL = 38;
constexpr int EDITOR_ITEM_DUMMY = 39;
constexpr int EDITOR_ITEMS = 40;

constexpr int EDITOR_PRESS_ITEM = 0x10000;   // press state: item + this, held on that item
constexpr uint8_t EDITOR_LINE = 0;           // point types
constexpr uint8_t EDITOR_CURVE = 1;
constexpr int EDITOR_PROFILE_POINTS_MAX = 65536;   // Set From Terrain makes no more
constexpr float EDITOR_NEW_GRADIENT_LENGTH = 50.0f;
constexpr float EDITOR_COPY_OFFSET = 10.0f;
constexpr int EDITOR_GRADIENT_CAPACITY = 16;
// SubMode, Orientation and Level options by index.
constexpr int EDITOR_SUBMODE_ASSIGN = 0;
constexpr int EDITOR_SUBMODE_RAISE_ONLY = 1;
constexpr int EDITOR_SUBMODE_LOWER_ONLY = 2;
