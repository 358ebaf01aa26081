// The tile painter's step at full reach (Radius 128 pixels at Zoom -3: the whole of a 1025 x 1025
// field) with 256 tile kinds against the same step with the four plain kinds. Every painted
// cell fixes its eight neighbours' transitions; with the kinds indexed by their corners the
// lookup costs little more with 256 kinds than with 4. Target: at most 2 x. Also reported
// against a 60 Hz frame.
#include <cstring>

#include "bench/bench.h"
#include "editor/editor_tools.h"
#include "editor/state.h"
#include "terrain/tile.h"
#include "tests/terrain/memory_field.h"

static const double FRAME_SECONDS = 1.0 / 60;

// Dirt, grass, sand and mud; with `all`, then every transition between two of them and the plain
// kinds' variants up to 256, the dirt-grass transitions last of all.
static void bench_kinds(terrain_field *f, bool all) {
    int n = 0;
    for (int t = 0; t < 4; t++) f->kinds[n++].transition = t << 16 | t << 8;
    if (all) {
        for (int a = 0; a < 4; a++)
            for (int b = 0; b < 4; b++)
                if (a != b && !(a == 0 && b == 1))
                    for (int mask = 1; mask <= 14; mask++) f->kinds[n++].transition = a << 16 | b << 8 | mask;
        while (n < TERRAIN_KINDS_MAX - 14) {
            int t = n % 4;
            f->kinds[n++].transition = t << 16 | t << 8;
        }
        for (int mask = 1; mask <= 14; mask++) f->kinds[n++].transition = 0 << 16 | 1 << 8 | mask;
    }
    f->kind_count = n;
    tile_index_corners(f);
}

static bench_stats bench_paint(memory_field &m, bool all) {
    terrain_field *f = m.get();
    bench_kinds(f, all);
    float x = f->extent / 2, radius = (float)(editor_rows.radius.value * editor_world_per_pixel());
    std::vector<double> times;
    for (int run = 0; run < 7; run++) {
        std::fill(m.tiles.begin(), m.tiles.end(), 0);
        times.push_back(bench_best(1, [&] { editor_paint_tiles(x, x, x, x, radius); }));
    }
    return bench_stats_of(times);
}

int main() {
    memory_field m(1025, 1.0f, [](int, int) { return 0.0f; });
    m->extent = 1024;
    view_state.width = 1024;
    view_state.height = 768;
    editor_state.terrain = m.get();
    editor_rows.zoom.value = -3;
    editor_rows.radius.value = 128;
    editor_rows.tile.value = 1;
    bench_stats plain = bench_paint(m, false), many = bench_paint(m, true);
    int failed = bench_report("a paint step over the whole 1025 x 1025 field", "256 kinds", many, "4 plain kinds",
                              plain, 2.0);
    printf("the step with 256 kinds against a 60 Hz frame (reported only): ratio %.3g\n",
           many.median / FRAME_SECONDS);
    editor_state.terrain = nullptr;
    return failed;
}
