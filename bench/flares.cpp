// Lens flares at 1024 x 768: frames from behind the hillside's start line with the tower's
// flare in view (its two pixel reads through a pixel buffer object, looked at a frame later, and
// its glow quads), each presented as the game presents its frames, over the same frames without
// the flare list (target at most 1.10). The direct read mid-frame, and frames queued back to back
// without being presented, are timed beside them for comparison.
#include "bench/bench_hillside.h"
#include "gfx/shader.h"
#include "present/flares.h"

int main() {
    bench_dir dir;
    bench_hillside h;
    if (!bench_hillside_open(dir, 1024, 768, &h)) return 1;
    int flares = scene_flares.count;
    // Four frames each, the kinds taken in turn so a busy machine slows them alike. The game ends
    // each frame with the swap, which waits for the finished picture; frames that are not
    // presented let a software renderer draw one while the next is being set up, an overlap the
    // pixel read takes away but the game never has.
    auto frames = [&](int with, int mode, bool presented) {
        scene_flares.count = with ? flares : 0;
        flare_read_mode = mode;
        return bench_runs(1, [&] {
            for (int i = 0; i < 4; i++) {
                scene_draw(h.eye, h.rotation, 90, -1);
                if (presented) {
                    plyx_gl_end_frame(h.w);
                    bench_begin_frame(h.w);
                }
            }
            glFinish();
        }).median / 4;
    };
    frames(1, FLARE_READ_BUFFERED, true);   // warm the caches
    const flare &f = ((flare *)scene_flares.items)[flares - 1];
    printf("tower flare visibility %.2f, pixel buffer objects: %s\n", f.visibility,
           gl_info.arb_pixel_buffer_object ? "yes" : "no");
    std::vector<double> buffered, none, direct, queued, queued_none;
    for (int run = 0; run < 15; run++) {
        buffered.push_back(frames(1, FLARE_READ_BUFFERED, true));
        none.push_back(frames(0, FLARE_READ_BUFFERED, true));
        direct.push_back(frames(1, FLARE_READ_DIRECT, true));
        queued.push_back(frames(1, FLARE_READ_BUFFERED, false));
        queued_none.push_back(frames(0, FLARE_READ_BUFFERED, false));
    }
    bench_stats with = bench_stats_of(buffered), without = bench_stats_of(none), read = bench_stats_of(direct);
    bench_stats q = bench_stats_of(queued), q_none = bench_stats_of(queued_none);
    printf("the direct read: %s a frame, %.3g x the frame without flares\n", bench_spread(read).c_str(),
           read.median / without.median);
    printf("frames queued without being presented: with %s, without %s, %.3g x\n", bench_spread(q).c_str(),
           bench_spread(q_none).c_str(), q.median / q_none.median);
    scene_flares.count = flares;
    int code = f.visibility > 0 ? 0 : 1;
    if (code) fprintf(stderr, "the tower's flare is not in view\n");
    code |= bench_report("frame with the tower's flare", "with", with, "without", without, 1.10);
    bench_hillside_close(&h);
    return code;
}
