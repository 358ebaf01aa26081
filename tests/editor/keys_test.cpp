// The editor's keys on the practice track at 1024 x 768: one table of events (mode, code, press
// or release, pointer on the view or over a panel row) with what each does, the status it leaves
// and whether the editor used it; the limits of the stepping keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "editor/editor_tools.h"
#include "race/objects.h"
#include "tests/editor/editor_fixture.h"

namespace {

constexpr int KEY_CODE_Q = 0x1010;   // the key code of "q", before its character
constexpr int NO_ROW = -1;

struct key_case {
    const char *what;
    // The expected return of editor_handle_key: 1 where the editor takes the event, 0 where it
    // leaves it to others.
    int mode, code, pressed, row;   // row: the panel row under the pointer, NO_ROW for the view
    int used;
    const char *status;             // "before": left as it was
    // Checked after the return value and the status, against whatever state the earlier cases have
    // left.
    std::function<bool()> effect;   // null: none to check
};

}  // namespace

// Runs the table in order on one track without resetting between events, so cases build on each
// other: Left then Right returns the centre to 128, l then l again clears the anchor, and p before
// and after s tests the export with and without a save.
TEST(editor_keys, KeyTable) {
    editor_track t;
    ASSERT_TRUE(t.ready());
    // Filled for each event before the key is handled, so the l case can compare the anchor with
    // the pointer's world point.
    float world_x, world_z;
    auto centre_x = [] { return editor_state.view_centre_x; };
    // Copied before any event; the p and s cases look for files under this prefix.
    const std::string saved = t.saved;
    key_case cases[] = {
        {"Tab is never the editor's", 0, 9, 1, NO_ROW, 0, "before", nullptr},
        {"a typed letter", 0, 'q', 1, NO_ROW, 0, "Pressed 0x71 ('q')", nullptr},
        {"its key code", 0, KEY_CODE_Q, 1, NO_ROW, 0, "before", nullptr},
        {"Enter's control character", 0, 13, 1, NO_ROW, 0, "Pressed 0x0d", nullptr},
        {"a release reports nothing", 0, 'q', 0, NO_ROW, 0, "before", nullptr},
        {"Left pans a quarter of the view", 0, EDITOR_TEST_LEFT, 1, NO_ROW, 1, "before",
         [&] { return centre_x() == 128 - 32; }},
        {"its release is used and moves nothing", 0, EDITOR_TEST_LEFT, 0, NO_ROW, 1, "before",
         [&] { return centre_x() == 128 - 32; }},
        {"Right pans back", 0, EDITOR_TEST_RIGHT, 1, NO_ROW, 1, "before", [&] { return centre_x() == 128; }},
        {"a digit changes the mode and commits", 0, '1', 1, NO_ROW, 1, "OK",
         [] { return editor_state.mode == EDITOR_MODE_SMOOTH; }},
        {"the same digit again: no commit", EDITOR_MODE_SMOOTH, '1', 1, NO_ROW, 1, "Pressed 0x31 ('1')",
         [] { return editor_state.mode == EDITOR_MODE_SMOOTH; }},
        {"9 is Timing Gate", 0, '9', 1, NO_ROW, 1, "OK", [] { return editor_state.mode == EDITOR_MODE_TIMING_GATE; }},
        {"a Decals key in Statues mode", EDITOR_MODE_STATUES, 'X', 1, NO_ROW, 0, "Pressed 0x58 ('X')", nullptr},
        {"a Statues key in Raise mode", 0, 'd', 1, NO_ROW, 0, "Pressed 0x64 ('d')", nullptr},
        {"Delete in Billboards mode", EDITOR_MODE_BILLBOARDS, 127, 1, NO_ROW, 1, "Pressed 0x7f", nullptr},
        {"l sets the anchor at the pointer", 0, 'l', 1, NO_ROW, 1, "Pressed 0x6c ('l')",
         [&] { return editor_state.line_anchor_x == world_x && editor_state.line_anchor_z == world_z; }},
        {"l again clears it", 0, 'l', 1, NO_ROW, 1, "Pressed 0x6c ('l')",
         [] { return editor_state.line_anchor_x == -1; }},
        {"l in Statues mode is used and ignored", EDITOR_MODE_STATUES, 'l', 1, NO_ROW, 1, "Pressed 0x6c ('l')",
         [] { return editor_state.line_anchor_x == -1; }},
        {"i outside Statues mode is used and ignored", 0, 'i', 1, NO_ROW, 1, "Pressed 0x69 ('i')", nullptr},
        {"p exports the scene, no terrain.png yet", 0, 'p', 1, NO_ROW, 1, "Pov! No terrain.png: save first",
         [&] { return test_file_exists(saved + "track.pov"); }},
        {"f with no gradient", 0, 'f', 1, NO_ROW, 1, "Pressed 0x66 ('f')", nullptr},
        {"s over a slider is the slider's", 0, 's', 1, EDITOR_ITEM_ZOOM, 1, "Pressed 0x73 ('s')",
         [&] { return !test_file_exists(saved + "billboards"); }},
        {"s over the view saves", 0, 's', 1, NO_ROW, 1, "Saved!", [&] { return test_file_exists(saved + "billboards"); }},
        {"p once saved", 0, 'p', 1, NO_ROW, 1, "Pov!", nullptr},
        {"[ steps Strength down", 0, '[', 1, NO_ROW, 1, "Pressed 0x5b ('[')",
         [] { return editor_rows.strength.value == 2.75; }},
        {"its key code goes on", 0, 0x101A, 1, NO_ROW, 0, "before",
         [] { return editor_rows.strength.value == 2.75; }},
    };
    // The [ case expects 2.75, one step down from this 3.
    editor_rows.strength.value = 3;
    editor_rows.zoom.value = 1;
    // Drawn once, before every event; no case redraws.
    t.draw();
    for (const key_case &c : cases) {
        // Only the mode is set per case; everything else carries over from the case before.
        editor_state.mode = c.mode;
        // The view point lies right of the panel; a row case points at x 126 and y 18 pixels per
        // row.
        if (c.row == NO_ROW) editor_test_point(700, 300);
        else editor_test_point(126, 18 + 18 * c.row);
        editor_mouse_world(&world_x, &world_z);
        // A marker so a case that leaves the status alone reads "before".
        editor_set_status("before");
        // The return is checked for releases too: Left's release is used, a letter's is not.
        EXPECT_EQ(editor_handle_key(c.code, c.pressed), c.used) << c.what;
        EXPECT_STREQ(editor_state.status, c.status) << c.what;
        if (c.effect) { EXPECT_TRUE(c.effect()) << c.what; }
    }
}

