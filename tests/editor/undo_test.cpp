// Commit and undo on fields in memory: the load as the first snapshot, a stroke undone byte for
// byte, seven undos after eight commits, the shading of edits after an undo, "u", the edits of
// other tools collected for the next commit, no level for heights that did not change, and the
// ring's size on large tracks.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/editor/ground_fixture.h"

namespace {

struct field_bytes {
    std::vector<float> heights;
    std::vector<unsigned char> shading, normal_map;
    explicit field_bytes(terrain_field *f) : heights(ground_heights(f)) {
        size_t bytes = (size_t)f->n * f->n * 3;
        shading.assign(f->shading, f->shading + bytes);
        normal_map.assign(f->normal_map, f->normal_map + bytes);
    }
    bool operator==(const field_bytes &o) const {
        return heights == o.heights && shading == o.shading && normal_map == o.normal_map;
    }
};

void backspace() {
    editor_handle_key(WIDGET_KEY_BACKSPACE, 1);
    editor_handle_key(WIDGET_KEY_BACKSPACE, 0);
}

// Every sample's shading and normal texel made afresh.
void reshade_all(terrain_field *f) {
    size_t samples = (size_t)f->n * f->n;
    memset(f->shading_dirty, 0xff, terrain_bit_bytes(samples));
    memset(f->normal_dirty, 0xff, terrain_bit_bytes(samples));
    terrain_reshade_dirty(f);
}

}  // namespace

// After the load Backspace has nothing to go back to; after a stroke and its release it brings
// back the load's heights, shading and normal map exactly, and marks the ground for redrawing.
TEST(editor_undo, StrokeUndoneByteForByte) {
    editor_field e = ground_field(ground_bumpy);
    terrain_field *f = e.field.get();
    EXPECT_EQ(editor_undo_capacity(), 8);
    EXPECT_EQ(editor_state.undo_levels, 1);
    field_bytes loaded(f);
    backspace();
    EXPECT_STREQ(editor_state.status, "No more undo levels!");
    EXPECT_TRUE(field_bytes(f) == loaded);

    ground_stroke(128, 128, 1);
    EXPECT_EQ(editor_state.undo_levels, 2);
    EXPECT_FALSE(field_bytes(f) == loaded);
    memset(f->triangle_dirty, 0, terrain_bit_bytes((size_t)terrain_triangle_count(f->n)));
    int generation = f->edit_generation;
    f->modified_flags = 0;
    backspace();
    EXPECT_STREQ(editor_state.status, "Undo!");
    EXPECT_TRUE(field_bytes(f) == loaded);
    EXPECT_EQ(memcmp(editor_state.reference_heights, loaded.heights.data(), loaded.heights.size() * 4), 0);
    EXPECT_GT(f->edit_generation, generation);
    EXPECT_EQ(f->dirty_samples[0], 0);
    EXPECT_EQ(f->dirty_samples[3], GROUND_N - 1);
    for (int t = 0; t < terrain_triangle_count(f->n); t++) ASSERT_TRUE(terrain_bit(f->triangle_dirty, t)) << t;
    EXPECT_EQ(f->modified_flags & TERRAIN_CHANGED_HEIGHTS, 0);
    EXPECT_NE(f->modified_flags & TERRAIN_CHANGED_UNSAVED, 0);
    backspace();
    EXPECT_STREQ(editor_state.status, "No more undo levels!");
}

// Eight commits fill the ring: seven undos follow, the seventh back to the first stroke.
TEST(editor_undo, EightCommitsSevenUndos) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    terrain_field *f = e.field.get();
    for (int i = 0; i < 8; i++) ground_stroke(128, 128, 1);
    EXPECT_EQ(ground_at(f, 64, 64), 64);
    for (int i = 0; i < 7; i++) {
        backspace();
        EXPECT_STREQ(editor_state.status, "Undo!") << i;
        EXPECT_EQ(ground_at(f, 64, 64), 56 - 8 * i) << i;
    }
    backspace();
    EXPECT_STREQ(editor_state.status, "No more undo levels!");
    EXPECT_EQ(ground_at(f, 64, 64), 8);
    // There is no redo: a new stroke starts from here.
    ground_stroke(128, 128, 1);
    EXPECT_EQ(ground_at(f, 64, 64), 16);
}

// An edit after an undo shades its samples from the ground as it now is: the shading and normal
// map after it equal a fresh shading of the same heights.
TEST(editor_undo, EditsAfterAnUndoShadeTheGroundAsItIs) {
    editor_field e = ground_field(ground_bumpy);
    terrain_field *f = e.field.get();
    reshade_all(f);
    editor_state.pending = 1;
    editor_commit();
    ground_stroke(128, 128, 1);
    backspace();
    ASSERT_STREQ(editor_state.status, "Undo!");
    editor_state.mode = EDITOR_MODE_LOWER;
    ground_stroke(134, 131, 1);

    std::vector<float> now = ground_heights(f);
    memory_field fresh(GROUND_N, GROUND_SPACING, [&](int x, int z) { return now[x + (size_t)GROUND_N * z]; });
    reshade_all(fresh.get());
    EXPECT_EQ(field_bytes(f).heights, field_bytes(fresh.get()).heights);
    EXPECT_TRUE(field_bytes(f).shading == field_bytes(fresh.get()).shading);
    EXPECT_TRUE(field_bytes(f).normal_map == field_bytes(fresh.get()).normal_map);
}

