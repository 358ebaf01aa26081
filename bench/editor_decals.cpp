// The decal tools on a full list (65,536 decals on a 1025 x 1025 field), each timed against
// decal_bins_rebuild of the same list: "X" deleting 8,192 decals at once and a stamp that copies
// a group of 1,024 change the list and the bins in one pass each. Targets: at most 2 x a
// rebuild. One-at-a-time list edits, for comparison, cost hundreds of rebuilds (reported only).
#include <random>
#include <vector>

#include "bench/bench.h"
#include "editor/editor_tools.h"
#include "editor/state.h"
#include "terrain/decal.h"
#include "tests/terrain/memory_field.h"

static const int DECALS = DECAL_LIST_MAX;
static const int DELETED = 8192;
static const int GROUP = 1024;

// The list: the first `crowd` decals packed within 45 ft of (300, 300), the rest spread over the
// field beyond 50 ft of it; four images.
static std::vector<decal> bench_list(int crowd) {
    std::mt19937 random(47);
    std::uniform_real_distribution<float> anywhere(0, 1024), unit(-1, 1), angle(-3, 3);
    std::vector<decal> list;
    for (int i = 0; i < DECALS; i++) {
        decal d = {};
        d.texture = 1 + (uint32_t)(i % 4);
        d.size = 4, d.aspect = 1;
        d.angle = angle(random), d.sin = std::sin(d.angle), d.cos = std::cos(d.angle);
        if (i < crowd) {
            float dx, dz;
            do dx = unit(random), dz = unit(random);
            while (dx * dx + dz * dz > 1);
            d.x = 300 + 45 * dx, d.z = 300 + 45 * dz;
        } else {
            // Clear of the crowd, so that "X" takes the crowd exactly.
            do d.x = anywhere(random), d.z = anywhere(random);
            while ((d.x - 300) * (d.x - 300) + (d.z - 300) * (d.z - 300) < 50 * 50);
        }
        list.push_back(d);
    }
    return list;
}

static void bench_load(terrain_field *f, const std::vector<decal> &list) {
    f->decals.count = 0;
    for (const decal &d : list) plyx_array_append(&f->decals, &d);
    decal_bins_rebuild(f);
}

// Times op after setting the list up again for each run.
template <class Op>
static bench_stats bench_op(terrain_field *f, const std::vector<decal> &list, void (*setup)(), Op op) {
    std::vector<double> times;
    for (int run = 0; run < 7; run++) {
        bench_load(f, list);
        setup();
        times.push_back(bench_best(1, op));
    }
    return bench_stats_of(times);
}

int main() {
    memory_field m(1025, 1.0f, [](int, int) { return 0.0f; });
    terrain_field *f = m.get();
    f->extent = 1024;
    decal_list_create(f);
    view_state.width = 1024;
    view_state.height = 768;
    editor_state.terrain = f;
    plyx_array_init(&editor_state.decal_group, sizeof(int), 16);
    editor_rows.zoom.value = 1;
    editor_rows.hide_different.current = 0;
    int failed = 0;

    std::vector<decal> spread = bench_list(0);
    bench_load(f, spread);
    bench_stats rebuild = bench_runs(7, [&] { decal_bins_rebuild(f); });

    // "X" over a crowd of 8,192.
    std::vector<decal> crowded = bench_list(DELETED);
    bench_stats x = bench_op(f, crowded, [] { editor_state.selected_decal = DELETED; }, [&] {
        editor_delete_decals(45.01f, 300, 300);
    });
    if (f->decals.count != DECALS - DELETED) {
        fprintf(stderr, "X deleted %d decals, not %d\n", DECALS - f->decals.count, DELETED);
        failed = 1;
    }
    failed |= bench_report("X deleting 8,192 of 65,536 decals", "delete", x, "bins rebuild", rebuild, 2.0);

    // A stamp with a group of 1,024 (Over Current: each copy after its own run), one short of the
    // list's limit.
    std::vector<decal> grouped = bench_list(GROUP + 1);
    grouped.resize(DECALS - GROUP - 1);
    editor_rows.level.current = 2;
    editor_rows.orientation.current = 0;
    bench_stats stamp = bench_op(
        f, grouped,
        [] {
            editor_state.selected_decal = 0;
            editor_state.decal_group.count = 0;
            for (int i = 1; i <= GROUP; i++) plyx_array_append(&editor_state.decal_group, &i);
        },
        [&] { editor_stamp_decal(0, 310, 300); });
    if (f->decals.count != DECALS) {
        fprintf(stderr, "the stamp made %d decals, not %d\n", f->decals.count - (int)grouped.size(), GROUP + 1);
        failed = 1;
    }
    failed |= bench_report("a stamp with a group of 1,024", "stamp", stamp, "bins rebuild", rebuild, 2.0);

    // The same copies one insert at a time, for comparison.
    bench_load(f, grouped);
    bench_stats one = bench_runs(1, [&] {
        for (int i = 0; i <= GROUP; i++) {
            int gap = 2 * i + 1;
            decal copy = *decal_at(f, 2 * i);   // the list may move as it grows
            decal_list_insert(f, &gap, &copy, 1);
        }
    });
    printf("the same 1,025 copies one insert at a time (reported only): %s, %.3g rebuilds\n",
           bench_spread(one).c_str(), one.median / rebuild.median);

    editor_state.terrain = nullptr;
    plyx_array_free(&editor_state.decal_group);
    decal_list_free(f);
    return failed;
}
