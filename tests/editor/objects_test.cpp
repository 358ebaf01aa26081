// The object tools on the track's own rows: timing checkpoints picked and dragged, statues
// picked, moved, turned, deleted, copied and spaced, billboards picked, painted and deleted; the
// rows the files gave kept apart from what a script moves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bike/shape.h"
#include "editor/editor_tools.h"
#include "editor/objects.h"
#include "race/contacts.h"
#include "race/objects.h"
#include "race/race.h"
#include "race/timing.h"
#include "script/script.h"
#include "tests/editor/editor_fixture.h"

namespace {

// A field like the practice track's (256 ft, 2 ft spacing) at Zoom 1: the marker unit is 1.28
// ft and the pick radius 0.64 ft.
struct gate_field : editor_field {
    gate_field() : editor_field(129, 2.0f, [](int, int) { return 0.0f; }) {
        editor_rows.zoom.value = 1;
        timing_gates.count = 3;
        timing_gates.checkpoints[0] = {{50, 0, 50}, {1, 0, 0}, 10, 0};
        timing_gates.checkpoints[1] = {{55, 0, 50}, {0, 0, 1}, 10, 0};
        timing_gates.checkpoints[2] = {{100, 0, 100}, {0, 0, 0}, 5, 0};
    }
    ~gate_field() { timing_gates.count = 0; }
};

statue &statue_row(int row) {
    return ((statue *)track_statues.items)[row];
}

billboard &billboard_row(int row) {
    return ((billboard *)track_billboards.items)[row];
}

bool grid_holds(float x, float z, int row) {
    const growable_array *near = track_grid_statues_near(x, z);
    for (int i = 0; i < near->count; i++)
        if (((const int *)near->items)[i] == row) return true;
    return false;
}

// The practice track in the editor at Zoom 1, its own statues and billboards moved out of the
// way into a row along the field's far edge, where the tests place what they pick.
struct practice : editor_track {
    practice() {
        editor_rows.zoom.value = 1;
        editor_rows.billboard_spacing.value = 1;
        if (!ready()) return;
        for (int i = track_first_file_statue; i < track_statues.count; i++) {
            statue_row(i).x = statue_row(i).file.x = 250;
            statue_row(i).z = statue_row(i).file.z = 10.0f + 3 * (i - track_first_file_statue);
            track_place_statue(i);
        }
        for (int i = track_first_file_billboard; i < track_billboards.count; i++) {
            billboard_row(i).x = billboard_row(i).file.x = 240;
            billboard_row(i).z = billboard_row(i).file.z = 10.0f + 3 * (i - track_first_file_billboard);
        }
        track_rebuild_statue_grid();
    }
};

}  // namespace

TEST(editor_gates, PickTable) {
    gate_field f;
    ASSERT_FLOAT_EQ(editor_pick_radius(), 0.64f);
    struct pick_case {
        const char *what;
        float x, z;
        int drag, gate;
    } cases[] = {
        {"a centre beats another's radius", 55.3f, 50, 1, 1},
        {"the first centre", 50, 50.5f, 1, 0},
        {"a handle: centre + radius along the direction", 60.5f, 50, 2, 0},
        {"the second's handle", 55, 60.3f, 2, 1},
        {"inside, on the side it is passed toward", 53, 53, 0, 0},
        {"inside, behind both", 47, 49, 0, -1},
        {"a zero direction has no handle", 105, 100, 0, -1},
        {"nor a passing side", 101, 101, 0, -1},
        {"its centre still moves it", 100, 100.2f, 1, 2},
        {"nothing near", 10, 10, 0, -1},
        {"just beyond the pick radius: inside, on the passing side", 50.65f, 50, 0, 0},
    };
    for (const pick_case &c : cases) {
        editor_state.drag_state = 7;
        editor_state.selected_gate = 5;
        editor_pick_gate(c.x, c.z);
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.what;
        EXPECT_EQ(editor_state.selected_gate, c.gate) << c.what;
    }
}

