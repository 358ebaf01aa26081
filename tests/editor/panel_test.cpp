// The editor's side panel on the practice track at 1024 x 768: which items each mode shows and
// where (rows a script can click), the rows' defaults, ranges and steps, and what a click, a held
// drag or a key does to the item under the pointer.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/ground.h"
#include "race/objects.h"
#include "tests/editor/editor_fixture.h"
#include "ui/widget.h"

namespace {

// Row r's rectangle at 1024 x 768 (cells of 12 pixels): half a cell in, 20 cells wide, its top
// (1 + 1.5 r) cells down.
widget_rect row_rect(int r) {
    return {6, 12 + 18 * r, 246, 24 + 18 * r};
}

// The row each mode shows its own items on (items 22..38), -1 where hidden.
int expected_row(int item, int mode) {
    struct placed {
        int item, mode, row;
    };
    static const placed rows[] = {
        {22, 12, 24}, {23, 12, 25},                              // Billboards: Spacing, Height
        {24, 9, 24},  {25, 9, 25},                               // New Gradient, Copy Gradient
        {26, 10, 24}, {27, 10, 25}, {28, 10, 28}, {29, 10, 29},  // after a gap of 3 cells
        {30, 11, 25}, {31, 11, 26},                              // below the switch point read-out
        {32, 14, 24},                                            // Tile
        {33, 13, 24}, {34, 13, 25},                              // Show Collidable, Snap to Gradient
        {35, 15, 24}, {36, 15, 25}, {37, 15, 26}, {38, 15, 27},  // the decal rows
    };
    for (const placed &p : rows)
        if (p.item == item) return p.mode == mode ? p.row : -1;
    return -1;
}

bool same(const widget_rect &a, const widget_rect &b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// The pointer on row r's centre (x 126) and a click there.
int click_row(int r, int x = 126) {
    editor_test_point(x, 18 + 18 * r);
    int used = editor_handle_key(EDITOR_TEST_CLICK, 1);
    editor_handle_key(EDITOR_TEST_CLICK, 0);
    return used;
}

}  // namespace

TEST(editor_panel, EachModeShowsItsRowsWhereScriptsClickThem) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    for (int mode = 0; mode < EDITOR_MODES; mode++) {
        SCOPED_TRACE(mode);
        editor_state.mode = mode;
        t.draw();
        for (int item = 0; item < EDITOR_ITEM_DUMMY; item++) {
            const widget_rect &r = *editor_panel[item];
            int row = item <= EDITOR_ITEM_RADIUS ? item : expected_row(item, mode);
            EXPECT_EQ(editor_item_shown(item, mode), row >= 0) << "item " << item;
            if (row < 0)
                EXPECT_TRUE(widget_is_hidden(&r)) << "item " << item;
            else
                EXPECT_TRUE(same(r, row_rect(row))) << "item " << item << " at " << r.x0 << "," << r.y0 << " "
                                                    << r.x1 << "," << r.y1;
        }
        // The band the dummy covers: 21 cells, so its last cell is panel too.
        EXPECT_TRUE(same(*editor_panel[EDITOR_ITEM_DUMMY], widget_rect{0, 0, 252, 768}));
        EXPECT_EQ(editor_panel[EDITOR_ITEMS], nullptr);
    }
    // A slider's track, where a click sets its value: x 127..246.
    EXPECT_EQ(editor_rows.zoom.track_left_x, 127);
    EXPECT_EQ(editor_rows.zoom.track_right_x, 246);
}

