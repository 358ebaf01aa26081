// The editor's state record, the panel's rows with their defaults and item list, and the small
// geometric and bookkeeping helpers every part of the editor uses.
#include "editor/state.h"

#include <cmath>
#include <cstring>

#include "race/objects.h"
#include "race/track.h"
#include "terrain/terrain.h"

// Holds the editor's shared state record, the panel's rows with their starting values, and a table
// from item numbers to each row's rectangle. Screen and world meet through the Zoom row: the
// visible world span is the terrain's extent divided by 2^Zoom, spread over the window's height.
// The remaining helpers guard reads of the terrain and the track's billboard and statue lists, and
// shift elements in growable arrays. The fields set here to -1 mean "none"; editor_load_edinfo
// sets the same values again for each load.
editor_state_record editor_state = [] {
    editor_state_record s = {};
    s.focused_item = -1;
    s.last_mouse_x = s.last_mouse_y = -1;
    s.line_anchor_x = s.line_anchor_z = -1;
    s.selected_gradient = s.selected_point = s.selected_gate = -1;
    s.last_placed_billboard = -1;
    s.status = "OK";
    return s;
}();

// The count given beside each list in its choice row must match the list's length.
static const char *submode_options[] = {"Assign", "Raise Only", "Lower Only"};
static const char *segment_options[] = {"Line", "Curve"};
static const char *no_yes_options[] = {"No", "Yes"};
static const char *orientation_options[] = {"Copy", "Random", "Flow", "Flow2", "Uphill"};
static const char *level_options[] = {"Top", "Under Current", "Over Current", "Bottom"};

// The rows are listed in item order, and the editor_panel table below must follow the same order.
editor_panel_record editor_rows = {
    {{"Raise", {}},
     {"Lower", {}},
     {"Smooth", {}},
     {"Smudge", {}},
     {"Snap", {}},
     {"Gradient Linear Paint", {}},
     {"Gradient Linear Add", {}},
     {"Gradient Radial Paint", {}},
     {"Gradient Radial Add", {}},
     {"Gradient Placement", {}},
     {"Gradient Edit", {}},
     {"Timing Gate", {}},
     {"Billboards", {}},
     {"Statues", {}},
     {"Tilemap Edit", {}},
     {"Decals", {}}},
    {"SubMode", submode_options, 3, 0, {}},
    {"Save", {}},
    {"Zoom", 1, 0.125, -3, 8, {}, 0, 0},
    {"Strength", 3, 0.25, -5, 5, {}, 0, 0},
    {"Focus", 0.5, 0.03125, 0, 1, {}, 0, 0},
    {"Radius", 64, 1, 1, 128, {}, 0, 0},
    {"Spacing", 1, 0.25, 0.25, 1000, {}, 0, 0},
    {"Height", 0, 0.25, -50, 50, {}, 0, 0},
    {"New Gradient", {}},
    {"Copy Gradient", {}},
    {"Segment Type", segment_options, 2, 0, {}},
    {"Granularity", 0, 0.0625, 0, 1, {}, 0, 0},
    {"Set From Terrain", {}},
    {"Flatten", {}},
    {"Set AI Switch Point", {}},
    {"Clear AI Switch Point", {}},
    {"Tile", 0, 1, 0, 255, {}, 0, 0},
    {"Show Collidable", no_yes_options, 2, 0, {}},
    {"Snap to Gradient", {}},
    {"Spacing", 0.75, 0.0625, 0.25, 4, {}, 0, 0},
    {"Orientation", orientation_options, 5, 2, {}},
    {"Hide different", no_yes_options, 2, 0, {}},
    {"Level", level_options, 4, 2, {}},
    {"dummy", {}},
};

#define MODE_RECT(i) &editor_rows.modes[i].rect
// Indexed by item number: the 16 mode buttons come first, then the rest in editor_rows order,
// ending in a null entry. hide_mode_rows walks the range from the billboard spacing row up to, but
// not including, the dummy row.
const widget_rect *const editor_panel[EDITOR_ITEMS + 1] = {
    MODE_RECT(0), MODE_RECT(1), MODE_RECT(2), MODE_RECT(3), MODE_RECT(4), MODE_RECT(5),
    MODE_RECT(6), MODE_RECT(7), MODE_RECT(8), MODE_RECT(9), MODE_RECT(10), MODE_RECT(11),
    MODE_RECT(12), MODE_RECT(13), MODE_RECT(14), MODE_RECT(15),
    &editor_rows.submode.rect, &editor_rows.save.rect, &editor_rows.zoom.rect,
    &editor_rows.strength.rect, &editor_rows.focus.rect, &editor_rows.radius.rect,
    &editor_rows.billboard_spacing.rect, &editor_rows.height.rect, &editor_rows.new_gradient.rect,
    &editor_rows.copy_gradient.rect, &editor_rows.segment_type.rect, &editor_rows.granularity.rect,
    &editor_rows.set_from_terrain.rect, &editor_rows.flatten.rect,
    &editor_rows.set_switch_point.rect, &editor_rows.clear_switch_point.rect,
    &editor_rows.tile.rect, &editor_rows.show_collidable.rect, &editor_rows.snap_to_gradient.rect,
    &editor_rows.decal_spacing.rect, &editor_rows.orientation.rect,
    &editor_rows.hide_different.rect, &editor_rows.level.rect, &editor_rows.dummy.rect, nullptr,
};
#undef MODE_RECT

