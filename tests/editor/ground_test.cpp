// The ground tools through the editor's own input, on fields in memory: the brush of Raise,
// Lower, Smooth, Smudge and the gradient paint modes with its cadence, Focus, Strength and
// SubMode; Snap; the drags of gradient ends and profile points; the objects on the ground; and
// the hostile cases (degenerate gradients, far pointers, the edit lock).
#include <gtest/gtest.h>

#include <cmath>

#include "race/flaggers.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/timing.h"
#include "race/track.h"
#include "tests/editor/ground_fixture.h"

namespace {

// The brush at start-up: Radius 64 pixels at 1/6 ft a pixel.
const double OUTER = 64.0 / 6, INNER = 32.0 / 6;

double weight_at(double d, double inner, double outer) {
    if (d >= outer) return 0;
    if (d < inner) return 1;
    double t = (d - inner) / (outer - inner);
    return 2 * t * t * t - 3 * t * t + 1;
}

double from_centre(int c, int r, double x = 128, double z = 128) {
    return std::hypot(c * 2.0 - x, r * 2.0 - z);
}

void set_mode(int mode) {
    editor_state.mode = mode;
}

}  // namespace

// One Raise stroke at Strength 3: 8 ft inside Ri, the smooth falloff out to R, nothing beyond;
// the brush runs at the press and every 32nd tick, and passing again before the release changes
// nothing.
TEST(editor_ground, RaisePlateauAndEdge) {
    editor_field e = ground_field([](int, int) { return 1.0f; });
    terrain_field *f = e.field.get();
    ground_stroke(128, 128, 1, 0, 0, false);
    EXPECT_STREQ(editor_state.status, "Update needed!");
    EXPECT_EQ(editor_state.pending, 1);
    for (int r = 0; r < GROUND_N; r++)
        for (int c = 0; c < GROUND_N; c++) {
            double d = from_centre(c, r), h = ground_at(f, c, r);
            if (d < INNER) ASSERT_EQ(h, 9) << c << " " << r;
            else if (d >= OUTER) ASSERT_EQ(h, 1) << c << " " << r;
            else ASSERT_NEAR(h, 1 + 8 * weight_at(d, INNER, OUTER), 1e-5) << c << " " << r;
        }
    EXPECT_NEAR(ground_at(f, 68, 64), 5, 1e-5);   // 8 ft out: half the amount
    // Held on the same spot: the stroke passes again and has already made that change.
    std::vector<float> raised = ground_heights(f);
    for (int t = 0; t < 100; t++) editor_update();
    EXPECT_EQ(ground_changed(f, raised), 0);
    editor_handle_key(EDITOR_TEST_CLICK, 0);
    EXPECT_STREQ(editor_state.status, "OK");
    EXPECT_EQ(editor_state.pending, 0);
    EXPECT_EQ(editor_state.line_anchor_x, -1);
    // A new stroke after the release raises again.
    ground_stroke(128, 128, 1);
    EXPECT_EQ(ground_at(f, 64, 64), 17);
}

// Focus 1 acts fully out to R; Focus 0 falls from the centre; "Raise Only" keeps Lower from
// changing anything; Lower sinks by the amount.
TEST(editor_ground, FocusAndSubMode) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    terrain_field *f = e.field.get();
    struct focus_case {
        double focus;
        double x;
    } cases[] = {{1, 60}, {0, 190}};
    for (const focus_case &fc : cases) {
        editor_rows.focus.value = fc.focus;
        ground_stroke(fc.x, 128, 1);
        for (int r = 50; r < 80; r++)
            for (int c = 0; c < GROUND_N; c++) {
                double d = from_centre(c, r, fc.x);
                if (d > OUTER + 2) continue;
                ASSERT_NEAR(ground_at(f, c, r), 8 * weight_at(d, OUTER * fc.focus, OUTER), 1e-5) << fc.focus;
            }
    }
    EXPECT_EQ(ground_at(f, 95, 64), 8);
    EXPECT_LT(ground_at(f, 95, 68), 8);

    editor_rows.focus.value = 0.5;
    set_mode(EDITOR_MODE_LOWER);
    editor_rows.submode.current = EDITOR_SUBMODE_RAISE_ONLY;
    std::vector<float> before = ground_heights(f);
    ground_stroke(128, 128, 40);
    EXPECT_EQ(ground_changed(f, before), 0);
    editor_rows.submode.current = EDITOR_SUBMODE_ASSIGN;
    ground_stroke(128, 128, 1);
    EXPECT_EQ(ground_at(f, 64, 64), -8);
}

