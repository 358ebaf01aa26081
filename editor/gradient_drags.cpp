// Gradients under the pointer: picking a gradient by its ends, picking or inserting a profile
// point on the profile graph, and the held drags that move the ends and the points.
#include <cmath>

#include "editor/ground.h"
#include "editor/state.h"
#include "terrain/terrain.h"

namespace {

int within(float x, float z, double px, double pz, float r) {
    return std::hypot((double)x - px, (double)z - pz) <= r;
}

// Points and types held in step (a file may have left them apart).
int profile_count(const editor_gradient *g) {
    return g->points.count < g->types.count ? g->points.count : g->types.count;
}

// Granularity g: v rounded to the nearest multiple of g (as it is for 0).
float granular(float v) {
    double g = editor_rows.granularity.value;
    if (!(g > 0) || !std::isfinite(g)) return v;
    return (float)(std::floor(v / g + 0.5) * g);
}

// The Segment Type row shows a point's type.
void show_type(uint8_t type) {
    editor_rows.segment_type.current = type == EDITOR_CURVE ? 1 : 0;
}

}  // namespace

float editor_pick_radius() {
    return editor_marker_unit() * 0.5f;
}

int editor_gradient_is_plain(const editor_gradient *g) {
    if (g->points.count > 2) return 0;
    const editor_point *p = editor_gradient_points(g);
    for (int i = 0; i < g->points.count; i++)
        if (p[i].height != 0) return 0;
    return 1;
}

void editor_pick_gradient() {
    float x, z, r = editor_pick_radius();
    editor_mouse_world(&x, &z);
    const editor_gradient *list = (const editor_gradient *)editor_state.gradients.items;
    for (int i = 0; list && i < editor_state.gradients.count; i++)
        if (within(x, z, list[i].start_x, list[i].start_z, r) || within(x, z, list[i].end_x, list[i].end_z, r)) {
            editor_state.selected_gradient = i;
            editor_state.selected_point = -1;
        }
}

void editor_press_gradient() {
    const editor_gradient *g = editor_selected_gradient();
    if (!g) return;
    float x, z, r = editor_pick_radius();
    editor_mouse_world(&x, &z);
    if (within(x, z, g->start_x, g->start_z, r)) {
        editor_state.drag_state = 1;
    } else if (within(x, z, g->end_x, g->end_z, r)) {
        editor_state.drag_state = 2;
    } else {
        editor_state.drag_state = 0;
        editor_pick_gradient();
    }
}

void editor_pick_profile_point() {
    editor_gradient *g = editor_selected_gradient();
    if (!g) return;
    editor_state_record &s = editor_state;
    float x, z, r = editor_pick_radius();
    editor_mouse_world(&x, &z);
    editor_point *p = editor_gradient_points(g);
    uint8_t *types = editor_gradient_types(g);
    int count = profile_count(g);
    // A point of the graph: (start x + distance, start z - height).
    for (int i = 0; i < count; i++)
        if (within(x, z, g->start_x + p[i].distance, g->start_z - p[i].height, r)) {
            s.selected_point = i;
            s.drag_state = 1;
            show_type(types[i]);
            return;
        }
    s.drag_state = 0;
    for (int i = 1; i < count; i++) {
        if (!(g->start_x + p[i - 1].distance < x && x < g->start_x + p[i].distance)) continue;
        editor_point point = {x - g->start_x, g->start_z - z};
        uint8_t type = types[i - 1];
        if (!editor_array_insert(&g->points, i, &point)) return;
        if (!editor_array_insert(&g->types, i, &type)) {
            editor_array_remove(&g->points, i);
            return;
        }
        s.selected_point = i;
        s.drag_state = 1;
        show_type(type);
        return;
    }
}

void editor_drag_gradient(float x, float z) {
    editor_gradient *g = editor_selected_gradient();
    int state = editor_state.drag_state;
    if (!g || (state != 1 && state != 2) || !std::isfinite(x) || !std::isfinite(z)) return;
    editor_mark_changed();
    int plain = editor_gradient_is_plain(g);
    // Every end stays where the "edinfo" reader takes it.
    if (state == 1) {
        // A plain gradient's start moves alone; any other moves whole, stopping at the bound.
        if (plain) {
            editor_keep_near(&x, &z);
            g->start_x = x, g->start_z = z;
            return;
        }
        float dx = x - g->start_x, dz = z - g->start_z;
        g->start_x = x, g->start_z = z;
        g->end_x += dx, g->end_z += dz;
        editor_keep_gradient_near(g);
        return;
    }
    if (plain) {
        editor_keep_near(&x, &z);
        g->end_x = x, g->end_z = z;
        return;
    }
    // The end turns about the start, as far from it as the profile is long; on the start itself
    // there is no direction to turn to, and an end beyond the bound keeps its last place.
    double vx = (double)x - g->start_x, vz = (double)z - g->start_z, length = std::hypot(vx, vz);
    if (!(length > 0) || g->points.count < 1) return;
    double profile = editor_gradient_points(g)[g->points.count - 1].distance;
    float end_x = (float)(g->start_x + vx / length * profile), end_z = (float)(g->start_z + vz / length * profile);
    const terrain_field *f = editor_state.terrain;
    if (f && !terrain_near(f, end_x, end_z)) return;
    g->end_x = end_x;
    g->end_z = end_z;
}

void editor_drag_profile_point(float x, float z) {
    editor_state_record &s = editor_state;
    editor_gradient *g = editor_selected_gradient();
    int i = s.selected_point;
    if (s.drag_state != 1 || !g || i < 0 || i >= profile_count(g) || !std::isfinite(x) || !std::isfinite(z))
        return;
    editor_mark_changed();
    editor_point *p = editor_gradient_points(g);
    float distance = granular(x - g->start_x), height = granular(g->start_z - z);
    // The ends keep their distance.
    if (i == 0 || i == profile_count(g) - 1) {
        p[i].height = height;
        return;
    }
    if (p[i - 1].distance < distance && distance < p[i + 1].distance) {
        p[i] = {distance, height};
        return;
    }
    // Dragged past a neighbour: the point goes.
    editor_array_remove(&g->points, i);
    editor_array_remove(&g->types, i);
    s.drag_state = 0;
    s.selected_point = -1;
}
