// The editor's start and end with every track, and the panel's tools on track objects: the
// switch points of a timing gate and Snap to Gradient.
#include <gtest/gtest.h>

#include <cmath>

#include "race/contacts.h"
#include "race/objects.h"
#include "race/timing.h"
#include "tests/editor/editor_fixture.h"

namespace {

bool grid_holds(float x, float z, int row) {
    const growable_array *near = track_grid_statues_near(x, z);
    for (int i = 0; i < near->count; i++)
        if (((const int *)near->items)[i] == row) return true;
    return false;
}

}  // namespace

TEST(editor_start, OnlyWithTheEditorOption) {
    editor_track t("tracks/practice", 320, 320, 0);
    ASSERT_TRUE(t.ready());
    EXPECT_EQ(editor_state.terrain, nullptr);
    EXPECT_EQ(editor_state.gradients.items, nullptr);
    track_unload();
    EXPECT_EQ(editor_state.terrain, nullptr);
}

// The start resets the editor's own state for the new track; the panel's rows keep the player's
// values; the end frees every gradient (LeakSanitizer checks at exit).
TEST(editor_start, StartsAndEndsWithEveryTrack) {
    editor_track t("tracks/practice", 320, 320);
    ASSERT_TRUE(t.ready());
    EXPECT_EQ(editor_state.terrain, terrain_current);
    EXPECT_EQ(editor_state.view_centre_x, 128);
    EXPECT_EQ(editor_state.view_centre_z, 128);
    EXPECT_EQ(editor_state.line_anchor_x, -1);
    // The stock "edinfo" holds a gradient over each of the track's two jumps; the last is selected.
    EXPECT_EQ(editor_state.gradients.count, 2);
    EXPECT_EQ(editor_state.selected_gradient, 1);
    EXPECT_STREQ(editor_state.status, "OK");
    EXPECT_EQ(terrain_current->modified_flags, 0);
    // Four plain ground kinds.
    EXPECT_EQ(editor_rows.tile.maximum, 3);

    editor_state.mode = EDITOR_MODE_DECALS;
    editor_state.selected_gate = 2;
    editor_state.view_centre_x = 7;
    editor_rows.zoom.value = 3;
    editor_rows.tile.value = 2;
    for (int i = 0; i < 20; i++) editor_test_gradient(10, 10, 20 + i, 30, {{0, 1}, {3, 2}, {9, 1}});
    ASSERT_EQ(editor_state.gradients.count, 22);
    track_unload();
    EXPECT_EQ(editor_state.gradients.items, nullptr);
    EXPECT_EQ(editor_state.gradients.count, 0);
    EXPECT_EQ(editor_state.terrain, nullptr);

    track_name = util_intern("tracks/practice");
    ASSERT_EQ(track_load(), 1);
    EXPECT_EQ(editor_state.mode, EDITOR_MODE_RAISE);
    EXPECT_EQ(editor_state.selected_gate, -1);
    EXPECT_EQ(editor_state.view_centre_x, 128);
    EXPECT_EQ(editor_state.gradients.count, 2);
    EXPECT_EQ(editor_rows.zoom.value, 3);
    EXPECT_EQ(editor_rows.tile.value, 2);
    editor_test_gradient(1, 1, 5, 5);   // freed with the track at the end
}

TEST(editor_tools, SwitchPointsOfTheSelectedGate) {
    editor_field f(17, 2.0f, [](int, int) { return 0.0f; });
    timing_gates_record &g = timing_gates;
    ASSERT_EQ(plyx_array_init(&g.lap_list, sizeof(int), 8), 1);
    const int lap[] = {0, 100001, 2, 1, 100001, 1, 100002};
    for (int e : lap) plyx_array_append(&g.lap_list, &e);
    g.count = 3;
    g.first_lap_length = 4;
    g.lap_length = 3;
    auto entries = [&] {
        const int *e = (const int *)g.lap_list.items;
        return std::vector<int>(e, e + g.lap_list.count);
    };
    // No gate selected: nothing changes, nothing counts as changed.
    f->modified_flags = 0;
    editor_set_switch_points(1);
    editor_set_switch_points(0);
    EXPECT_EQ(entries(), std::vector<int>(lap, lap + 7));
    EXPECT_EQ(f->modified_flags, 0);
    editor_state.selected_gate = 1;
    editor_set_switch_points(1);
    EXPECT_EQ(entries(), (std::vector<int>{0, 1, 2, 1, 1, 1, 100002}));
    EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL);
    editor_set_switch_points(0);
    EXPECT_EQ(entries(), (std::vector<int>{0, 100001, 2, 100001, 100001, 100001, 100002}));
    editor_state.selected_gate = 2;
    editor_set_switch_points(0);
    EXPECT_EQ(entries(), (std::vector<int>{0, 100001, 100002, 100001, 100001, 100001, 100002}));
    timing_gates_clear();
    plyx_array_free(&g.lap_list);
}