// Smooth: the mean of the reference heights over a disc of radius 2^Strength cells (below
// Strength 0, the three samples of the row), the border continuing beyond the grid; kept in
// running sums along each row, it must equal the sum taken afresh at every cell.
TEST(editor_ground, SmoothMeansOverTheDisc) {
    editor_field e = ground_field(ground_bumpy);
    terrain_field *f = e.field.get();
    std::vector<float> ref = ground_heights(f);
    auto h = [&](int c, int r) {
        c = c < 0 ? 0 : c > GROUND_N - 1 ? GROUND_N - 1 : c;
        r = r < 0 ? 0 : r > GROUND_N - 1 ? GROUND_N - 1 : r;
        return ref[c + (size_t)GROUND_N * r];
    };
    set_mode(EDITOR_MODE_SMOOTH);
    editor_rows.focus.value = 1;
    struct smooth_case {
        double strength, x, z;
        int m;
    } cases[] = {{-1, 40, 40, 1}, {2, 128, 128, 4}, {2.5, 4, 250, 5}};
    for (const smooth_case &sc : cases) {
        editor_rows.strength.value = sc.strength;
        ground_stroke(sc.x, sc.z, 1);
        int m = sc.m, checked = 0;
        for (int r = 0; r < GROUND_N; r++)
            for (int c = 0; c < GROUND_N; c++) {
                if (from_centre(c, r, sc.x, sc.z) >= OUTER) continue;
                double sum = 0, count = 0;
                for (int dz = -(m - 1); dz <= m - 1; dz++) {
                    int half = (int)std::floor(std::sqrt((double)m * m - dz * dz));
                    for (int dx = -half; dx <= half; dx++, count++) sum += h(c + dx, r + dz);
                }
                ASSERT_FLOAT_EQ(ground_at(f, c, r), (float)(sum / count)) << sc.strength << " at " << c << " " << r;
                checked++;
            }
        EXPECT_GT(checked, 20);
        ref = ground_heights(f);   // the release committed: the next stroke smooths this
    }
}

// Smudge drags the ground along the stroke: a step edge in x moves toward +x under a stroke in
// +x, and the first step (the pointer still on the smudge point) changes nothing.
TEST(editor_ground, SmudgeMovesAnEdge) {
    editor_field e = ground_field([](int x, int) { return x <= 60 ? 10.0f : 0.0f; });
    terrain_field *f = e.field.get();
    set_mode(EDITOR_MODE_SMUDGE);
    std::vector<float> before = ground_heights(f);
    ground_stroke(116, 128, 1, 0, 0, false);
    EXPECT_EQ(ground_changed(f, before), 0);
    // 1/6 ft a tick: the second step comes 5.3 ft on, at x = 121.3, 1 ft ahead of the smudge point.
    for (int t = 0; t < 64; t++) {
        ground_point(116 + (t + 1) / 6.0, 128);
        editor_update();
    }
    editor_handle_key(EDITOR_TEST_CLICK, 0);
    // Right of the edge (x = 120), nearer the stroke than Ri: the high ground came along.
    EXPECT_GT(ground_at(f, 61, 64), 5);
    EXPECT_GT(ground_at(f, 62, 64), 1);
    EXPECT_EQ(ground_at(f, 59, 64), 10);   // the high side stays
    EXPECT_EQ(ground_at(f, 61, 20), 0);    // far from the stroke nothing
}