TEST(editor_panel, RowsStartWithTheirDefaults) {
    struct slider_row {
        const slider_widget &s;
        const char *label;
        double value, step, minimum, maximum;
    };
    const editor_panel_record &p = editor_rows;
    const slider_row sliders[] = {
        {p.zoom, "Zoom", 1, 0.125, -3, 8},
        {p.strength, "Strength", 3, 0.25, -5, 5},
        {p.focus, "Focus", 0.5, 0.03125, 0, 1},
        {p.radius, "Radius", 64, 1, 1, 128},
        {p.billboard_spacing, "Spacing", 1, 0.25, 0.25, 1000},
        {p.height, "Height", 0, 0.25, -50, 50},
        {p.granularity, "Granularity", 0, 0.0625, 0, 1},
        {p.tile, "Tile", 0, 1, 0, 255},
        {p.decal_spacing, "Spacing", 0.75, 0.0625, 0.25, 4},
    };
    for (const slider_row &r : sliders) {
        SCOPED_TRACE(r.label);
        EXPECT_STREQ(r.s.label, r.label);
        EXPECT_EQ(r.s.value, r.value);
        EXPECT_EQ(r.s.step, r.step);
        EXPECT_EQ(r.s.minimum, r.minimum);
        EXPECT_EQ(r.s.maximum, r.maximum);
    }
    struct choice_row {
        const choice_widget &c;
        const char *label, *shown;
        int count;
    };
    const choice_row choices[] = {
        {p.submode, "SubMode", "Assign", 3},       {p.segment_type, "Segment Type", "Line", 2},
        {p.show_collidable, "Show Collidable", "No", 2}, {p.orientation, "Orientation", "Flow", 5},
        {p.hide_different, "Hide different", "No", 2},   {p.level, "Level", "Over Current", 4},
    };
    for (const choice_row &r : choices) {
        SCOPED_TRACE(r.label);
        EXPECT_STREQ(r.c.label, r.label);
        EXPECT_STREQ(choice_text(&r.c), r.shown);
        EXPECT_EQ(r.c.option_count, r.count);
    }
    // One "No"/"Yes" list for both.
    EXPECT_EQ(p.show_collidable.options, p.hide_different.options);
    EXPECT_STREQ(p.level.options[3], "Bottom");
    EXPECT_STREQ(p.orientation.options[3], "Flow2");
    const char *modes[] = {"Raise", "Lower", "Smooth", "Smudge", "Snap", "Gradient Linear Paint",
                           "Gradient Linear Add", "Gradient Radial Paint", "Gradient Radial Add",
                           "Gradient Placement", "Gradient Edit", "Timing Gate", "Billboards", "Statues",
                           "Tilemap Edit", "Decals"};
    for (int i = 0; i < EDITOR_MODES; i++) EXPECT_STREQ(p.modes[i].label, modes[i]);
    EXPECT_EQ(editor_state.mode, EDITOR_MODE_RAISE);
    EXPECT_STREQ(editor_state.status, "OK");
}

// A mode button changes the mode after a commit; the current mode's own button does neither.
TEST(editor_panel, ModeButtonsCommitOnlyWhenTheModeChanges) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    t.draw();
    editor_set_status("Update needed!");
    EXPECT_EQ(click_row(EDITOR_MODE_RAISE), 0);   // a click on the panel is not used up
    EXPECT_STREQ(editor_state.status, "Update needed!");
    EXPECT_EQ(editor_state.mode, EDITOR_MODE_RAISE);
    EXPECT_EQ(click_row(EDITOR_MODE_STATUES), 0);
    EXPECT_STREQ(editor_state.status, "OK");   // the commit's
    EXPECT_EQ(editor_state.mode, EDITOR_MODE_STATUES);
    // Enter and space activate the button under the pointer too.
    editor_set_status("Update needed!");
    editor_test_point(126, 18 + 18 * EDITOR_MODE_DECALS);
    EXPECT_EQ(editor_handle_key(' ', 1), 1);
    EXPECT_EQ(editor_state.mode, EDITOR_MODE_DECALS);
    EXPECT_STREQ(editor_state.status, "OK");
}

