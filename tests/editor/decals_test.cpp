// The decal tools on a field in memory: the orientations of a stamped copy, the Level places, the
// group carried by a drag, grown and shrunk, selecting and deleting, refusals at the reach of the
// decal file and at its size; after every operation the bins are those a rebuild makes and the
// group and selection name the decals they named.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/editor_tools.h"
#include "terrain/decal.h"
#include "tests/editor/editor_fixture.h"

namespace {

constexpr int LEVEL_TOP = 0, LEVEL_UNDER = 1, LEVEL_OVER = 2, LEVEL_BOTTOM = 3;
constexpr int COPY = 0, RANDOM = 1, FLOW = 2, FLOW2 = 3, UPHILL = 4;

// A 256 ft field (2 ft spacing) with a decal list; decals of image 1 or 2, tagged by their
// specular id so that tests can tell them apart.
struct decal_field : editor_field {
    explicit decal_field(float slope = 0)
        : editor_field(129, 2.0f, [slope](int x, int) { return slope * 2.0f * (float)x; }) {
        decal_list_create(field.get());
        editor_rows.zoom.value = 1;
        editor_rows.decal_spacing.value = 0.75;
        editor_rows.hide_different.current = 0;
        editor_rows.level.current = LEVEL_OVER;
        editor_rows.orientation.current = FLOW;
        editor_state.decal_group.count = 0;
    }
    ~decal_field() { decal_list_free(field.get()); }
    void add(float x, float z, uint32_t image, uint32_t tag, float angle = 0, float size = 4) {
        decal d = {};
        d.texture = image;
        d.specular_texture = tag;
        d.x = x, d.z = z, d.size = size, d.aspect = 1;
        d.angle = angle, d.sin = std::sin(angle), d.cos = std::cos(angle);
        plyx_array_append(&field->decals, &d);
        decal_bins_rebuild(field.get());
    }
    int count() { return field->decals.count; }
    decal &at(int i) { return *decal_at(field.get(), i); }
    std::vector<uint32_t> tags() {
        std::vector<uint32_t> out;
        for (int i = 0; i < count(); i++) out.push_back(at(i).specular_texture);
        return out;
    }
    std::vector<int> group() {
        const int *g = (const int *)editor_state.decal_group.items;
        return std::vector<int>(g, g + editor_state.decal_group.count);
    }
    void set_group(std::vector<int> members) {
        editor_state.decal_group.count = 0;
        for (int i : members) plyx_array_append(&editor_state.decal_group, &i);
    }
    std::vector<uint32_t> group_tags() {
        std::vector<uint32_t> out;
        for (int i : group()) out.push_back(at(i).specular_texture);
        return out;
    }
    // The bins as kept equal the bins a rebuild makes.
    bool bins_fresh() {
        std::vector<std::vector<int>> kept, fresh;
        auto take = [&](std::vector<std::vector<int>> &out) {
            for (auto &row : field->decal_bins)
                for (growable_array &bin : row) out.emplace_back((int *)bin.items, (int *)bin.items + bin.count);
        };
        take(kept);
        decal_bins_rebuild(field.get());
        take(fresh);
        return kept == fresh;
    }
};

}  // namespace