// "u" commits: the status "OK" and a snapshot; the edits of other tools (the flag word's height
// bit) make the next commit take one, a change the race makes to the ground does not.
TEST(editor_undo, CommitKeyAndPendingEdits) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    terrain_field *f = e.field.get();
    editor_state.mode = EDITOR_MODE_LINEAR_PAINT;
    editor_test_gradient(100, 128, 160, 128, {{0, 5}, {60, 5}});
    ground_stroke(130, 128, 1);
    EXPECT_STREQ(editor_state.status, "Update needed!");
    EXPECT_EQ(editor_state.undo_levels, 1);
    EXPECT_EQ(editor_handle_key('u', 1), 1);
    EXPECT_STREQ(editor_state.status, "OK");
    EXPECT_EQ(editor_state.undo_levels, 2);
    EXPECT_EQ(f->modified_flags & TERRAIN_CHANGED_HEIGHTS, 0);
    // Nothing pending: "u" takes no snapshot.
    editor_handle_key('u', 1);
    EXPECT_EQ(editor_state.undo_levels, 2);

    // The race's own change (a rut) is no edit: nothing pending.
    terrain_set_height(f, 5, 5, 1);
    editor_update();
    EXPECT_STREQ(editor_state.status, "OK");
    EXPECT_EQ(editor_state.pending, 0);
    editor_set_height(f, 3, 3, 2);   // as another tool would
    editor_update();
    EXPECT_STREQ(editor_state.status, "Update needed!");
    EXPECT_EQ(editor_state.pending, 1);
    editor_handle_key('u', 1);
    EXPECT_EQ(editor_state.undo_levels, 3);
    backspace();
    EXPECT_EQ(ground_at(f, 3, 3), 0);
    EXPECT_EQ(ground_at(f, 65, 64), 5);
}

// An object edit marks the heights too: the commit after it finds them as the last level holds
// them and keeps no level, so the next Backspace takes back the stroke before it.
TEST(editor_undo, UnchangedHeightsMakeNoLevel) {
    editor_field e = ground_field([](int, int) { return 0.0f; });
    terrain_field *f = e.field.get();
    ground_stroke(128, 128, 1);
    ASSERT_EQ(editor_state.undo_levels, 2);
    ASSERT_EQ(ground_at(f, 64, 64), 8);
    editor_mark_changed();   // as a statue moved would
    editor_update();
    EXPECT_EQ(editor_state.pending, 1);
    editor_handle_key('u', 1);
    EXPECT_STREQ(editor_state.status, "OK");
    EXPECT_EQ(editor_state.undo_levels, 2);
    EXPECT_EQ(f->modified_flags & TERRAIN_CHANGED_HEIGHTS, 0);
    EXPECT_NE(f->modified_flags & TERRAIN_CHANGED_UNSAVED, 0);
    backspace();
    EXPECT_STREQ(editor_state.status, "Undo!");
    EXPECT_EQ(ground_at(f, 64, 64), 0);
    backspace();
    EXPECT_STREQ(editor_state.status, "No more undo levels!");
}

// A ring of eight that would pass the cap keeps as many levels as fit, at least two, and says
// so; the levels a track of n samples a side gets.
TEST(editor_undo, RingUnderTheCap) {
    size_t slot = (size_t)GROUND_N * GROUND_N * 10;
    editor_undo_cap = 3 * slot + 100;
    {
        editor_field e = ground_field([](int, int) { return 0.0f; });
        EXPECT_EQ(editor_undo_capacity(), 3);
        EXPECT_NE(editor_console_text().find("Warning: undo keeps 3 levels on this track"), std::string::npos);
        terrain_field *f = e.field.get();
        for (int i = 0; i < 4; i++) ground_stroke(128, 128, 1);
        EXPECT_EQ(editor_state.undo_levels, 3);
        backspace();
        backspace();
        EXPECT_STREQ(editor_state.status, "Undo!");
        EXPECT_EQ(ground_at(f, 64, 64), 16);
        backspace();
        EXPECT_STREQ(editor_state.status, "No more undo levels!");
    }
    editor_undo_cap = slot;
    {
        editor_field e = ground_field([](int, int) { return 0.0f; });
        EXPECT_EQ(editor_undo_capacity(), 2);
        ground_stroke(128, 128, 1);
        backspace();
        EXPECT_STREQ(editor_state.status, "Undo!");
    }
    editor_undo_cap = EDITOR_UNDO_CAP;
    struct levels_case {
        int n, normal_map, levels;
    } cases[] = {{1025, 1, 8}, {2049, 1, 8}, {2049, 0, 8}, {4097, 1, 3}, {4097, 0, 4}, {8193, 1, 2}};
    for (const levels_case &c : cases)
        EXPECT_EQ(editor_undo_levels_for(c.n, c.normal_map, EDITOR_UNDO_CAP), c.levels) << c.n;
}
