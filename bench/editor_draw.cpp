// The editor's frame on "tracks/hillside" at 1024 x 768 (needs a display): editor_draw with its
// panel in the Raise mode, the Statues mode with Show Collidable "Yes" and the Decals mode,
// each against the race view of the same track from the chase camera behind slot 0 (scene_draw)
// in the same run. The two views take turns frame by frame (60 frames each after 10 to settle,
// each finished with glFinish), so both meet the same load of a shared machine.
// Target: every mode at most 1.5 x the race view.
#include "bench/bench_hillside.h"
#include "editor/editor.h"
#include "editor/state.h"
#include "game/chase_camera.h"

namespace {

const int FRAMES = 60, SETTLE = 10;

double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Frames of two views in turn, each timed from its start to glFinish.
template <class Ours, class Reference>
void time_frames(window_context *w, Ours ours, Reference reference, bench_stats *ours_stats,
                 bench_stats *reference_stats) {
    std::vector<double> times[2];
    for (int f = 0; f < SETTLE + FRAMES; f++)
        for (int view = 0; view < 2; view++) {
            if (!bench_begin_frame(w)) exit(1);
            glFinish();
            double start = now_s();
            if (view == 0)
                ours();
            else
                reference();
            glFinish();
            if (f >= SETTLE) times[view].push_back(now_s() - start);
            plyx_gl_end_frame(w);
        }
    *ours_stats = bench_stats_of(times[0]);
    *reference_stats = bench_stats_of(times[1]);
}

}  // namespace

int main() {
    bench_dir dir;
    bench_hillside h;
    game_settings.editor_mode = 1;
    race_hooks.editor_start = editor_load_edinfo;
    race_hooks.editor_end = editor_free;
    if (!bench_hillside_open(dir, 1024, 768, &h)) return 1;
    if (!editor_state.terrain) {
        fprintf(stderr, "the editor did not start with the track\n");
        return 1;
    }
    printf("editor_draw on tracks/hillside, 1024 x 768, %d statues\n", track_statues.count);
    auto race_view = [] {
        float eye[3], rotation[9];
        chase_camera_view(0, 1, eye, rotation);
        scene_draw(eye, rotation, 90, -1);
    };
    // The pointer over the view, right of the panel.
    view_state.mouse_x = 700;
    view_state.mouse_y = 500;
    struct mode_case {
        const char *name;
        int mode, collidable;
    } cases[] = {{"Raise", EDITOR_MODE_RAISE, 0},
                 {"Statues, Show Collidable", EDITOR_MODE_STATUES, 1},
                 {"Decals", EDITOR_MODE_DECALS, 0}};
    int code = 0;
    for (const mode_case &c : cases) {
        editor_state.mode = c.mode;
        editor_rows.show_collidable.current = c.collidable;
        bench_stats editor, race;
        time_frames(
            h.w,
            [] {
                scene_set_projection(1024, 768, 90);
                editor_draw();
            },
            race_view, &editor, &race);
        std::string what = std::string("editor frame, ") + c.name;
        code |= bench_report(what.c_str(), "editor_draw", editor, "race view", race, 1.5);
    }
    bench_hillside_close(&h);
    return code;
}
