// Gradients: making, copying and flattening them, their profile taken from the ground, and the
// shape of a profile between its points (straight, or a curve through Curve points).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/widget_data.h"
#include "editor/ground.h"
#include "editor/state.h"
#include "terrain/terrain.h"

editor_gradient *editor_selected_gradient() {
    growable_array &a = editor_state.gradients;
    int i = editor_state.selected_gradient;
    return a.items && i >= 0 && i < a.count ? (editor_gradient *)a.items + i : nullptr;
}

editor_point *editor_gradient_points(const editor_gradient *g) {
    return (editor_point *)g->points.items;
}

uint8_t *editor_gradient_types(const editor_gradient *g) {
    return (uint8_t *)g->types.items;
}

float editor_gradient_length(const editor_gradient *g) {
    return (float)std::hypot((double)g->end_x - g->start_x, (double)g->end_z - g->start_z);
}

void editor_gradient_free(editor_gradient *g) {
    plyx_array_free(&g->points);
    plyx_array_free(&g->types);
}

// The shift that brings the span a..b (either order) within low..high: 0 when it lies within
// already, else toward the nearer side it passes.
static float shift_within(float a, float b, float low, float high) {
    float least = a < b ? a : b, most = a < b ? b : a;
    if (least < low) return low - least;
    if (most > high) return high - most;
    return 0;
}

void editor_keep_gradient_near(editor_gradient *g) {
    const terrain_field *f = editor_state.terrain;
    if (!f) return;
    float low, high;
    terrain_near_bounds(f, &low, &high);
    float dx = shift_within(g->start_x, g->end_x, low, high), dz = shift_within(g->start_z, g->end_z, low, high);
    g->start_x += dx, g->end_x += dx;
    g->start_z += dz, g->end_z += dz;
    editor_keep_near(&g->start_x, &g->start_z);
    editor_keep_near(&g->end_x, &g->end_z);
}

// Appends a point with its type, both or neither: 1 when both went in.
static int append_point(editor_gradient *g, float distance, float height, uint8_t type) {
    editor_point p = {distance, height};
    if (!plyx_array_append(&g->points, &p)) return 0;
    if (plyx_array_append(&g->types, &type)) return 1;
    g->points.count--;
    return 0;
}

static void empty_profile(editor_gradient *g) {
    g->points.count = 0;
    g->types.count = 0;
}

void editor_flatten_gradient() {
    editor_mark_changed();
    editor_gradient *g = editor_selected_gradient();
    if (g) {
        empty_profile(g);
        append_point(g, 0, 0, EDITOR_LINE);
        append_point(g, editor_gradient_length(g), 0, EDITOR_LINE);
    }
    editor_state.selected_point = -1;
}

void editor_new_gradient() {
    editor_gradient g = {};
    editor_screen_to_world((float)(view_state.width / 2), (float)(view_state.height / 2), &g.start_x,
                           &g.start_z);
    g.end_x = g.start_x + EDITOR_NEW_GRADIENT_LENGTH;
    g.end_z = g.start_z;
    editor_keep_gradient_near(&g);
    growable_array &list = editor_state.gradients;
    if (!plyx_array_init(&g.points, sizeof(editor_point), EDITOR_GRADIENT_CAPACITY) ||
        !plyx_array_init(&g.types, 1, EDITOR_GRADIENT_CAPACITY) || !plyx_array_append(&list, &g)) {
        editor_gradient_free(&g);
        return;
    }
    editor_state.selected_gradient = list.count - 1;
    editor_flatten_gradient();
}

void editor_copy_gradient() {
    int source = editor_state.selected_gradient;
    if (!editor_selected_gradient()) {
        editor_set_status("No gradient selected");
        return;
    }
    int before = editor_state.gradients.count;
    editor_new_gradient();
    if (editor_state.gradients.count == before) return;
    // The array may have moved: both by index.
    editor_gradient *list = (editor_gradient *)editor_state.gradients.items;
    editor_gradient &s = list[source], &c = list[editor_state.selected_gradient];
    double dx = (double)s.end_x - s.start_x, dz = (double)s.end_z - s.start_z;
    double length = std::hypot(dx, dz);
    // A gradient without length has the direction a new one has.
    if (length > 0) {
        dx /= length;
        dz /= length;
    } else {
        dx = 1;
        dz = 0;
    }
    c.start_x = (float)(s.start_x + EDITOR_COPY_OFFSET * dz);
    c.start_z = (float)(s.start_z - EDITOR_COPY_OFFSET * dx);
    c.end_x = (float)(s.end_x + EDITOR_COPY_OFFSET * dz);
    c.end_z = (float)(s.end_z - EDITOR_COPY_OFFSET * dx);
    editor_keep_gradient_near(&c);
    empty_profile(&c);
    const editor_point *points = editor_gradient_points(&s);
    const uint8_t *types = editor_gradient_types(&s);
    for (int i = 0; i < s.points.count && i < s.types.count; i++)
        if (!append_point(&c, points[i].distance, points[i].height, types[i])) break;
}