// With no terrain or no heights this is 0, so every world-per-pixel figure built on it becomes 0
// too.
float editor_extent() {
    const terrain_field *f = editor_state.terrain;
    return f && f->heights ? f->extent : 0.0f;
}

// 2^Zoom; the Zoom row holds a finite value in its range unless a key raised it past 8.
static double zoom_scale() {
    double z = editor_rows.zoom.value;
    // A non-finite Zoom counts as 1, giving a scale of 2.
    return std::exp2(std::isfinite(z) ? z : 1.0);
}

void editor_screen_to_world(float mouse_x, float mouse_y, float *x, float *z) {
    int w = view_state.width, h = view_state.height;
    // Extent 1024, Zoom 1 and height 512 give 1024 / 2 / 512 = 1 world unit per pixel, so a
    // pointer 10 pixels right of centre lands at view_centre_x + 10. Here w / 2 is integer
    // division.
    double per = h > 0 ? editor_extent() / zoom_scale() / h : 0.0;
    *x = (float)((mouse_x - w / 2) * per + editor_state.view_centre_x);
    *z = (float)((mouse_y - h / 2) * per + editor_state.view_centre_z);
}

void editor_mouse_world(float *x, float *z) {
    editor_screen_to_world((float)view_state.mouse_x, (float)view_state.mouse_y, x, z);
}

float editor_world_per_pixel() {
    int h = view_state.height;
    return h > 0 ? (float)(editor_extent() / (zoom_scale() * h)) : 0.0f;
}

float editor_marker_unit() {
    // One hundredth of the visible span, never less than 1.
    float u = (float)(editor_extent() / zoom_scale() * 0.01);
    return u > 1.0f ? u : 1.0f;
}

float editor_height_at(const terrain_field *f, float x, float z) {
    // The triangles, their alternating diagonals and the clamped border are the terrain's own.
    return f && f->heights ? terrain_height_at(f, x, z) : 0.0f;
}

float editor_normalise_yaw(float current, float a) {
    if (current >= STATUE_ROTATION_FREE_YAW) return current;
    // Wraps a into [-π, π). For a = 4: t ≈ 1.137, its fraction is 0.137, and the yaw comes out ≈
    // -2.283, which is 4 − 2π.
    double t = (a + M_PI) / (2 * M_PI);
    double f = t - std::floor(t);
    double yaw = 2 * M_PI * f - M_PI;
    // A current yaw at or below -2π stays shifted 4π lower after wrapping. A yaw at or above the
    // free value is returned unchanged.
    if (current <= -2 * M_PI) yaw -= 4 * M_PI;
    return (float)yaw;
}

int editor_keep_near(float *x, float *z) {
    const terrain_field *f = editor_state.terrain;
    return f && terrain_keep_near(f, x, z);
}

int editor_billboard_exists(int row) {
    // Checking against 0 as well keeps a negative row out even if the first file row is itself
    // negative.
    return row >= track_first_file_billboard && row >= 0 && row < track_billboards.count;
}

int editor_statue_exists(int row) {
    return row >= track_first_file_statue && row >= 0 && row < track_statues.count;
}

void editor_set_status(const char *text) {
    // Stores the pointer only, so the text must stay alive for as long as the panel shows it.
    editor_state.status = text;
}

void editor_mark_changed() {
    if (editor_state.terrain) editor_state.terrain->modified_flags = TERRAIN_CHANGED_ALL;
}

int editor_array_remove(growable_array *a, int i) {
    if (!a->items || i < 0 || i >= a->count) return 0;
    char *items = (char *)a->items;
    size_t size = (size_t)a->element_size;
    // Moves every later element down one place over element i.
    memmove(items + i * size, items + (i + 1) * size, (size_t)(a->count - i - 1) * size);
    a->count--;
    return 1;
}

int editor_array_insert(growable_array *a, int i, const void *element) {
    // i equal to count appends at the end.
    if (i < 0 || i > a->count) return 0;
    size_t size = (size_t)a->element_size;
    unsigned char copy[64];
    // Elements larger than 64 bytes are refused, since they cannot be copied into the buffer.
    if (size > sizeof copy) return 0;
    memcpy(copy, element, size);   // the element may live in the array about to grow
    if (!plyx_array_append(a, copy)) return 0;
    char *items = (char *)a->items;
    // The append has already raised count, so elements i through count − 2 move up one place to
    // free slot i.
    memmove(items + (i + 1) * size, items + i * size, (size_t)(a->count - 1 - i) * size);
    memcpy(items + i * size, copy, size);
    return 1;
}

void editor_set_tile_range(const terrain_field *f) {
    int plain = 0;
    // Counts the leading kinds whose transition code carries the kind's own index in both bits
    // 16–23 and bits 8–15, stopping at the first that doesn't.
    while (plain < f->kind_count && plain < TERRAIN_KINDS_MAX) {
        int code = f->kinds[plain].transition;
        if (((code >> 16) & 0xff) != plain || ((code >> 8) & 0xff) != plain) break;
        plain++;
    }
    slider_widget &t = editor_rows.tile;
    // With 3 such kinds the maximum is 2, and a value of 5 is cut to 2. With none, the maximum is
    // 0.
    t.maximum = plain > 1 ? plain - 1 : 0;
    if (t.value > t.maximum) t.value = t.maximum;
    // Written as a negated comparison so that a NaN value also falls back to the minimum.
    if (!(t.value >= t.minimum)) t.value = t.minimum;
}