TEST(editor_decals, StampOrientations) {
    struct orientation_case {
        const char *what;
        int orientation, duplicating;
        float slope, mx, mz;
        float x, z, angle;   // NAN: checked below
    };
    const float b_x = 50 - 1.5f * std::sin(0.3f), b_z = 50 - 1.5f * std::cos(0.3f);   // Flow2's back point
    const float flow2 = std::atan2(b_x - 60, b_z - 56);
    orientation_case cases[] = {
        {"Copy keeps the angle", COPY, 0, 0, 60, 56, 60, 56, 0.3f},
        {"Flow faces the selected one", FLOW, 0, 0, 60, 56, 60, 56, std::atan2(-10.0f, -6.0f)},
        {"Flow2 from the back point, half a length on", FLOW2, 0, 0, 60, 56, 60 + 1.5f * std::sin(flow2),
         56 + 1.5f * std::cos(flow2), flow2},
        {"Uphill on a slope up +x", UPHILL, 0, 0.5f, 60, 56, 60, 56, (float)-M_PI / 2},
        {"duplicating: a length on toward the pointer", COPY, 1, 0, 60, 50, 53, 50, 0.3f},
        {"duplicating on the decal: along its own facing", COPY, 1, 0, 50, 50, 50 - 3 * std::sin(0.3f),
         50 - 3 * std::cos(0.3f), 0.3f},
        {"duplicating Flow on the decal faces as the decal", FLOW, 1, 0, 50, 50, 50 - 3 * std::sin(0.3f),
         50 - 3 * std::cos(0.3f), 0.3f},
        {"duplicating Flow2", FLOW2, 1, 0, 60, 56, b_x - 1.5f * std::sin(flow2), b_z - 1.5f * std::cos(flow2), flow2},
    };
    for (const orientation_case &c : cases) {
        decal_field f(c.slope);
        f.add(50, 50, 1, 7, 0.3f);
        editor_state.selected_decal = 0;
        editor_rows.orientation.current = c.orientation;
        editor_stamp_decal(c.duplicating, c.mx, c.mz);
        ASSERT_EQ(f.count(), 2) << c.what;
        EXPECT_EQ(editor_state.selected_decal, 1) << c.what;
        const decal &d = f.at(1);
        EXPECT_NEAR(d.x, c.x, 1e-4) << c.what;
        EXPECT_NEAR(d.z, c.z, 1e-4) << c.what;
        EXPECT_NEAR(d.angle, c.angle, 1e-5) << c.what;
        EXPECT_FLOAT_EQ(d.sin, std::sin(d.angle)) << c.what;
        EXPECT_FLOAT_EQ(d.cos, std::cos(d.angle)) << c.what;
        EXPECT_EQ(d.texture, 1u) << c.what;
        EXPECT_EQ(d.size, 4) << c.what;
        EXPECT_TRUE(f.bins_fresh()) << c.what;
        EXPECT_EQ(f->modified_flags, TERRAIN_CHANGED_ALL) << c.what;
    }
    // Random and Uphill on flat ground: the editor's own generator, over -pi..pi, the same run
    // after every editor start.
    for (int orientation : {RANDOM, UPHILL}) {
        std::vector<float> runs[2];
        for (auto &angles : runs) {
            decal_field f;
            editor_rows.orientation.current = orientation;
            f.add(50, 50, 1, 7);
            editor_state.selected_decal = 0;
            for (int i = 0; i < 400; i++) {
                editor_state.selected_decal = 0;
                editor_stamp_decal(0, 60, 60);
                angles.push_back(f.at(f.count() - 1).angle);
            }
        }
        EXPECT_EQ(runs[0], runs[1]);
        float lo = *std::min_element(runs[0].begin(), runs[0].end());
        float hi = *std::max_element(runs[0].begin(), runs[0].end());
        EXPECT_GE(lo, (float)-M_PI);
        EXPECT_LE(hi, (float)M_PI);
        EXPECT_LT(lo, -3.0f);
        EXPECT_GT(hi, 3.0f);
    }
}

TEST(editor_decals, LevelsAndInsertPlaces) {
    decal_field f;
    // A, B, B, B, A: decal 2 is in a run of three.
    const uint32_t images[] = {1, 2, 2, 2, 1};
    for (int i = 0; i < 5; i++) f.add(20 + 10 * i, 50, images[i], 10 + i);
    struct level_case {
        int level, place;
    } cases[] = {{LEVEL_TOP, 5}, {LEVEL_BOTTOM, 0}, {LEVEL_OVER, 4}, {LEVEL_UNDER, 1}};
    for (const level_case &c : cases) {
        editor_rows.level.current = c.level;
        EXPECT_EQ(editor_decal_insert_index(2), c.place) << c.level;
    }
    // Top draws a stamped copy over all others, Bottom under all.
    editor_rows.orientation.current = COPY;
    editor_rows.level.current = LEVEL_TOP;
    editor_state.selected_decal = 2;
    editor_stamp_decal(0, 100, 100);
    EXPECT_EQ(editor_state.selected_decal, 5);
    EXPECT_EQ(f.at(5).specular_texture, 12u);
    editor_rows.level.current = LEVEL_BOTTOM;
    editor_state.selected_decal = 2;
    editor_stamp_decal(0, 100, 100);
    EXPECT_EQ(editor_state.selected_decal, 0);
    EXPECT_EQ(f.tags(), (std::vector<uint32_t>{12, 10, 11, 12, 13, 14, 12}));
    EXPECT_TRUE(f.bins_fresh());
}