// Snap: every sample of the block under the pointer (2^V cells, the smallest with s 2^V at least
// the amount) takes its height on the mesh of level k - V, taken before the block changed.
TEST(editor_ground, SnapToTheCoarseMesh) {
    editor_field e = ground_field(ground_bumpy);
    memory_field copy(GROUND_N, GROUND_SPACING, ground_bumpy);
    terrain_field *f = e.field.get();
    set_mode(EDITOR_MODE_SNAP);
    struct snap_case {
        double strength, x, z;
        int c0, r0, size, level;
    } cases[] = {{3, 101, 87, 48, 40, 4, 4}, {1, 101, 87, 50, 43, 1, 6}, {4.5, 200, 180, 96, 80, 16, 2}};
    for (const snap_case &sc : cases) {
        editor_rows.strength.value = sc.strength;
        int b[4];
        EXPECT_EQ(f->k - editor_snap_block(f, (float)sc.x, (float)sc.z, b), sc.level);
        std::vector<float> before = ground_heights(f);
        ground_stroke(sc.x, sc.z, 1);
        int c1 = std::min(sc.c0 + sc.size, GROUND_N - 1), r1 = std::min(sc.r0 + sc.size, GROUND_N - 1);
        EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{sc.c0, sc.r0, c1, r1}));
        for (int r = 0; r < GROUND_N; r++)
            for (int c = 0; c < GROUND_N; c++) {
                if (c >= sc.c0 && c <= c1 && r >= sc.r0 && r <= r1)
                    ASSERT_EQ(ground_at(f, c, r), editor_lod_height_at_point(copy.get(), sc.level, c, r)) << c << " " << r;
                else
                    ASSERT_EQ(ground_at(f, c, r), before[c + (size_t)GROUND_N * r]) << c << " " << r;
            }
        for (size_t i = 0; i < before.size(); i++) copy.heights[i] = f->heights[i];
    }
}

// The four gradient modes put the profile (or the profile over the reference) on the
// gradient's line; with Strength below 0 a step moves only the fraction 2^Strength of the change,
// at the press and every 32nd tick.
TEST(editor_ground, GradientPaintModes) {
    struct paint_case {
        int mode;
        float base;   // what the profile stands on
    } cases[] = {{EDITOR_MODE_LINEAR_PAINT, 0},
                 {EDITOR_MODE_LINEAR_ADD, 3},
                 {EDITOR_MODE_RADIAL_PAINT, 0},
                 {EDITOR_MODE_RADIAL_ADD, 3}};
    for (const paint_case &pc : cases) {
        editor_field e = ground_field([](int, int) { return 3.0f; });
        terrain_field *f = e.field.get();
        editor_test_gradient(100, 128, 160, 128, {{0, 2}, {30, 6}, {60, 4}});
        set_mode(pc.mode);
        editor_rows.strength.value = 3;
        editor_state.line_anchor_x = 100, editor_state.line_anchor_z = 128;
        ground_stroke(160, 128, 1);
        for (int c = 50; c <= 80; c++)
            ASSERT_FLOAT_EQ(ground_at(f, c, 64), pc.base + editor_profile_height(c * 2.0f - 100)) << pc.mode << " " << c;
        // The paint modes commit neither at the press nor at the release.
        EXPECT_EQ(editor_state.pending, 1);

        // A quarter of the change a step: one step in 32 ticks, two in 33 (the second stroke
        // back along the line).
        editor_rows.strength.value = -2;
        for (int ticks : {32, 33}) {
            for (int c = 50; c <= 80; c++) f->heights[c + (size_t)GROUND_N * 64] = 3;
            editor_state.pending = 1;
            editor_commit();
            editor_state.line_anchor_x = 100, editor_state.line_anchor_z = 128;
            ground_stroke(160, 128, ticks, -60.0 / 32, 0);
            float share = ticks == 32 ? 0.25f : 0.5f;
            for (int c = 50; c <= 80; c += 5) {
                float target = pc.base + editor_profile_height(c * 2.0f - 100);
                ASSERT_FLOAT_EQ(ground_at(f, c, 64), 3 + (target - 3) * share) << pc.mode << " " << c << " " << ticks;
            }
        }
        editor_rows.strength.value = 3;
    }
}