TEST(editor_tools, SnapToGradient) {
    editor_track t("tracks/practice", 320, 320);
    ASSERT_TRUE(t.ready());
    int row = track_statues.count - 1;   // a bale: solid, in the statue grid
    statue &s = ((statue *)track_statues.items)[row];
    ASSERT_NE(s.shape, nullptr);
    editor_state.selected_statue = row;
    auto place = [&](float x, float z, float yaw) {
        s.x = x, s.z = z, s.yaw = yaw, s.y = -100;
        track_rebuild_statue_grid();
    };
    auto on_ground = [&] { return track_ground_height(s.x, s.z) + s.height_offset; };

    // Nearer the line than the circle of the nearest profile distance: onto the line, facing it.
    editor_test_gradient(60, 60, 110, 60);
    place(200, 200, 1);
    ASSERT_TRUE(grid_holds(200, 200, row));
    s.x = 80, s.z = 63;
    terrain_current->modified_flags = 0;
    editor_snap_to_gradient();
    EXPECT_FLOAT_EQ(s.x, 80);
    EXPECT_FLOAT_EQ(s.z, 60);
    EXPECT_FLOAT_EQ(s.yaw, (float)-M_PI / 2);
    EXPECT_FLOAT_EQ(s.y, on_ground());
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);
    // Riders meet it where it stands now.
    EXPECT_TRUE(grid_holds(80, 60, row));
    EXPECT_FALSE(grid_holds(200, 200, row));

    // Nearer the circle of the profile point at 20: onto the circle, facing away from the start.
    editor_test_gradient(60, 60, 110, 60, {{0, 0}, {20, 1}, {50, 0}});
    place(75, 80, 1);
    editor_snap_to_gradient();
    EXPECT_FLOAT_EQ(s.x, 72);
    EXPECT_FLOAT_EQ(s.z, 76);
    EXPECT_FLOAT_EQ(s.yaw, std::atan2(-20.0f, 15.0f));
    // A yaw of 3.25 or more stays; the statue still moves.
    place(75, 80, 3.5f);
    editor_snap_to_gradient();
    EXPECT_FLOAT_EQ(s.x, 72);
    EXPECT_FLOAT_EQ(s.yaw, 3.5f);
    // A turned-but-not-tilted yaw stays in its range.
    place(75, 80, -7.5f);
    editor_snap_to_gradient();
    EXPECT_FLOAT_EQ(s.yaw, std::atan2(-20.0f, 15.0f) - 4 * (float)M_PI);

    // On the start itself: no direction, so only its height is placed.
    place(60, 60, 1);
    editor_snap_to_gradient();
    EXPECT_EQ(s.x, 60);
    EXPECT_EQ(s.z, 60);
    EXPECT_EQ(s.yaw, 1);
    EXPECT_FLOAT_EQ(s.y, on_ground());

    // A gradient without length has no line: the circle rule alone.
    editor_test_gradient(60, 60, 60, 60);
    place(63, 64, 1);
    editor_snap_to_gradient();
    EXPECT_EQ(s.x, 60);
    EXPECT_EQ(s.z, 60);
    EXPECT_TRUE(std::isfinite(s.yaw));

    // Under the edit lock nothing moves.
    editor_test_gradient(60, 60, 110, 60);
    place(80, 63, 1);
    terrain_current->heights_frozen = 1;
    editor_snap_to_gradient();
    EXPECT_EQ(s.z, 63);
    terrain_current->heights_frozen = 0;
    // Without a statue of the track's own files selected, nothing either.
    editor_state.selected_statue = track_first_file_statue - 1;
    editor_snap_to_gradient();
    EXPECT_EQ(s.z, 63);
}