TEST(editor_gates, DragTable) {
    gate_field f;
    checkpoint &c = timing_gates.checkpoints[0];
    struct drag_case {
        const char *what;
        int drag, locked;
        float x, z;
        checkpoint after;
        int changed;
    } cases[] = {
        {"the centre follows, on the ground's level", 1, 0, 70, 80, {{70, 0, 80}, {1, 0, 0}, 10, 0}, 1},
        {"the same point moves nothing", 1, 0, 50, 50, {{50, 0, 50}, {1, 0, 0}, 10, 0}, 0},
        {"the handle sets direction and radius", 2, 0, 53, 54, {{50, 0, 50}, {3, 0, 4}, 5, 0}, 1},
        {"onto the centre it is refused", 2, 0, 50, 50, {{50, 0, 50}, {1, 0, 0}, 10, 0}, 0},
        // The field is 256 ft across: the timing file's reader takes -256 to 512 ft.
        {"the centre stops where the reader takes it", 1, 0, 2000, -3000, {{512, 0, -256}, {1, 0, 0}, 10, 0}, 1},
        {"and so does the handle", 2, 0, 2000, 50, {{50, 0, 50}, {462, 0, 0}, 462, 0}, 1},
        {"a point of no place moves nothing", 1, 0, NAN, 80, {{50, 0, 50}, {1, 0, 0}, 10, 0}, 0},
        {"the edit lock", 1, 1, 70, 80, {{50, 0, 50}, {1, 0, 0}, 10, 0}, 0},
        {"a press on nothing", 0, 0, 70, 80, {{50, 0, 50}, {1, 0, 0}, 10, 0}, 0},
    };
    for (const drag_case &d : cases) {
        c = {{50, 0, 50}, {1, 0, 0}, 10, 0};
        f->modified_flags = 0;
        f->heights_frozen = d.locked;
        editor_state.selected_gate = 0;
        editor_state.drag_state = d.drag;
        editor_drag_gate(d.x, d.z);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(c.a[i], d.after.a[i]) << d.what << " a" << i;
            EXPECT_EQ(c.b[i], d.after.b[i]) << d.what << " b" << i;
        }
        EXPECT_EQ(c.value, d.after.value) << d.what;
        // A selection alone reports no change.
        EXPECT_EQ(f->modified_flags, d.changed ? TERRAIN_CHANGED_ALL : 0) << d.what;
    }
    f->heights_frozen = 0;
    // A selected gate that no longer exists is left alone.
    editor_state.selected_gate = 3;
    editor_state.drag_state = 1;
    editor_drag_gate(1, 1);
    EXPECT_EQ(f->modified_flags, 0);
}

// The banner, bales and tents of the practice track: picks by position before handles, never
// the gate arms; moves and turns with the statue grid following.
TEST(editor_statues, PickMoveAndTurn) {
    practice t;
    ASSERT_TRUE(t.ready());
    int first = track_first_file_statue;
    ASSERT_GT(first, 0);   // the gate arms come first
    ASSERT_GT(track_statues.count, first + 3);
    float u = editor_marker_unit(), r = editor_pick_radius();
    statue &s = statue_row(first + 1);
    s.x = 60, s.z = 60, s.yaw = 0;
    statue &n = statue_row(first + 2);
    // n's position lies on s's handle: the position wins.
    n.x = 60, n.z = 60 - 4 * u, n.yaw = 1;
    statue &arm = statue_row(0);
    struct pick_case {
        const char *what;
        float x, z;
        int drag, row;
    } cases[] = {
        {"position", 60.2f, 60, 1, first + 1},
        {"a position before a handle", 60, 60 - 4 * u + 0.1f, 1, first + 2},
        {"the handle of a turned statue", 60 - 4 * u * std::sin(1.0f), 60 - 4 * u - 4 * u * std::cos(1.0f), 2,
         first + 2},
        {"a gate arm is never picked", arm.x, arm.z, 0, -1},
        {"nothing", 5, 5, 0, -1},
        {"just beyond the radius", 60 + r + 0.01f, 60, 0, -1},
    };
    for (const pick_case &c : cases) {
        editor_state.selected_statue = first;
        editor_pick_statue(c.x, c.z);
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.what;
        EXPECT_EQ(editor_state.selected_statue, c.row) << c.what;
    }

    // A move: on the ground, in the grid, kept for the file; the height offset stays.
    int row = track_statues.count - 1;   // a bale: solid
    statue &bale = statue_row(row);
    ASSERT_NE(bale.shape, nullptr);
    editor_state.selected_statue = row;
    editor_state.drag_state = 1;
    terrain_current->modified_flags = 0;
    editor_drag_statue(90, 110);
    EXPECT_EQ(bale.x, 90);
    EXPECT_EQ(bale.z, 110);
    EXPECT_EQ(bale.file.x, 90);
    EXPECT_EQ(bale.file.z, 110);
    EXPECT_FLOAT_EQ(bale.y, track_ground_height(90, 110) + bale.height_offset);
    EXPECT_TRUE(grid_holds(90, 110, row));
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);

    // Turns by the yaw rule: the statue faces away from the pointer's side.
    struct turn_case {
        float yaw, x, z, after;
    } turns[] = {
        {0, 100, 110, (float)-M_PI / 2},                       // pointer east: yaw -pi/2
        {0, 90, 100, 0},                                       // pointer north (-z): yaw 0
        {-7.5f, 100, 110, (float)(-M_PI / 2 - 4 * M_PI)},      // at or below -2 pi keeps its -4 pi
        {(float)(-2 * M_PI), 90, 120, (float)(-M_PI - 4 * M_PI)},
        {3.25f, 100, 110, 3.25f},                              // 3.25 or more never turns
        {4, 100, 110, 4},
    };
    editor_state.drag_state = 2;
    for (const turn_case &c : turns) {
        bale.yaw = bale.file.yaw = c.yaw;
        editor_drag_statue(c.x, c.z);
        EXPECT_FLOAT_EQ(bale.yaw, c.after) << c.yaw;
        EXPECT_EQ(bale.file.yaw, bale.yaw) << c.yaw;
    }
    // The edit lock holds everything.
    terrain_current->heights_frozen = 1;
    editor_state.drag_state = 1;
    editor_drag_statue(30, 30);
    EXPECT_EQ(bale.x, 90);
    terrain_current->heights_frozen = 0;
}

