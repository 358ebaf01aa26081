// Lens flares at 1024 x 768: a frame from behind the hillside's start line with the tower's
// flare in view (its two pixel reads through a pixel buffer object, looked at a frame later, and
// its glow quads) over the same frame without the flare list (target at most 1.10); the direct
// read mid-frame is timed beside it for comparison.
#include "bench/bench_hillside.h"
#include "gfx/shader.h"
#include "present/flares.h"

int main() {
    bench_dir dir;
    bench_hillside h;
    if (!bench_hillside_open(dir, 1024, 768, &h)) return 1;
    int flares = scene_flares.count;
    // Four frames each, the three kinds taken in turn so a busy machine slows them alike.
    auto frames = [&](int with, int mode) {
        scene_flares.count = with ? flares : 0;
        flare_read_mode = mode;
        return bench_runs(1, [&] {
            for (int i = 0; i < 4; i++) scene_draw(h.eye, h.rotation, 90, -1);
            glFinish();
        }).median / 4;
    };
    frames(1, FLARE_READ_BUFFERED);   // warm the caches
    const flare &f = ((flare *)scene_flares.items)[flares - 1];
    printf("tower flare visibility %.2f, pixel buffer objects: %s\n", f.visibility,
           gl_info.arb_pixel_buffer_object ? "yes" : "no");
    std::vector<double> buffered, none, direct;
    for (int run = 0; run < 15; run++) {
        buffered.push_back(frames(1, FLARE_READ_BUFFERED));
        none.push_back(frames(0, FLARE_READ_BUFFERED));
        direct.push_back(frames(1, FLARE_READ_DIRECT));
    }
    bench_stats with = bench_stats_of(buffered), without = bench_stats_of(none), read = bench_stats_of(direct);
    printf("the direct read: %s a frame, %.3g x the frame without flares\n", bench_spread(read).c_str(),
           read.median / without.median);
    scene_flares.count = flares;
    int code = f.visibility > 0 ? 0 : 1;
    if (code) fprintf(stderr, "the tower's flare is not in view\n");
    code |= bench_report("frame with the tower's flare", "with", with, "without", without, 1.10);
    bench_hillside_close(&h);
    return code;
}