// A stamp with a group puts the copies where stamping them one at a time would, at every Level.
TEST(editor_decals, GroupStampsLikeOneAtATime) {
    for (int level : {LEVEL_TOP, LEVEL_UNDER, LEVEL_OVER, LEVEL_BOTTOM}) {
        decal_field f;
        editor_rows.level.current = level;
        editor_rows.orientation.current = COPY;
        const uint32_t images[] = {1, 2, 2, 1, 1, 2, 1};
        for (int i = 0; i < 7; i++) f.add(20 + 10 * i, 50 + i, images[i], 10 + i, 0.1f * i);
        editor_state.selected_decal = 2;
        f.set_group({1, 4, 3, 6});
        // One at a time: each copy at the place its decal has in the list as it grows.
        std::vector<decal> list;
        for (int i = 0; i < f.count(); i++) list.push_back(f.at(i));
        std::vector<int> order = {2, 1, 4, 3, 6};
        for (size_t k = 0; k < order.size(); k++) {
            int i = order[k];
            decal copy = list[(size_t)i];
            copy.x += 5, copy.z += 7;
            copy.specular_texture += 100;
            int place = (int)list.size();
            auto alike = [&](int j) { return list[(size_t)j].texture == list[(size_t)i].texture; };
            if (level == LEVEL_BOTTOM) place = 0;
            if (level == LEVEL_OVER)
                for (place = i + 1; place < (int)list.size() && alike(place);) place++;
            if (level == LEVEL_UNDER)
                for (place = i; place > 0 && alike(place - 1);) place--;
            list.insert(list.begin() + place, copy);
            for (size_t m = k + 1; m < order.size(); m++)
                if (order[m] >= place) order[m]++;
        }
        editor_stamp_decal(0, 40 + 5, 52 + 7);
        ASSERT_EQ(f.count(), (int)list.size()) << level;
        for (int i = 0; i < f.count(); i++) {
            EXPECT_NEAR(f.at(i).x, list[(size_t)i].x, 1e-4) << level << " " << i;
            EXPECT_NEAR(f.at(i).z, list[(size_t)i].z, 1e-4) << level << " " << i;
            EXPECT_EQ(f.at(i).texture, list[(size_t)i].texture) << level << " " << i;
        }
        // The selection is the copy, the group its group's copies, in the group's order.
        EXPECT_NEAR(f.at(editor_state.selected_decal).x, 45, 1e-4);
        std::vector<float> xs;
        for (int i : f.group()) xs.push_back(f.at(i).x);
        EXPECT_EQ(xs, (std::vector<float>{35, 65, 55, 85})) << level;
        EXPECT_TRUE(f.bins_fresh()) << level;
    }
}

