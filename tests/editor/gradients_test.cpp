// Gradients on small fields in memory: a new one, a copy, Flatten, the profile taken from the
// ground (Set From Terrain), and the profile's slopes and curves between its points.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "tests/editor/editor_fixture.h"

namespace {

// 129 x 129 samples 2 ft apart (extent 256), the ground given in world feet.
editor_field world_field(const std::function<float(float x, float z)> &ground) {
    return editor_field(129, 2.0f, [ground](int x, int z) { return ground(2.0f * x, 2.0f * z); });
}

std::vector<editor_point> profile(const editor_gradient &g) {
    const editor_point *p = editor_gradient_points(&g);
    return std::vector<editor_point>(p, p + g.points.count);
}

std::vector<uint8_t> types(const editor_gradient &g) {
    const uint8_t *t = editor_gradient_types(&g);
    return std::vector<uint8_t>(t, t + g.types.count);
}

}  // namespace

// A new gradient starts under the window's centre and runs 50 ft in +x, flat and selected.
TEST(editor_gradients, NewCopyAndFlatten) {
    editor_field f(129, 2.0f, [](int, int) { return 0.0f; });
    EXPECT_EQ(editor_state.view_centre_x, 128);
    editor_state.view_centre_x = 100;
    view_state.width = 1025;   // the integer half: pixel 512
    editor_new_gradient();
    ASSERT_EQ(editor_state.gradients.count, 1);
    const editor_gradient &g = *editor_selected_gradient();
    EXPECT_FLOAT_EQ(g.start_x, 100);
    EXPECT_FLOAT_EQ(g.start_z, 128);
    EXPECT_FLOAT_EQ(g.end_x, 150);
    EXPECT_FLOAT_EQ(g.end_z, 128);
    std::vector<editor_point> flat = profile(g);
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[1].distance, 50);
    EXPECT_EQ(types(g), (std::vector<uint8_t>{EDITOR_LINE, EDITOR_LINE}));
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);

    // A copy 10 ft to the side of a gradient heading (0.6, 0.8), with its profile.
    editor_test_gradient(0, 0, 30, 40, {{0, 1}, {20, 3}, {50, 2}}, {EDITOR_CURVE, EDITOR_LINE, EDITOR_CURVE});
    editor_state.selected_point = 1;
    editor_copy_gradient();
    ASSERT_EQ(editor_state.gradients.count, 3);
    EXPECT_EQ(editor_state.selected_gradient, 2);
    const editor_gradient &c = *editor_selected_gradient();
    EXPECT_FLOAT_EQ(c.start_x, 8);
    EXPECT_FLOAT_EQ(c.start_z, -6);
    EXPECT_FLOAT_EQ(c.end_x, 38);
    EXPECT_FLOAT_EQ(c.end_z, 34);
    ASSERT_EQ(c.points.count, 3);
    EXPECT_EQ(profile(c)[1].height, 3);
    EXPECT_EQ(types(c), (std::vector<uint8_t>{EDITOR_CURVE, EDITOR_LINE, EDITOR_CURVE}));
    EXPECT_EQ(editor_state.selected_point, -1);

    // A gradient without length is copied as if it pointed along +x.
    editor_test_gradient(5, 5, 5, 5);
    editor_copy_gradient();
    const editor_gradient &z = *editor_selected_gradient();
    EXPECT_EQ(z.start_x, 5);
    EXPECT_EQ(z.start_z, -5);
    EXPECT_EQ(z.end_x, 5);
    EXPECT_EQ(z.end_z, -5);

    // Flatten: (0, 0) and (length, 0), both Line.
    editor_test_gradient(0, 0, 30, 40, {{0, 1}, {20, 3}, {50, 2}}, {EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE});
    editor_state.selected_point = 2;
    f->modified_flags = 0;
    editor_flatten_gradient();
    const editor_gradient &l = *editor_selected_gradient();
    ASSERT_EQ(l.points.count, 2);
    EXPECT_EQ(profile(l)[0].height, 0);
    EXPECT_EQ(profile(l)[1].distance, 50);
    EXPECT_EQ(profile(l)[1].height, 0);
    EXPECT_EQ(types(l), (std::vector<uint8_t>{EDITOR_LINE, EDITOR_LINE}));
    EXPECT_EQ(editor_state.selected_point, -1);
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);

    // Without a selection there is nothing to copy.
    editor_state.selected_gradient = -1;
    int count = editor_state.gradients.count;
    editor_copy_gradient();
    EXPECT_STREQ(editor_state.status, "No gradient selected");
    EXPECT_EQ(editor_state.gradients.count, count);
}