// Gradient Placement: a plain gradient's ends go anywhere and its flat profile follows at the
// release; one with a raised profile moves whole by its start and keeps the profile's length at
// its end (an end dragged onto the start stays where it was).
TEST(editor_ground, GradientPlacementDrags) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    set_mode(EDITOR_MODE_GRADIENT_PLACEMENT);
    editor_gradient &g = editor_test_gradient(100, 128, 150, 128);
    ground_stroke(150, 128, 3, 5, 10);
    EXPECT_FLOAT_EQ(g.end_x, 160);
    EXPECT_FLOAT_EQ(g.end_z, 148);
    ASSERT_EQ(g.points.count, 2);
    EXPECT_FLOAT_EQ(editor_gradient_points(&g)[1].distance, editor_gradient_length(&g));
    EXPECT_EQ(e->modified_flags, TERRAIN_CHANGED_ALL);

    editor_gradient &r = editor_test_gradient(100, 128, 150, 128, {{0, 0}, {25, 5}, {40, 0}});
    const double diagonal = 40 / std::sqrt(2.0);
    ground_stroke(150, 128, 2, -10, 40);   // the end toward (140, 168): 40 ft from the start
    EXPECT_NEAR(r.end_x, 100 + diagonal, 1e-3);
    EXPECT_NEAR(r.end_z, 128 + diagonal, 1e-3);
    EXPECT_EQ(r.points.count, 3);
    // Onto the start, where there is no direction: the end stays.
    ground_point(r.end_x, r.end_z);
    editor_handle_key(EDITOR_TEST_CLICK, 1);
    editor_update();
    float ex = r.end_x, ez = r.end_z;
    ground_point(100, 128);
    editor_update();
    editor_handle_key(EDITOR_TEST_CLICK, 0);
    EXPECT_EQ(r.end_x, ex);
    EXPECT_EQ(r.end_z, ez);
    EXPECT_TRUE(std::isfinite(ex) && std::isfinite(ez));
    ground_stroke(100, 128, 2, 10, -20);   // by the start: the whole gradient
    EXPECT_FLOAT_EQ(r.start_x, 110);
    EXPECT_FLOAT_EQ(r.start_z, 108);
    EXPECT_NEAR(r.end_x, 110 + diagonal, 0.2);
    EXPECT_NEAR(r.end_z, 108 + diagonal, 0.2);
    EXPECT_EQ(r.points.count, 3);
    // A press away from the selected gradient's ends picks another gradient by its end.
    ground_stroke(160, 148, 1);
    EXPECT_EQ(editor_state.selected_gradient, 0);
    EXPECT_FLOAT_EQ(g.end_x, 160);
}

// Every way of making or moving a gradient leaves its ends where the "edinfo" reader takes them:
// from -256 to 512 ft on this field 256 ft across.
TEST(editor_ground, GradientEndsStayWhereTheReaderTakesThem) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    const std::vector<editor_point> profile = {{0, 0}, {25, 5}, {50, 0}};
    struct drag_case {
        const char *what;
        float x0, z0, x1, z1;
        bool profiled;
        int drag;
        float x, z;
        float after[4];
    } cases[] = {
        {"a plain start alone", 100, 128, 150, 128, false, 1, 1000, -1000, {512, -256, 150, 128}},
        {"a plain end alone", 100, 128, 150, 128, false, 2, -1000, 1000, {100, 128, -256, 512}},
        {"a profiled gradient moves whole up to the bound", 100, 128, 150, 128, true, 1, 600, 128,
         {462, 128, 512, 128}},
        {"its end turns within the bound", 480, 128, 430, 128, true, 2, 480, 0, {480, 128, 480, 78}},
        {"and keeps its place where the turn would pass it", 480, 128, 430, 128, true, 2, 1000, 128,
         {480, 128, 430, 128}},
    };
    for (const drag_case &c : cases) {
        editor_gradient &g = editor_test_gradient(c.x0, c.z0, c.x1, c.z1, c.profiled ? profile : std::vector<editor_point>{});
        editor_state.drag_state = c.drag;
        editor_drag_gradient(c.x, c.z);
        EXPECT_FLOAT_EQ(g.start_x, c.after[0]) << c.what;
        EXPECT_FLOAT_EQ(g.start_z, c.after[1]) << c.what;
        EXPECT_FLOAT_EQ(g.end_x, c.after[2]) << c.what;
        EXPECT_FLOAT_EQ(g.end_z, c.after[3]) << c.what;
    }
    // New Gradient with the view's centre far off the field, and a copy beside a gradient on
    // the bound: each moved back within whole.
    editor_state.view_centre_x = editor_state.view_centre_z = 600;
    editor_new_gradient();
    const editor_gradient *made = editor_selected_gradient();
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->start_x, 462);
    EXPECT_FLOAT_EQ(made->start_z, 512);
    EXPECT_FLOAT_EQ(made->end_x, 512);
    EXPECT_FLOAT_EQ(made->end_z, 512);
    editor_test_gradient(512, 0, 512, 50);   // its copy would lie 10 ft further in +x
    editor_copy_gradient();
    const editor_gradient *copy = editor_selected_gradient();
    EXPECT_FLOAT_EQ(copy->start_x, 512);
    EXPECT_FLOAT_EQ(copy->start_z, 0);
    EXPECT_FLOAT_EQ(copy->end_x, 512);
    EXPECT_FLOAT_EQ(copy->end_z, 50);
}