TEST(editor_statues, DeleteDuplicateAndInterpolate) {
    practice t;
    ASSERT_TRUE(t.ready());
    int first = track_first_file_statue, count = track_statues.count;
    const char *(*model_name)(const model_mesh *) = track_loaders.model_name;
    const char *(*texture_name)(uint32_t) = track_loaders.texture_name;
    // The banner (the first row that has a shape and a model).
    int banner = -1;
    for (int i = first; i < count && banner < 0; i++)
        if (statue_row(i).model && statue_row(i).shape &&
            std::string(model_name(statue_row(i).model)).find("banner") != std::string::npos)
            banner = i;
    ASSERT_GE(banner, 0);

    // A copy at the pointer: model, texture and shape by name, the file's height offset and yaw.
    statue &b = statue_row(banner);
    b.file.yaw = -7.0f;
    b.yaw = -8.0f;   // as a script might have turned it
    editor_state.selected_statue = banner;
    editor_duplicate_statue(40, 45);
    ASSERT_EQ(track_statues.count, count + 1);
    statue &copy = statue_row(count);
    const statue &source = statue_row(banner);
    EXPECT_EQ(copy.x, 40);
    EXPECT_EQ(copy.z, 45);
    EXPECT_EQ(copy.yaw, -7.0f);
    EXPECT_EQ(copy.file.yaw, -7.0f);
    EXPECT_EQ(copy.height_offset, source.file.height_offset);
    EXPECT_STREQ(model_name(copy.model), model_name(source.model));
    EXPECT_STREQ(texture_name((uint32_t)copy.texture), texture_name((uint32_t)source.texture));
    ASSERT_NE(copy.shape, nullptr);
    EXPECT_STREQ(shape_name(copy.shape), shape_name(source.shape));
    EXPECT_NE(copy.shape, source.shape);   // a shape of its own
    EXPECT_TRUE(grid_holds(40, 45, count));

    // Deleting a row before the selection moves the selection down with it.
    editor_duplicate_statue(50, 45);
    ASSERT_EQ(track_statues.count, count + 2);
    editor_state.selected_statue = count + 1;
    editor_delete_statue(40.1f, 45);
    EXPECT_EQ(track_statues.count, count + 1);
    EXPECT_EQ(editor_state.selected_statue, count);
    EXPECT_EQ(statue_row(count).x, 50);
    // Deleting the selected one selects the first file row; gate arms cannot be deleted.
    editor_delete_statue(50, 45);
    EXPECT_EQ(track_statues.count, count);
    EXPECT_EQ(editor_state.selected_statue, first);
    const statue &arm = statue_row(0);
    editor_delete_statue(arm.x, arm.z);
    EXPECT_EQ(track_statues.count, count);
    // The edit lock.
    terrain_current->heights_frozen = 1;
    editor_delete_statue(250, 10);
    EXPECT_EQ(track_statues.count, count);
    terrain_current->heights_frozen = 0;

    // Interpolate: four copies of one bale in a row; the middle two go evenly between the ends.
    int last = track_statues.count - 1;
    editor_state.selected_statue = last;
    for (int i = 0; i < 3; i++) editor_duplicate_statue(0, 0);
    int s = last;
    statue_row(s).x = 10, statue_row(s).z = 10;
    statue_row(s + 3).x = 40, statue_row(s + 3).z = 70;
    editor_state.selected_statue = s;
    editor_interpolate_statues();
    EXPECT_FLOAT_EQ(statue_row(s + 1).x, 20);
    EXPECT_FLOAT_EQ(statue_row(s + 1).z, 30);
    EXPECT_FLOAT_EQ(statue_row(s + 2).x, 30);
    EXPECT_FLOAT_EQ(statue_row(s + 2).z, 50);
    EXPECT_FLOAT_EQ(statue_row(s + 2).file.z, 50);
    EXPECT_FLOAT_EQ(statue_row(s + 2).y, track_ground_height(30, 50) + statue_row(s + 2).height_offset);
    EXPECT_TRUE(grid_holds(30, 50, s + 2));
    // Third from last: only the one between it and the last moves, to the midpoint.
    editor_state.selected_statue = s + 1;
    editor_interpolate_statues();
    EXPECT_FLOAT_EQ(statue_row(s + 2).x, 30);
    EXPECT_FLOAT_EQ(statue_row(s + 2).z, 50);
    // Second from last: nothing to space.
    statue_row(s + 2).x = 0;
    editor_state.selected_statue = s + 2;
    editor_interpolate_statues();
    EXPECT_EQ(statue_row(s + 2).x, 0);
    // A different statue after the selected one: nothing moves.
    editor_state.selected_statue = banner;
    editor_set_status("OK");
    float before = statue_row(banner + 1).x;
    editor_interpolate_statues();
    EXPECT_STREQ(editor_state.status, "Bad match for interpolate!");
    EXPECT_EQ(statue_row(banner + 1).x, before);
}