TEST(editor_gradients, SetFromTerrainFollowsTheGround) {
    // A ramp of 1 in 4 up to x = 60, then a hill 10 ft high over the next 50 ft.
    auto ground = [](float x, float) {
        if (x <= 60) return 0.25f * x;
        if (x <= 110) return 15 + 10 * std::sin(float(M_PI) * (x - 60) / 50);
        return 15.0f;
    };
    editor_field f = world_field(ground);

    // Shorter than one spacing: its two ends.
    editor_gradient &a = editor_test_gradient(10.5f, 7, 12, 7);
    editor_set_from_terrain();
    std::vector<editor_point> p = profile(a);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].distance, 0);
    EXPECT_FLOAT_EQ(p[0].height, terrain_height_at(f.field.get(), 10.5f, 7));
    EXPECT_FLOAT_EQ(p[1].distance, 1.5f);
    EXPECT_FLOAT_EQ(p[1].height, terrain_height_at(f.field.get(), 12, 7));
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);

    // The straight ramp thins to its two ends, the first a Line point.
    editor_gradient &r = editor_test_gradient(10, 20, 50, 20);
    editor_state.selected_point = 0;
    editor_set_from_terrain();
    p = profile(r);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FLOAT_EQ(p[0].height, 2.5f);
    EXPECT_FLOAT_EQ(p[1].distance, 40);
    EXPECT_FLOAT_EQ(p[1].height, 12.5f);
    EXPECT_EQ(types(r)[0], EDITOR_LINE);
    EXPECT_EQ(editor_state.selected_point, -1);

    // The ramp, then the hill: the ramp stays one straight segment, the hill Curve points.
    editor_gradient &h = editor_test_gradient(10, 20, 110, 20);
    editor_set_from_terrain();
    p = profile(h);
    std::vector<uint8_t> t = types(h);
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(t[0], EDITOR_LINE);
    EXPECT_FLOAT_EQ(p[1].distance, 50);
    int curves = 0;
    for (size_t i = 1; i + 1 < p.size(); i++) {
        EXPECT_GT(p[i].distance, p[i - 1].distance);
        curves += t[i] == EDITOR_CURVE;
    }
    EXPECT_GE(curves, 3);
    EXPECT_FLOAT_EQ(p.back().distance, 100);
    EXPECT_FLOAT_EQ(p.back().height, 15);
    // The kept points lie on the ground.
    for (const editor_point &q : p) EXPECT_NEAR(q.height, ground(10 + q.distance, 20), 1e-4) << q.distance;

    // No length: the profile stays.
    editor_gradient &z = editor_test_gradient(30, 30, 30, 30, {{0, 4}, {0, 5}}, {EDITOR_CURVE, EDITOR_CURVE});
    editor_set_from_terrain();
    EXPECT_STREQ(editor_state.status, "Gradient has no length");
    ASSERT_EQ(z.points.count, 2);
    EXPECT_EQ(profile(z)[1].height, 5);

    // More points than a profile may hold: refused.
    editor_gradient &l = editor_test_gradient(0, 0, 131072, 0, {{0, 1}, {5, 2}});
    editor_set_from_terrain();
    EXPECT_STREQ(editor_state.status, "Gradient too long");
    ASSERT_EQ(l.points.count, 2);
    EXPECT_EQ(profile(l)[1].height, 2);
}

TEST(editor_gradients, ProfileSlopesAndCurves) {
    editor_field f(129, 2.0f, [](int, int) { return 0.0f; });
    EXPECT_EQ(editor_gradient_slope(0), 0);   // no gradient
    EXPECT_EQ(editor_gradient_curve(0, 0.5f), 0);
    editor_test_gradient(0, 0, 40, 0, {{0, 2}}, {EDITOR_CURVE});
    EXPECT_EQ(editor_gradient_slope(0), 0);   // one point: no segment
    EXPECT_EQ(editor_gradient_curve(0, 0.5f), 2);

    // Slopes by the types around a point.
    editor_test_gradient(0, 0, 40, 0, {{0, 0}, {10, 5}, {20, 5}, {40, 0}},
                         {EDITOR_LINE, EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE});
    EXPECT_FLOAT_EQ(editor_gradient_slope(-1), 0.5f);   // before the first: the first segment
    EXPECT_FLOAT_EQ(editor_gradient_slope(1), 0.5f);    // after a Line point: the segment into it
    EXPECT_FLOAT_EQ(editor_gradient_slope(2), (0 + -0.25f) / 2);   // between Curve points: the mean
    EXPECT_FLOAT_EQ(editor_gradient_slope(3), -0.25f);  // the last: the last segment
    EXPECT_FLOAT_EQ(editor_gradient_slope(9), -0.25f);

    // Every segment meets its end heights.
    for (int i = 0; i < 3; i++) {
        const editor_point *p = editor_gradient_points(editor_selected_gradient());
        EXPECT_FLOAT_EQ(editor_gradient_curve(i, 0), p[i].height) << i;
        EXPECT_FLOAT_EQ(editor_gradient_curve(i, 1), p[i + 1].height) << i;
    }
    EXPECT_EQ(editor_gradient_curve(3, 0.5f), 0);   // the last point

    // All Curve: the same slope on both sides of every inner point.
    editor_test_gradient(0, 0, 50, 0, {{0, 0}, {10, 4}, {25, 1}, {30, 6}, {50, 2}},
                         {EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE});
    const editor_point *p = editor_gradient_points(editor_selected_gradient());
    const float e = 1e-3f;
    for (int i = 1; i < 4; i++) {
        float left = (editor_gradient_curve(i - 1, 1) - editor_gradient_curve(i - 1, 1 - e)) /
                     (e * (p[i].distance - p[i - 1].distance));
        float right = (editor_gradient_curve(i, e) - editor_gradient_curve(i, 0)) / (e * (p[i + 1].distance - p[i].distance));
        EXPECT_NEAR(left, right, 0.01) << i;
        EXPECT_NEAR(left, editor_gradient_slope(i), 0.01) << i;
    }

    // Points at one distance: slope 0 there and finite heights throughout.
    editor_test_gradient(0, 0, 10, 0, {{0, 0}, {5, 3}, {5, 7}, {10, 1}},
                         {EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE, EDITOR_CURVE});
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(std::isfinite(editor_gradient_slope(i))) << i;
        for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_TRUE(std::isfinite(editor_gradient_curve(i, t))) << i << " " << t;
    }
    EXPECT_FLOAT_EQ(editor_gradient_curve(1, 1), 7);
}