// Presses far past what each limit needs, so every row ends clamped; each press still counts as
// used.
TEST(editor_keys, SteppingLimits) {
    // A flat field of 129 samples 2 ft apart, with the pointer over the view.
    editor_field f(129, 2.0f, [](int, int) { return 0.0f; });
    editor_test_point(700, 300);
    struct limit_case {
        const char *what;
        int key, presses;
        slider_widget *row;
        double start, stop;
    } cases[] = {
        {"- stops at -3", '-', 20, &editor_rows.zoom, 1, -3},
        {"= passes the slider's 8 and stops at 16", '=', 60, &editor_rows.zoom, 1, 16},
        {"[ stops at -5", '[', 60, &editor_rows.strength, 3, -5},
        {"] stops at 5", ']', 60, &editor_rows.strength, 3, 5},
    };
    for (const limit_case &c : cases) {
        // Each case starts from a known value, since the rows are shared with other tests.
        c.row->value = c.start;
        bool passed_eight = false;
        for (int i = 0; i < c.presses; i++) {
            EXPECT_EQ(editor_handle_key(c.key, 1), 1) << c.what;
            // Records whether Zoom ever went past 8; checked only for the = case.
            passed_eight = passed_eight || c.row->value > 8;
        }
        // Exact equality: the steps land on the limits themselves.
        EXPECT_EQ(c.row->value, c.stop) << c.what;
        if (c.key == '=') { EXPECT_TRUE(passed_eight); }
    }
    // At the deepest zoom the view still has a scale and the pointer a finite world point.
    editor_rows.zoom.value = 16;
    float x0, z0;
    // The pointer's view point mapped at that zoom must not divide by a vanishing scale.
    editor_screen_to_world(700, 300, &x0, &z0);
    EXPECT_TRUE(std::isfinite(x0) && std::isfinite(z0));
    EXPECT_GT(editor_world_per_pixel(), 0);
    // Back to the values the other tests start from.
    editor_rows.zoom.value = 1;
    editor_rows.strength.value = 3;
}