TEST(editor_billboards, PickPaintAndDelete) {
    practice t;
    ASSERT_TRUE(t.ready());
    int first = track_first_file_billboard, count = track_billboards.count;
    ASSERT_GT(first, 0);   // particles and flaggers come first
    ASSERT_GE(count - first, 3);
    // Three file billboards on one spot: the picks go round them, from the one after the
    // selected, never to the rows before the file's.
    for (int i = first; i < first + 3; i++) billboard_row(i).x = 30, billboard_row(i).z = 30;
    billboard_row(0).x = 31, billboard_row(0).z = 30;
    billboard_row(first + 1).file.height_offset = 2.5f;
    editor_state.selected_billboard = first;
    int expected[] = {first + 1, first + 2, first, first + 1};
    for (int e : expected) {
        editor_press_billboard(30.2f, 30);
        EXPECT_EQ(editor_state.selected_billboard, e);
        EXPECT_EQ(editor_state.last_placed_billboard, -1);
    }
    EXPECT_EQ(editor_rows.height.value, 2.5);
    editor_press_billboard(31, 30);   // the flagger row is not the track's
    EXPECT_EQ(track_billboards.count, count + 1);
    EXPECT_EQ(editor_state.last_placed_billboard, count);

    // A copy keeps the file's colour, size and texture.
    billboard &source = billboard_row(first + 1);
    source.file.r = 0xd0, source.file.g = 0x20, source.file.b = 0x20;
    source.r = 0xff, source.g = 0xd9;   // a script's colouring stays with the original
    source.file.size = 10, source.file.aspect = 0.5f;
    editor_state.selected_billboard = first + 1;
    editor_press_billboard(100, 100);
    int row = editor_state.last_placed_billboard;
    ASSERT_EQ(row, count + 1);
    billboard &c = billboard_row(row);
    EXPECT_EQ(c.r, 0xd0);
    EXPECT_EQ(c.g, 0x20);
    EXPECT_EQ(c.file.g, 0x20);
    EXPECT_EQ(c.size, 10);
    EXPECT_EQ(c.aspect, 0.5f);
    EXPECT_EQ(c.texture, source.texture);
    EXPECT_FLOAT_EQ(c.y, track_ground_height(100, 100) + 2.5f);

    // The stroke: one copy each time the pointer is a spacing (10 x 0.5 x 1 = 5 ft) past the
    // last, exactly a spacing apart.
    int before = track_billboards.count;
    for (int step = 1; step <= 80; step++) editor_paint_billboards(100 + step * 0.25f, 100);
    ASSERT_EQ(track_billboards.count, before + 4);
    for (int k = 0; k < 4; k++) EXPECT_EQ(billboard_row(before + k).x, 105 + 5 * k) << k;
    EXPECT_EQ((int)billboard_order.count, 2 * track_billboards.count);
    // Back over the stroke nothing is added: a billboard stands within the spacing.
    for (int step = 80; step >= 0; step--) editor_paint_billboards(100 + step * 0.25f, 100);
    EXPECT_EQ(track_billboards.count, before + 4);
    // No width, no painting (a copy every tick at one point).
    for (float width : {0.0f, -1.0f, NAN}) {
        billboard_row(editor_state.last_placed_billboard).file.aspect = width;
        for (int step = 1; step <= 40; step++) editor_paint_billboards(150 + step, 150);
        EXPECT_EQ(track_billboards.count, before + 4) << width;
    }

    // Delete: the one under the pointer; selections above it move down, the last placed goes.
    editor_state.selected_billboard = before + 3;
    editor_delete_billboard(110, 100.3f);
    EXPECT_EQ(track_billboards.count, before + 3);
    EXPECT_EQ(editor_state.selected_billboard, before + 2);
    EXPECT_EQ(editor_state.last_placed_billboard, -1);
    EXPECT_EQ(billboard_row(before + 1).x, 115);
    EXPECT_EQ((int)billboard_order.count, 2 * track_billboards.count);
    // The selected one deleted: the first file row is selected.
    editor_delete_billboard(120, 100);
    EXPECT_EQ(editor_state.selected_billboard, first);
    // A flagger row is refused.
    int rows = track_billboards.count;
    billboard_row(0).x = 200, billboard_row(0).z = 200;
    editor_delete_billboard(200, 200);
    EXPECT_EQ(track_billboards.count, rows);
}