// The editor's height query is the ground's own surface, outside the field too.
TEST(editor_gradients, HeightAtIsTheGroundsSurface) {
    editor_field f(33, 1.5f, [](int x, int z) { return (float)((x * 7 + z * 13) % 11) - 3.0f * (x & 1); });
    const float points[][2] = {{0, 0},     {1.5f, 0},  {0.7f, 0.2f},  {0.2f, 0.7f},   {2.9f, 4.4f},
                               {47.9f, 1}, {48, 48},   {-5, 10},      {10, -3},       {60, 60},
                               {13.37f, 22.1f}, {30.01f, 29.99f}, {4.5f, 4.5f}, {20.25f, 3.75f}};
    for (const auto &q : points)
        EXPECT_EQ(editor_height_at(f.field.get(), q[0], q[1]), terrain_height_at(f.field.get(), q[0], q[1]))
            << q[0] << ", " << q[1];
}

// Screen and world: the view centre under the window's centre, extent / 2^Zoom across its
// height; the marker unit a hundredth of that, never below one foot.
TEST(editor_gradients, ScreenPointsAndMarkerUnit) {
    editor_field f(129, 2.0f, [](int, int) { return 0.0f; });
    float x, z;
    editor_screen_to_world(512, 384, &x, &z);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(z, 128);
    editor_screen_to_world(512 + 300, 384 - 768 / 2, &x, &z);   // Zoom 1: 128 ft across 768 pixels
    EXPECT_FLOAT_EQ(x, 178);
    EXPECT_FLOAT_EQ(z, 64);
    EXPECT_FLOAT_EQ(editor_marker_unit(), 1.28f);
    editor_rows.zoom.value = -3;
    EXPECT_FLOAT_EQ(editor_marker_unit(), 20.48f);
    editor_rows.zoom.value = 8;
    EXPECT_EQ(editor_marker_unit(), 1);
    editor_rows.zoom.value = 12;   // "=" goes past the slider's end
    EXPECT_EQ(editor_marker_unit(), 1);
    EXPECT_FLOAT_EQ(editor_world_per_pixel(), 256.0f / 4096 / 768);
    editor_rows.zoom.value = 1;
}

// The drawing's culling: a view of half sizes 100 x 50 about (500, 300), marks reaching 4 units
// from the line. Lines inside, crossing or grazing the box are drawn; lines beside it, beyond
// its corner or past the reach are not, however long.
TEST(editor_gradients, OnlyGradientsInViewAreDrawn) {
    const struct {
        float x0, z0, x1, z1;
        int drawn;
    } cases[] = {
        {490, 290, 510, 310, 1},       // wholly inside
        {0, 300, 10000, 300, 1},       // crosses from far left to far right
        {500, -1e6f, 500, 1e6f, 1},    // crosses top to bottom
        {603, 0, 603, 1000, 1},        // beside the right edge, within the reach
        {605, 0, 605, 1000, 0},        // beside the right edge, past the reach
        {400, 240, 400, 240, 0},       // a point above the top edge
        {500, 300, 500, 300, 1},       // a point at the centre
        {380, 300, 395, 300, 0},       // ends short of the left edge
        {380, 300, 397, 300, 1},       // ends within the reach
        {0, 0, 1000, 0, 0},            // far above
        {550, 0, 700, 300, 0},         // passes beyond a corner, though its box meets the view
        {600, 300, 700, 100, 1},       // from inside outward
        {-1e6f, -1e6f, 1e6f, 1e6f, 0}, // the diagonal z = x passes far from the view
        {-1e6f, -1e6f - 200, 1e6f, 1e6f - 200, 1},   // z = x - 200 crosses the centre
    };
    for (const auto &c : cases) {
        editor_gradient g{};
        g.start_x = c.x0, g.start_z = c.z0, g.end_x = c.x1, g.end_z = c.z1;
        EXPECT_EQ(editor_gradient_in_view(&g, 500, 300, 100, 50, 4), c.drawn)
            << c.x0 << "," << c.z0 << " - " << c.x1 << "," << c.z1;
        std::swap(g.start_x, g.end_x);
        std::swap(g.start_z, g.end_z);
        EXPECT_EQ(editor_gradient_in_view(&g, 500, 300, 100, 50, 4), c.drawn) << "reversed";
    }
}