TEST(editor_decals, GroupMovesTurnsAndScales) {
    decal_field f;
    f.add(50, 50, 1, 1);
    f.add(60, 50, 2, 2, 0.5f);
    f.add(50, 40, 2, 3);
    editor_state.selected_decal = 0;
    f.set_group({1, 2});
    // A move carries the group along.
    editor_state.drag_state = 1;
    editor_drag_decal(55, 52);
    EXPECT_EQ(f.at(0).x, 55);
    EXPECT_FLOAT_EQ(f.at(1).x, 65);
    EXPECT_FLOAT_EQ(f.at(1).z, 52);
    EXPECT_FLOAT_EQ(f.at(2).z, 42);
    EXPECT_TRUE(f.bins_fresh());
    // Less than 0.001 ft is no move.
    f->modified_flags = 0;
    editor_drag_decal(55.0005f, 52);
    EXPECT_EQ(f.at(0).x, 55);
    EXPECT_EQ(f->modified_flags, 0);
    // A turn by a quarter: the group turns about the decal, the angles follow.
    editor_state.drag_state = 2;
    editor_drag_decal(65, 52);   // toward -x: angle atan2(-10, 0) = -pi/2
    EXPECT_FLOAT_EQ(f.at(0).angle, (float)-M_PI / 2);
    EXPECT_NEAR(f.at(1).x, 55, 1e-4);
    EXPECT_NEAR(f.at(1).z, 62, 1e-4);
    EXPECT_NEAR(f.at(1).angle, 0.5 - M_PI / 2, 1e-5);
    EXPECT_NEAR(f.at(2).x, 65, 1e-4);
    EXPECT_NEAR(f.at(2).z, 52, 1e-4);
    EXPECT_NEAR(f.at(2).angle, -M_PI / 2, 1e-5);
    EXPECT_TRUE(f.bins_fresh());
    // "{" and "}": about the selected decal by 15/16 and 16/15.
    editor_scale_decal_group(EDITOR_DECAL_SHRINK);
    EXPECT_NEAR(f.at(1).z, 52 + 10 * 0.9375, 1e-4);
    editor_scale_decal_group(EDITOR_DECAL_GROW);
    EXPECT_NEAR(f.at(1).z, 62, 1e-4);
    EXPECT_EQ(f.at(0).x, 55);
    EXPECT_TRUE(f.bins_fresh());

    // Refusals at the reach of the decal file (-extent .. 2 extent): nothing moves at all.
    struct refusal {
        const char *what;
        int drag;
        float x, z;
    } refusals[] = {
        {"the decal itself past 2 extent", 1, 513, 52},
        {"a group member past 2 extent", 1, 505, 52},
    };
    for (const refusal &r : refusals) {
        editor_state.drag_state = r.drag;
        editor_drag_decal(r.x, r.z);
        EXPECT_EQ(f.at(0).x, 55) << r.what;
        EXPECT_NEAR(f.at(1).x, 55, 1e-4) << r.what;
        EXPECT_NEAR(f.at(2).x, 65, 1e-4) << r.what;
    }
    f.at(2).x = 500;
    decal_bins_rebuild(f.field.get());
    for (int i = 0; i < 30; i++) editor_scale_decal_group(EDITOR_DECAL_GROW);
    EXPECT_LE(f.at(2).x, 512) << "grown past the reach";
    EXPECT_TRUE(f.bins_fresh());
    // A stamp whose group copy would land out of reach is not made.
    editor_state.drag_state = 0;
    int before = f.count();
    editor_stamp_decal(0, 100, 52);
    EXPECT_EQ(f.count(), before);
}

TEST(editor_decals, SelectAndDelete) {
    decal_field f;
    for (int i = 0; i < 6; i++) f.add(40 + 2 * i, 50, i % 2 ? 2 : 1, 10 + i);
    editor_state.selected_decal = 0;
    // "M": every decal but the selected within the radius joins the group; again adds nothing.
    editor_select_decals(0, 5, 44, 50);
    EXPECT_EQ(f.group_tags(), (std::vector<uint32_t>{11, 12, 13, 14}));
    editor_select_decals(0, 5, 44, 50);
    EXPECT_EQ(f.group().size(), 4u);
    // "m": the one under the pointer toggles.
    editor_select_decals(1, 0, 46, 50.3f);
    EXPECT_EQ(f.group_tags(), (std::vector<uint32_t>{11, 12, 14}));
    editor_select_decals(1, 0, 46, 50.3f);
    EXPECT_EQ(f.group_tags(), (std::vector<uint32_t>{11, 12, 14, 13}));
    // With Hide different only the decals alike to the selected one count.
    editor_rows.hide_different.current = 1;
    f.set_group({});
    editor_select_decals(0, 20, 44, 50);
    EXPECT_EQ(f.group_tags(), (std::vector<uint32_t>{12, 14}));
    editor_rows.hide_different.current = 0;

    // Deleting a decal before the selection: the selection and group follow their decals.
    editor_state.selected_decal = 3;
    f.set_group({1, 4, 5});
    editor_delete_decals(0, 42, 50);
    EXPECT_EQ(f.tags(), (std::vector<uint32_t>{10, 12, 13, 14, 15}));
    EXPECT_EQ(f.at(editor_state.selected_decal).specular_texture, 13u);
    EXPECT_EQ(f.group_tags(), (std::vector<uint32_t>{14, 15}));
    EXPECT_TRUE(f.bins_fresh());
    // The selected one deleted: the group empties, the last decal alike to it is selected.
    editor_delete_decals(0, 46, 50);
    EXPECT_EQ(f.tags(), (std::vector<uint32_t>{10, 12, 14, 15}));
    EXPECT_EQ(f.at(editor_state.selected_decal).specular_texture, 15u);
    EXPECT_TRUE(f.group().empty());
    // "X": all within the brush; none alike left: no selection.
    editor_delete_decals(20, 45, 50);
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(editor_state.selected_decal, -1);
    EXPECT_TRUE(f.bins_fresh());
}