TEST(editor_billboards, NoneOnTheTrack) {
    practice t;
    ASSERT_TRUE(t.ready());
    track_billboards.count = track_first_file_billboard;
    billboard_order.count = 2 * track_billboards.count;
    editor_state.selected_billboard = -1;
    editor_press_billboard(50, 50);
    editor_paint_billboards(60, 50);
    editor_delete_billboard(50, 50);
    EXPECT_EQ(track_billboards.count, track_first_file_billboard);
}

// The stock script swings the windsock and colours the flags; Save writes what the files gave.
TEST(editor_statues, SaveWritesTheFilesValuesNotTheScripts) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    ASSERT_EQ(script_load("@tracks/practice/frills.js"), 1);
    ASSERT_EQ(editor_save(), 1);
    std::string statues = test_read_file(t.saved + "statues"), billboards = test_read_file(t.saved + "billboards");
    int first = track_first_file_statue;
    float yaw = statue_row(first).yaw;
    uint8_t green = billboard_row(track_first_file_billboard).g;
    race_state.gate_drop_tick = 0;
    for (int tick = 1; tick <= 16; tick++) {
        race_state.current_tick = tick;
        script_tic_hook();
    }
    // The script ran: the live rows moved.
    EXPECT_NE(statue_row(first).yaw, yaw);
    EXPECT_NE(billboard_row(track_first_file_billboard).g, green);
    ASSERT_EQ(editor_save(), 1);
    script_unload();
    EXPECT_EQ(test_read_file(t.saved + "statues"), statues);
    EXPECT_EQ(test_read_file(t.saved + "billboards"), billboards);
}

// The readers take 65,536 rows of a file: no copy is made past that.
TEST(editor_billboards, NoCopiesPastTheFilesLimit) {
    practice t;
    ASSERT_TRUE(t.ready());
    int first_billboard = track_first_file_billboard, first_statue = track_first_file_statue;
    while (track_billboards.count - first_billboard < TRACK_FILE_ROWS_MAX)
        ASSERT_GE(track_add_billboard(240, 0, 240, 1, 1, nullptr), 0);
    while (track_statues.count - first_statue < TRACK_FILE_ROWS_MAX)
        ASSERT_GE(track_add_statue(240, 0, 240, 0, nullptr, nullptr, nullptr), 0);
    int billboards = track_billboards.count, statues = track_statues.count;
    editor_state.selected_billboard = first_billboard;
    editor_press_billboard(100, 100);
    EXPECT_EQ(track_billboards.count, billboards);
    EXPECT_STREQ(editor_state.status, "Too many billboards");
    editor_state.selected_statue = first_statue;
    editor_duplicate_statue(100, 100);
    EXPECT_EQ(track_statues.count, statues);
    EXPECT_STREQ(editor_state.status, "Too many statues");
    // One row fewer: the copy is made.
    track_remove_billboard(billboards - 1);
    editor_press_billboard(100, 100);
    EXPECT_EQ(track_billboards.count, billboards);
}