TEST(editor_panel, SlidersFollowAHeldPointerAndKeys) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    t.draw();
    // A click 23 pixels into the Zoom track: the nearest of 88 steps of 0.125.
    editor_test_point(150, 18 + 18 * EDITOR_ITEM_ZOOM);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 1), 0);
    EXPECT_EQ(editor_rows.zoom.value, -0.875);
    EXPECT_EQ(editor_state.press_state, EDITOR_ITEM_ZOOM + EDITOR_PRESS_ITEM);
    // Held, the value follows the pointer along the row each tick.
    editor_test_point(245, 18 + 18 * EDITOR_ITEM_ZOOM + 3);
    editor_update();
    EXPECT_EQ(editor_rows.zoom.value, 7.875);
    // Off the row it stays.
    editor_test_point(130, 18 + 18 * EDITOR_ITEM_STRENGTH);
    editor_update();
    EXPECT_EQ(editor_rows.zoom.value, 7.875);
    EXPECT_EQ(editor_rows.strength.value, 3);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 0), 1);
    EXPECT_EQ(editor_state.press_state, 0);
    // Keys go to the row under the pointer and are used, so "s" does not save.
    editor_test_point(126, 18 + 18 * EDITOR_ITEM_RADIUS);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_LEFT, 1), 1);
    EXPECT_EQ(editor_rows.radius.value, 63);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_LEFT, 0), 1);
    EXPECT_EQ(editor_handle_key('s', 1), 1);
    EXPECT_FALSE(test_file_exists(t.saved + "billboards"));
    // Tab is never the editor's, over the panel or not.
    EXPECT_EQ(editor_handle_key('\t', 1), 0);
    // A choice steps on a click.
    EXPECT_EQ(click_row(EDITOR_ITEM_SUBMODE, 200), 0);
    EXPECT_STREQ(choice_text(&editor_rows.submode), "Raise Only");
}

// The band's last cell (x 240..252) is panel: a press there holds the dummy item, not the view.
TEST(editor_panel, PressesOnTheBandNeverReachTheView) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    t.draw();
    editor_test_point(249, 700);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 1), 0);
    EXPECT_EQ(editor_state.focused_item, EDITOR_ITEM_DUMMY);
    EXPECT_EQ(editor_state.press_state, EDITOR_ITEM_DUMMY + EDITOR_PRESS_ITEM);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 0), 1);
    // Right of the band the press is the view's.
    editor_test_point(260, 700);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 1), 1);
    EXPECT_EQ(editor_state.focused_item, -1);
    EXPECT_EQ(editor_state.press_state, 1);
    EXPECT_EQ(editor_state.tick_counter, 0);
    editor_update();
    editor_update();
    EXPECT_EQ(editor_state.tick_counter, 2);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_CLICK, 0), 1);
    EXPECT_EQ(editor_state.press_state, 0);
    // Keys over the view go to the key commands: none is used yet.
    EXPECT_EQ(editor_handle_key('q', 1), 0);
    EXPECT_EQ(editor_handle_key(EDITOR_TEST_PAN, 1), 1);
}

// The selections start on the track's own rows: the Height row moves the first billboard of the
// "billboards" file, never particle row 0.
TEST(editor_panel, HeightMovesTheTracksOwnFirstBillboard) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    ASSERT_GT(track_first_file_billboard, 0);
    ASSERT_GT(track_billboards.count, track_first_file_billboard);
    EXPECT_EQ(editor_state.selected_billboard, track_first_file_billboard);
    EXPECT_EQ(editor_state.selected_statue, track_first_file_statue);
    const billboard particle = ((billboard *)track_billboards.items)[0];
    editor_state.mode = EDITOR_MODE_BILLBOARDS;
    t.draw();
    // Two steps right on the Height row (row 25).
    editor_test_point(126, 18 + 18 * 25);
    editor_handle_key(EDITOR_TEST_RIGHT, 1);
    editor_handle_key(EDITOR_TEST_RIGHT, 1);
    EXPECT_EQ(editor_rows.height.value, 0.5);
    const billboard &b = ((billboard *)track_billboards.items)[track_first_file_billboard];
    EXPECT_EQ(b.height_offset, 0.5f);
    EXPECT_FLOAT_EQ(b.y, terrain_height_at(terrain_current, b.x, b.z) + 0.5f);
    EXPECT_EQ(memcmp(&particle, track_billboards.items, sizeof particle), 0);
    EXPECT_EQ(terrain_current->modified_flags, TERRAIN_CHANGED_ALL);
}
