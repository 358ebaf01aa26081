// The heights the editor reads: the ground on the mesh of a coarser level, the selected
// gradient's profile at a distance and at map points in the linear and radial modes, and the
// picks of gradients and profile points under the pointer.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/ground_fixture.h"

namespace {

float grid(terrain_field *f, int c, int r) {
    return f->heights[c + (size_t)f->n * r];
}

}  // namespace

// At level k a grid point is its sample; at level k - 1 a point halfway along a coarse edge is
// the mean of the edge's corners, and a cell's centre the mean of its diagonal's ends (the
// diagonal alternating with the coarse cell's parity).
TEST(editor_heights, LevelOfDetailMesh) {
    editor_field e = ground_field(ground_bumpy);
    terrain_field *f = e.field.get();
    ASSERT_EQ(f->k, 6);
    for (int c : {0, 1, 17, 64, 127, 128})
        for (int r : {0, 3, 50, 128}) EXPECT_EQ(editor_lod_height_at_point(f, 6, c, r), grid(f, c, r)) << c << " " << r;
    struct mean_case {
        int c, r;            // the point
        int a[2], b[2];      // the two samples it lies between at level 5
    } cases[] = {
        {1, 0, {0, 0}, {2, 0}},       {0, 1, {0, 0}, {0, 2}},       {21, 40, {20, 40}, {22, 40}},
        {20, 41, {20, 40}, {20, 42}}, {128, 63, {128, 62}, {128, 64}}, {1, 1, {0, 0}, {2, 2}},
        {3, 1, {4, 0}, {2, 2}},       {3, 3, {2, 2}, {4, 4}},       {5, 3, {6, 2}, {4, 4}},
    };
    for (const mean_case &m : cases) {
        float expected = (grid(f, m.a[0], m.a[1]) + grid(f, m.b[0], m.b[1])) / 2;
        EXPECT_FLOAT_EQ(editor_lod_height_at_point(f, 5, m.c, m.r), expected) << m.c << " " << m.r;
    }
    // At level k the world-point form is the ground's own surface, beyond the field too.
    const float points[][2] = {{0, 0},        {2, 0},         {1.4f, 0.2f},   {0.2f, 1.4f},  {33.3f, 71.9f},
                               {255.9f, 0.1f}, {256, 256},    {-7, 30},       {30, 300},     {100.5f, 100.5f},
                               {61.25f, 3.75f}, {1e9f, -1e9f}, {-3e38f, 5},    {127.99f, 64.01f}};
    for (const auto &q : points)
        EXPECT_FLOAT_EQ(editor_sample_height(f, 6, q[0], q[1]), terrain_height_at(f, q[0], q[1]))
            << q[0] << ", " << q[1];
    // A level-5 cell 4 ft wide: its height halfway along an edge at world (2, 0).
    EXPECT_FLOAT_EQ(editor_sample_height(f, 5, 2, 0), (grid(f, 0, 0) + grid(f, 2, 0)) / 2);
}