namespace {

// A profile being worked on: distances, heights and types side by side.
struct profile {
    std::vector<float> d, h;
    std::vector<uint8_t> type;
    double slope(size_t a, size_t b) const {
        double dd = (double)d[b] - d[a];
        return dd != 0 ? ((double)h[b] - h[a]) / dd : 0.0;
    }
    void erase(size_t i) {
        d.erase(d.begin() + (long)i);
        h.erase(h.begin() + (long)i);
        type.erase(type.begin() + (long)i);
    }
};

// Straight runs, from the far end backward: their inner points go and their first point
// becomes Line.
void thin_straight_runs(profile &p, float spacing) {
    const double tolerance = 1.0 / 8192, shortest = 2.828427 * spacing;
    long o = (long)p.d.size() - 1;
    while (o > 1) {
        long m = o - 2;
        while (m >= 0 && std::fabs(p.slope((size_t)m, (size_t)m + 1) - p.slope((size_t)m + 1, (size_t)o)) < tolerance)
            m--;
        if (o - m > 2 && (double)p.d[(size_t)o] - p.d[(size_t)m + 1] >= shortest) {
            for (long i = o - 1; i > m + 1; i--) p.erase((size_t)i);
            p.type[(size_t)m + 1] = EDITOR_LINE;
            o = m + 1;
        } else {
            o--;
        }
    }
}

// Curve points that lie within a growing tolerance of the line through their neighbours go.
void thin_curves(profile &p) {
    for (double e = 1.0 / 128; e <= 0.25; e *= 2)
        for (long a = (long)p.d.size() - 2; a >= 1; a--) {
            size_t i = (size_t)a;
            if (p.type[i] != EDITOR_CURVE || p.type[i - 1] != EDITOR_CURVE) continue;
            double line = p.h[i - 1] + p.slope(i - 1, i + 1) * ((double)p.d[i] - p.d[i - 1]);
            if (std::fabs(p.h[i] - line) < e) p.erase(i);
        }
}

}  // namespace

void editor_set_from_terrain() {
    editor_gradient *g = editor_selected_gradient();
    terrain_field *f = editor_state.terrain;
    if (!g || !f || !f->heights) return;
    double length = editor_gradient_length(g), s = f->spacing;
    if (length == 0) {
        editor_set_status("Gradient has no length");
        return;
    }
    // Every spacing along the line and its end: no more than the profile may hold.
    if (!(s > 0) || !(length / s <= EDITOR_PROFILE_POINTS_MAX - 1)) {
        editor_set_status("Gradient too long");
        return;
    }
    editor_mark_changed();
    profile p;
    double ux = ((double)g->end_x - g->start_x) / length, uz = ((double)g->end_z - g->start_z) / length;
    auto sample = [&](double d) {
        float x = (float)(g->start_x + ux * d), z = (float)(g->start_z + uz * d);
        p.d.push_back((float)d);
        p.h.push_back(editor_sample_height(f, f->k, x, z));
        p.type.push_back(EDITOR_CURVE);
    };
    for (long i = 0; (double)i * s < length; i++) sample((double)i * s);
    p.d.push_back((float)length);
    p.h.push_back(editor_sample_height(f, f->k, g->end_x, g->end_z));
    p.type.push_back(EDITOR_CURVE);
    thin_straight_runs(p, (float)s);
    thin_curves(p);
    empty_profile(g);
    for (size_t i = 0; i < p.d.size(); i++)
        if (!append_point(g, p.d[i], p.h[i], p.type[i])) break;
    editor_state.selected_point = -1;
}

// The slope of segment a..b of a profile: 0 over no distance.
static float segment_slope(const editor_point *points, int a, int b) {
    float dd = points[b].distance - points[a].distance;
    return dd != 0 ? (points[b].height - points[a].height) / dd : 0.0f;
}

float editor_gradient_slope(int i) {
    const editor_gradient *g = editor_selected_gradient();
    if (!g) return 0;
    int n = g->points.count < g->types.count ? g->points.count : g->types.count;
    if (n < 2) return 0;
    const editor_point *points = editor_gradient_points(g);
    const uint8_t *types = editor_gradient_types(g);
    if (i < 1) return segment_slope(points, 0, 1);
    if (i >= n - 1) return segment_slope(points, n - 2, n - 1);
    if (types[i - 1] != EDITOR_CURVE) return segment_slope(points, i - 1, i);
    if (types[i] != EDITOR_CURVE) return segment_slope(points, i, i + 1);
    return (segment_slope(points, i - 1, i) + segment_slope(points, i, i + 1)) / 2;
}

float editor_gradient_curve(int i, float f) {
    const editor_gradient *g = editor_selected_gradient();
    if (!g || g->points.count < 1) return 0;
    const editor_point *points = editor_gradient_points(g);
    int last = g->points.count - 1;
    if (i >= last) return points[last].height;
    if (i < 0) return points[0].height;
    float span = points[i + 1].distance - points[i].distance;
    float h0 = points[i].height, h1 = points[i + 1].height;
    float m0 = editor_gradient_slope(i) * span, m1 = editor_gradient_slope(i + 1) * span;
    return h0 + m0 * f + (3 * (h1 - h0) - 2 * m0 - m1) * f * f + (m0 + m1 + 2 * (h0 - h1)) * f * f * f;
}

// The line clipped against the widened box, one pair of slabs at a time: the part of the line
// from t0 to t1 (0 start, 1 end) lies inside every slab so far.
int editor_gradient_in_view(const editor_gradient *g, float centre_x, float centre_z, float half_x, float half_z,
                            float reach) {
    double t0 = 0, t1 = 1;
    auto slab = [&](double start, double end, double low, double high) {
        double d = end - start;
        if (d == 0) return start >= low && start <= high;
        double a = (low - start) / d, b = (high - start) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    return slab(g->start_x, g->end_x, (double)centre_x - half_x - reach, (double)centre_x + half_x + reach) &&
           slab(g->start_z, g->end_z, (double)centre_z - half_z - reach, (double)centre_z + half_z + reach);
}
