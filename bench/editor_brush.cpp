// The editor's ground brush on a field of 1025 x 1025 samples in memory (k = 9, spacing 2, with a
// normal map), the window 768 pixels high:
// - Smooth at Strength 5 (a disc of radius 32 cells) against Raise over the same cells, for the
//   start-up brush (Radius 64 at Zoom 1: 85.3 ft) and the largest reach (Radius 128 at Zoom -3:
//   every cell). Target: at most 4 x. The largest Raise is also shown against a 60 Hz frame.
// - The commit after a start-up stroke and an undo, each against a memcpy of the bytes they
//   copy. Target: at most 3 x.
// - The undo ring: megabytes a level and the levels kept for n = 1025, 2049 and 4097.
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "core/widget_data.h"
#include "editor/editor.h"
#include "editor/ground.h"
#include "editor/state.h"
#include "tests/terrain/memory_field.h"

namespace {

const int N = 1025, RUNS = 15;
const float SPACING = 2;

float ground(int x, int z) {
    return (float)((x * 7 + z * 13) % 17) * 0.5f + 0.01f * (float)x;
}

// One brush step of the mode at the field's centre from the reference heights: the heights are
// put back first (not timed), so that every run changes the same cells.
bench_stats time_step(terrain_field *f, int mode) {
    size_t bytes = (size_t)N * N * sizeof(float);
    return bench_runs(RUNS, [&] {
        memcpy(f->heights, editor_state.reference_heights, bytes);
        editor_state.line_anchor_x = editor_state.line_anchor_z = -1;
        editor_brush_step(mode, 1024, 1024);
    });
}

// Times f after prepare has run (not timed), over the runs.
template <class Prepare, class F>
bench_stats time_after(Prepare prepare, F f) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; i++) {
        prepare();
        times.push_back(bench_runs(1, f).median);
    }
    return bench_stats_of(times);
}

int compare_brushes(terrain_field *f, const char *what, double radius, double zoom) {
    editor_rows.radius.value = radius;
    editor_rows.zoom.value = zoom;
    double reach = radius * editor_world_per_pixel();
    printf("%s: Radius %g at Zoom %g reaches %.1f ft\n", what, radius, zoom, reach);
    bench_stats raise = time_step(f, EDITOR_MODE_RAISE), smooth = time_step(f, EDITOR_MODE_SMOOTH);
    std::string label = std::string("Smooth, disc radius 32, ") + what;
    return bench_report(label.c_str(), "Smooth step", smooth, "Raise step", raise, 4);
}

}  // namespace

int main() {
    memory_field field(N, SPACING, ground);
    terrain_field *f = field.get();
    f->extent = (float)(N - 1) * SPACING;
    terrain_current = f;
    view_state.width = 1024;
    view_state.height = 768;
    editor_load_edinfo(f);
    editor_rows.strength.value = 5;
    editor_rows.focus.value = 0.5;
    int code = 0;

    code |= compare_brushes(f, "start-up brush", 64, 1);
    code |= compare_brushes(f, "largest reach", 128, -3);
    bench_stats largest = time_step(f, EDITOR_MODE_RAISE);
    printf("Raise step over every cell: %s, %.2f of a 60 Hz frame (shown, no target)\n",
           bench_spread(largest).c_str(), largest.median * 60);

    // Commit and undo after a start-up stroke.
    editor_rows.radius.value = 64;
    editor_rows.zoom.value = 1;
    size_t samples = (size_t)N * N;
    auto stroke = [&] {
        editor_state.line_anchor_x = editor_state.line_anchor_z = -1;
        editor_state.mode = EDITOR_MODE_RAISE;
        editor_brush_step(EDITOR_MODE_RAISE, 1024, 1024);
    };
    // Heights into the reference and the slot, shading and normal map into the slot.
    size_t commit_bytes = samples * (2 * sizeof(float) + 3 + 3);
    std::vector<unsigned char> from(commit_bytes), to(commit_bytes);
    bench_stats copy = bench_runs(RUNS, [&] { memcpy(to.data(), from.data(), commit_bytes); });
    // Every slot of the ring written once, as after the first eight commits of a session.
    for (int i = 0; i < EDITOR_UNDO_SLOTS; i++) stroke(), editor_commit();
    bench_stats commit = time_after(stroke, [] { editor_commit(); });
    code |= bench_report("commit after a start-up stroke", "editor_commit", commit, "memcpy", copy, 3);
    // Heights into the reference and the terrain, shading and normal map back.
    bench_stats undo = time_after([&] { stroke(), editor_commit(); }, [] { editor_undo(); });
    code |= bench_report("undo of that stroke", "editor_undo", undo, "memcpy", copy, 3);

    for (int n : {1025, 2049, 4097}) {
        double level = (double)n * n * 10 / 1e6;
        int levels = n == N ? editor_undo_capacity() : editor_undo_levels_for(n, 1, EDITOR_UNDO_CAP);
        printf("undo ring, n = %d with a normal map: %.1f MB a level, %d levels kept%s\n", n, level, levels,
               n == N ? "" : " (computed)");
    }
    editor_free();
    return code;
}