// The profile: the first height before it, the last after it, straight Line segments and the
// curve of a Curve point inside its own segment; linear distances along the line, radial ones
// from the start (behind it, from the line through it).
TEST(editor_heights, GradientHeights) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    editor_test_gradient(100, 100, 150, 100, {{0, 2}, {10, 12}, {20, 2}, {50, 8}},
                         {EDITOR_CURVE, EDITOR_LINE, EDITOR_LINE, EDITOR_LINE});
    // The curve of segment 0: tangents from the slopes at points 0 and 1 (1 and -1 per foot).
    float curve = editor_gradient_curve(0, 0.5f);
    EXPECT_FLOAT_EQ(curve, 9.5f);
    struct profile_case {
        float d, height;
    } profile[] = {{-5, 2}, {0, 2}, {5, curve}, {15, 7}, {20, 2}, {35, 5}, {50, 8}, {80, 8}};
    for (const profile_case &c : profile) EXPECT_FLOAT_EQ(editor_profile_height(c.d), c.height) << c.d;

    struct map_case {
        float x, z, linear, radial;
    } map[] = {
        {115, 100, 7, 7},   {130, 140, 4, 8},    // beside the line: along it, or out from the start
        {90, 100, 2, 2},    {80, 110, 2, 12},    // behind the start: on the axis the profile at 0,
                                                 // beside it the distance from the line
        {170, 100, 8, 8},   {130, 40, 4, 8},
    };
    for (const map_case &c : map) {
        EXPECT_FLOAT_EQ(editor_linear_gradient_height(c.x, c.z), c.linear) << c.x << " " << c.z;
        EXPECT_FLOAT_EQ(editor_radial_gradient_height(c.x, c.z), c.radial) << c.x << " " << c.z;
    }

    // Degenerate profiles: no point gives 0, one point its height, segments of no length are
    // skipped, a gradient of no length measures every point at distance 0.
    editor_gradient &g = editor_test_gradient(100, 100, 100, 100, {{0, 4}, {0, 9}});
    EXPECT_EQ(editor_linear_gradient_height(130, 77), 9);
    EXPECT_EQ(editor_radial_gradient_height(130, 100), 9);
    g.points.count = g.types.count = 1;
    EXPECT_EQ(editor_linear_gradient_height(130, 77), 4);
    g.points.count = g.types.count = 0;
    EXPECT_EQ(editor_linear_gradient_height(130, 77), 0);
    EXPECT_EQ(editor_radial_gradient_height(130, 77), 0);
    editor_test_gradient(0, 0, 10, 0, {{0, 1}, {5, 3}, {5, 6}, {10, 2}}, {EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE});
    for (float d : {0.0f, 4.9f, 5.0f, 5.1f, 9.0f}) EXPECT_TRUE(std::isfinite(editor_profile_height(d))) << d;
    EXPECT_FLOAT_EQ(editor_profile_height(5), 6);
    editor_state.selected_gradient = -1;
    EXPECT_EQ(editor_profile_height(3), 0);
    EXPECT_EQ(editor_linear_gradient_height(3, 3), 0);
}

// Gradient Placement's pick: the later of two gradients with an end under the pointer; none
// near keeps the selection.
TEST(editor_heights, PickGradient) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    editor_test_gradient(100, 100, 120, 128);
    editor_test_gradient(120, 128, 150, 110);
    editor_test_gradient(60, 60, 70, 60);
    ground_point(120, 128);
    editor_pick_gradient();
    EXPECT_EQ(editor_state.selected_gradient, 1);
    // Just within the pick radius (0.64 ft at Zoom 1) of the first one's start.
    editor_state.selected_point = 3;
    ground_point(100, 100.5);
    editor_pick_gradient();
    EXPECT_EQ(editor_state.selected_gradient, 0);
    EXPECT_EQ(editor_state.selected_point, -1);
    ground_point(100, 101);
    editor_pick_gradient();
    EXPECT_EQ(editor_state.selected_gradient, 0);
}

// Gradient Edit's pick on the profile graph: a point within the pick radius, else a new point
// strictly between two distances with the type of the point before it; nothing left of the
// first, right of the last, or exactly above a point.
TEST(editor_heights, PickOrInsertProfilePoint) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    editor_gradient &g = editor_test_gradient(100, 128, 140, 128, {{0, 0}, {20, 0}, {40, 0}},
                                              {EDITOR_LINE, EDITOR_CURVE, EDITOR_LINE});
    struct pick_case {
        double x, z;
        int selected, drag, count;
    } cases[] = {
        {95, 125, -1, 0, 3},   {145, 125, -1, 0, 3},   // left of the first, right of the last
        {120, 120, -1, 0, 3},                          // above point 1's distance, out of reach
        {120, 127.5, 1, 1, 3},                         // point 1 within reach
        {110, 125, 1, 1, 4},                           // between 0 and 1: inserted as 1
    };
    for (const pick_case &c : cases) {
        editor_state.selected_point = -1;
        editor_state.drag_state = 5;
        ground_point(c.x, c.z);
        editor_pick_profile_point();
        EXPECT_EQ(editor_state.selected_point, c.selected) << c.x << " " << c.z;
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.x << " " << c.z;
        EXPECT_EQ(g.points.count, c.count) << c.x << " " << c.z;
    }
    const editor_point *p = editor_gradient_points(&g);
    EXPECT_FLOAT_EQ(p[1].distance, 10);
    EXPECT_FLOAT_EQ(p[1].height, 3);
    EXPECT_EQ(g.types.count, 4);
    EXPECT_EQ(editor_gradient_types(&g)[1], EDITOR_LINE);
    EXPECT_EQ(editor_gradient_types(&g)[2], EDITOR_CURVE);
    // The Segment Type row shows the picked point's type.
    ground_point(120, 128);
    editor_pick_profile_point();
    EXPECT_EQ(editor_state.selected_point, 2);
    EXPECT_EQ(editor_rows.segment_type.current, 1);
}