TEST(editor_decals, PickAndDrags) {
    decal_field f;
    f.add(50, 50, 1, 1, 0);
    f.add(70, 50, 2, 2, 0);
    float handle = 4 * editor_marker_unit();
    editor_state.selected_decal = 0;
    f.set_group({1});
    struct pick_case {
        const char *what;
        float x, z;
        int drag, selected, group;
    } cases[] = {
        {"the selected one: its group stays", 50.3f, 50, 1, 0, 1},
        {"another: the group empties", 70, 50.2f, 1, 1, 0},
        {"a handle, behind along the facing", 50, 50 - handle, 2, 0, 0},
    };
    for (const pick_case &c : cases) {
        editor_pick_decal(c.x, c.z);
        EXPECT_EQ(editor_state.drag_state, c.drag) << c.what;
        EXPECT_EQ(editor_state.selected_decal, c.selected) << c.what;
        EXPECT_EQ((int)f.group().size(), c.group) << c.what;
    }
    // A press on empty ground stamps a copy there; the drag stamps on every Spacing x size.
    editor_pick_decal(100, 100);
    EXPECT_EQ(editor_state.drag_state, 0);
    ASSERT_EQ(f.count(), 3);
    EXPECT_EQ(f.at(editor_state.selected_decal).x, 100);
    for (int step = 1; step <= 40; step++) editor_drag_decal(100 + 0.25f * step, 100);
    // 3 ft a copy (0.75 x 4): at 103.25, 106.5 and 109.75.
    EXPECT_EQ(f.count(), 6);
    EXPECT_FLOAT_EQ(f.at(editor_state.selected_decal).x, 109.75f);
    EXPECT_TRUE(f.bins_fresh());
    // Without a selection nothing is stamped.
    editor_state.selected_decal = -1;
    editor_pick_decal(20, 20);
    EXPECT_EQ(f.count(), 6);
}

TEST(editor_decals, TheListsLimit) {
    decal_field f;
    f.add(50, 50, 1, 1);
    // Full to the file's limit by the terrain's own insert.
    std::vector<decal> more(DECAL_LIST_MAX - 1, f.at(0));
    std::vector<int> gaps(more.size(), 1);
    ASSERT_EQ(decal_list_insert(f.field.get(), gaps.data(), more.data(), (int)more.size()), 1);
    ASSERT_EQ(f.count(), DECAL_LIST_MAX);
    editor_state.selected_decal = 0;
    editor_set_status("OK");
    editor_stamp_decal(0, 60, 60);
    editor_stamp_decal(1, 60, 60);
    EXPECT_EQ(f.count(), DECAL_LIST_MAX);
    EXPECT_STREQ(editor_state.status, "Too many decals");
    // One below it, a stamp with a group of one does not fit either.
    f.set_group({5});
    unsigned char marks[DECAL_LIST_MAX] = {};
    marks[7] = 1;
    ASSERT_EQ(decal_list_delete_marked(f.field.get(), marks), 1);
    editor_stamp_decal(0, 60, 60);
    EXPECT_EQ(f.count(), DECAL_LIST_MAX - 1);
    f.set_group({});
    editor_stamp_decal(0, 60, 60);
    EXPECT_EQ(f.count(), DECAL_LIST_MAX);
    EXPECT_TRUE(f.bins_fresh());
}