// Gradient Edit: a profile point follows the pointer on the graph (Granularity rounding its
// distance and height); the ends only rise and fall; a point dragged past its neighbour goes,
// with its type.
TEST(editor_ground, ProfilePointDrags) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    set_mode(EDITOR_MODE_GRADIENT_EDIT);
    editor_gradient &g = editor_test_gradient(100, 128, 160, 128, {{0, 0}, {20, 0}, {40, 0}, {60, 0}},
                                              {EDITOR_LINE, EDITOR_CURVE, EDITOR_LINE, EDITOR_LINE});
    const editor_point *p = editor_gradient_points(&g);
    ground_stroke(120, 128, 2, 3, -7.5);
    EXPECT_FLOAT_EQ(p[1].distance, 23);
    EXPECT_FLOAT_EQ(p[1].height, 7.5f);
    editor_rows.granularity.value = 0.5;
    ground_stroke(123, 120.5, 2, 1 / 3.0, -1 / 6.0);
    EXPECT_FLOAT_EQ(p[1].distance, 23.5f);
    EXPECT_FLOAT_EQ(p[1].height, 7.5f);
    editor_rows.granularity.value = 0;
    ground_stroke(160, 128, 2, 5, -4);   // the last point keeps its distance
    EXPECT_FLOAT_EQ(p[3].distance, 60);
    EXPECT_FLOAT_EQ(p[3].height, 4);
    ground_stroke(123.5, 120.5, 2, 20, 0);   // point 1 past point 2 at 40
    ASSERT_EQ(g.points.count, 3);
    EXPECT_EQ(editor_state.selected_point, -1);
    EXPECT_EQ(editor_state.drag_state, 0);
    EXPECT_EQ(std::vector<uint8_t>(editor_gradient_types(&g), editor_gradient_types(&g) + 3),
              (std::vector<uint8_t>{EDITOR_LINE, EDITOR_LINE, EDITOR_LINE}));
    EXPECT_FLOAT_EQ(p[1].distance, 40);
}

// The right button pans: the view centre follows the pointer's travel in world units.
TEST(editor_ground, RightButtonPans) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    editor_test_point(600, 400);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_PAN, 1), 1);
    editor_test_point(540, 430);
    editor_update();
    EXPECT_FLOAT_EQ(editor_state.view_centre_x, 138);
    EXPECT_FLOAT_EQ(editor_state.view_centre_z, 123);
    editor_handle_key(EDITOR_TEST_PAN, 0);
    editor_test_point(0, 0);
    editor_update();
    EXPECT_FLOAT_EQ(editor_state.view_centre_x, 138);
}

// Statues and billboards of the track's files, the start gate's arm and the flaggers stand on
// the ground under them after a brush step and after an undo; a particle's row keeps its height.
TEST(editor_ground, ObjectsFollowTheGround) {
    editor_field e = ground_field([](int, int) { return 1.0f; });
    track_lists_create();
    track_flaggers_reset();
    track_add_statue(128, 0.5f, 128, 0, nullptr, nullptr, nullptr);    // the gate's arm
    track_add_statue(128, 0.5f, 128, 0, nullptr, nullptr, nullptr);
    track_add_statue(180, 0.5f, 128, 0, nullptr, nullptr, nullptr);    // beyond the brush
    track_add_billboard(128, 0.25f, 129, 3, 1, "");                     // a particle's
    track_add_billboard(129, 0.25f, 128, 3, 1, "");                     // the lap flagger
    track_add_billboard(128, 0.25f, 129, 3, 1, "");
    track_first_file_statue = 1;
    track_first_file_billboard = 2;
    race_state.gate_count = 1;
    starting_gates[0] = {};
    starting_gates[0].statue = 0;
    starting_gates[0].arm_fraction = 1;
    track_flagger_setup.lap_billboard = 1;
    const statue *s = (const statue *)track_statues.items;
    const billboard *b = (const billboard *)track_billboards.items;
    ground_stroke(128, 128, 1);
    EXPECT_FLOAT_EQ(s[0].y, 9.5f);
    EXPECT_FLOAT_EQ(s[1].y, 9.5f);
    EXPECT_FLOAT_EQ(s[2].y, 1.5f);
    EXPECT_FLOAT_EQ(b[0].y, 1.25f);
    EXPECT_FLOAT_EQ(b[1].y, 9.25f);
    EXPECT_FLOAT_EQ(b[2].y, 9.25f);
    editor_handle_key(WIDGET_KEY_BACKSPACE, 1);
    EXPECT_STREQ(editor_state.status, "Undo!");
    EXPECT_FLOAT_EQ(s[0].y, 1.5f);
    EXPECT_FLOAT_EQ(s[1].y, 1.5f);
    EXPECT_FLOAT_EQ(b[1].y, 1.25f);
    EXPECT_FLOAT_EQ(b[2].y, 1.25f);
    race_state.gate_count = 0;
    track_flaggers_reset();
    track_lists_free();
}

