// Editing the decal list in place: inserts at many places and marked deletes, each in one pass,
// against a plain model of the list; the bins always those a rebuild makes. And the tile kinds
// indexed by their corners against a scan of the kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "terrain/decal.h"
#include "terrain/tile.h"
#include "tests/terrain/memory_field.h"

namespace {

struct edit_field {
    memory_field m{2 * 64 + 1, 2.0f, [](int, int) { return 0.0f; }};
    edit_field() {
        m->extent = 256;
        decal_list_create(m.get());
    }
    ~edit_field() { decal_list_free(m.get()); }
    std::vector<std::vector<int>> bins() {
        std::vector<std::vector<int>> out;
        for (auto &row : m->decal_bins)
            for (growable_array &bin : row) out.emplace_back((int *)bin.items, (int *)bin.items + bin.count);
        return out;
    }
    // The tags of the list, in order.
    std::vector<uint32_t> tags() {
        std::vector<uint32_t> out;
        for (int i = 0; i < m->decals.count; i++) out.push_back(decal_at(m.get(), i)->specular_texture);
        return out;
    }
};

decal tagged(std::mt19937 &random, uint32_t tag) {
    std::uniform_real_distribution<float> place(-50, 300), size(0.5f, 60), angle(-3, 3);
    decal d = {};
    d.x = place(random), d.z = place(random), d.size = size(random), d.aspect = 1;
    d.angle = angle(random), d.sin = std::sin(d.angle), d.cos = std::cos(d.angle);
    d.specular_texture = tag;
    return d;
}

}  // namespace

TEST(terrain_decal_edit, InsertsAndDeletesKeepTheBins) {
    edit_field f;
    std::mt19937 random(4106);
    std::vector<uint32_t> model;
    uint32_t next = 1;
    for (int round = 0; round < 60; round++) {
        // Insert a few at rising places (some at one place, some at the end).
        std::uniform_int_distribution<int> how_many(0, 12), coin(0, 3);
        int n = how_many(random), count = (int)model.size();
        std::vector<int> gaps;
        for (int k = 0; k < n; k++) gaps.push_back(std::uniform_int_distribution<int>(0, count)(random));
        std::sort(gaps.begin(), gaps.end());
        std::vector<decal> items;
        for (int k = 0; k < n; k++) items.push_back(tagged(random, next++));
        ASSERT_EQ(decal_list_insert(f.m.get(), gaps.data(), items.data(), n), 1);
        for (int k = n - 1; k >= 0; k--) model.insert(model.begin() + gaps[(size_t)k], items[(size_t)k].specular_texture);
        ASSERT_EQ(f.tags(), model) << round;
        std::vector<std::vector<int>> kept = f.bins();
        decal_bins_rebuild(f.m.get());
        ASSERT_EQ(kept, f.bins()) << round;
        // Delete about a quarter.
        std::vector<unsigned char> marks(model.size(), 0);
        int marked = 0;
        for (size_t i = 0; i < marks.size(); i++) marked += marks[i] = coin(random) == 0;
        EXPECT_EQ(decal_list_delete_marked(f.m.get(), marks.data()), marked);
        std::vector<uint32_t> left;
        for (size_t i = 0; i < model.size(); i++)
            if (!marks[i]) left.push_back(model[i]);
        model = left;
        ASSERT_EQ(f.tags(), model) << round;
        kept = f.bins();
        decal_bins_rebuild(f.m.get());
        ASSERT_EQ(kept, f.bins()) << round;
    }
    // Refused: gaps out of order or past the list, and nothing changes.
    std::vector<decal> two = {tagged(random, 1), tagged(random, 2)};
    int backwards[] = {3, 1}, past[] = {0, (int)model.size() + 1};
    EXPECT_EQ(decal_list_insert(f.m.get(), backwards, two.data(), 2), 0);
    EXPECT_EQ(decal_list_insert(f.m.get(), past, two.data(), 2), 0);
    EXPECT_EQ(f.tags(), model);
}

TEST(terrain_decal_edit, TheListsLimit) {
    edit_field f;
    std::mt19937 random(7);
    std::vector<decal> many(DECAL_LIST_MAX - 1, tagged(random, 1));
    std::vector<int> gaps(many.size(), 0);
    ASSERT_EQ(decal_list_insert(f.m.get(), gaps.data(), many.data(), (int)many.size()), 1);
    std::vector<decal> two = {tagged(random, 2), tagged(random, 3)};
    int at[] = {5, 5};
    EXPECT_EQ(decal_list_insert(f.m.get(), at, two.data(), 2), 0);
    EXPECT_EQ(f.m->decals.count, DECAL_LIST_MAX - 1);
    EXPECT_EQ(decal_list_insert(f.m.get(), at, two.data(), 1), 1);
    EXPECT_EQ(f.m->decals.count, DECAL_LIST_MAX);
    EXPECT_EQ(decal_at(f.m.get(), 5)->specular_texture, 2u);
}

// The first kind with four corner materials, looked up, equals the first found by a scan, for
// every set of corners over four materials; a table made for another kind count is made again.
TEST(terrain_tile_corners, IndexAgreesWithAScan) {
    memory_field m(33, 1.0f, [](int, int) { return 0.0f; });
    terrain_field *f = m.get();
    std::mt19937 random(123);
    std::uniform_int_distribution<int> material(0, 3), mask(0, 15);
    for (int kinds : {1, 7, 40, 256}) {
        f->kind_count = kinds;
        for (int k = 0; k < kinds; k++) f->kinds[k].transition = material(random) << 16 | material(random) << 8 | mask(random);
        tile_index_corners(f);
        for (int key = 0; key < 256; key++) {
            int corners[4] = {key & 3, (key >> 2) & 3, (key >> 4) & 3, (key >> 6) & 3};
            int scan = -1;
            for (int k = 0; k < kinds && scan < 0; k++) {
                int code = f->kinds[k].transition, a = (code >> 16) & 255, b = (code >> 8) & 255, bits = code & 15;
                bool all = true;
                for (int i = 0; i < 4; i++) all = all && ((bits >> i) & 1 ? b : a) == corners[i];
                if (all) scan = k;
            }
            ASSERT_EQ(tile_kind_with_corners(f, corners), scan) << kinds << " " << key;
        }
    }
    // Kinds changed with their count: the next lookup indexes them again.
    f->kind_count = 2;
    f->kinds[0].transition = 3 << 16 | 3 << 8;
    f->kinds[1].transition = 2 << 16 | 2 << 8;
    int twos[4] = {2, 2, 2, 2};
    EXPECT_EQ(tile_kind_with_corners(f, twos), 1);
}