// Degenerate gradients (no length, equal distances, one point, none) paint finite heights in
// every paint mode; a pointer a billion feet away changes nothing; nor does anything under the
// edit lock.
TEST(editor_ground, HostileGradientsPointersAndLock) {
    editor_field e = ground_field(ground_bumpy);
    terrain_field *f = e.field.get();
    struct gradient_case {
        std::vector<editor_point> points;
        float on_line;   // what Paint leaves on the stroke's line, NAN for "finite"
    } gradients[] = {{{{0, 0}, {0, 0}}, 0},
                     {{{0, 1}, {5, 3}, {5, 6}, {5, 2}, {10, 2}}, NAN},
                     {{{4, 7}}, 7},
                     {{}, 0}};
    for (const gradient_case &gc : gradients) {
        editor_commit();   // each case measured from the ground as it stands
        editor_gradient &g = editor_test_gradient(128, 128, 128, 128, gc.points,
                                                  std::vector<uint8_t>(gc.points.size(), EDITOR_CURVE));
        g.points.count = g.types.count = (int)gc.points.size();
        for (int mode = EDITOR_MODE_LINEAR_PAINT; mode <= EDITOR_MODE_RADIAL_ADD; mode++) {
            set_mode(mode);
            editor_state.line_anchor_x = 110, editor_state.line_anchor_z = 128;
            ground_stroke(150, 128, 1);
            for (float h : ground_heights(f)) ASSERT_TRUE(std::isfinite(h)) << mode;
            if (mode != EDITOR_MODE_LINEAR_PAINT || std::isnan(gc.on_line)) continue;
            for (int c = 56; c <= 74; c++) ASSERT_EQ(ground_at(f, c, 64), gc.on_line) << c;
        }
    }

    // The pointer a billion feet out, in every brush mode and Snap: nothing changes.
    auto far_stroke = [](int ticks) {
        editor_test_point(600, 400);
        editor_handle_key(EDITOR_TEST_CLICK, 1);
        for (int t = 0; t < ticks; t++) {
            editor_update();
            editor_test_point(600 + t, 400 - t);
        }
        editor_handle_key(EDITOR_TEST_CLICK, 0);
    };
    std::vector<float> before = ground_heights(f);
    for (float far : {1e9f, -1e9f})
        for (int mode = EDITOR_MODE_RAISE; mode <= EDITOR_MODE_RADIAL_ADD; mode++) {
            set_mode(mode);
            editor_state.view_centre_x = editor_state.view_centre_z = far;
            far_stroke(40);
            editor_state.view_centre_z = 128;
            far_stroke(40);
        }
    EXPECT_EQ(ground_changed(f, before), 0);
    editor_state.view_centre_x = editor_state.view_centre_z = 128;

    f->heights_frozen = 1;
    for (int mode = EDITOR_MODE_RAISE; mode <= EDITOR_MODE_RADIAL_ADD; mode++) {
        set_mode(mode);
        ground_stroke(128, 128, 40, 0.5, 0.5);
    }
    editor_handle_key(WIDGET_KEY_BACKSPACE, 1);
    EXPECT_EQ(ground_changed(f, before), 0);
    f->heights_frozen = 0;
}
