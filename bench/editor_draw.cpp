// The editor's frame on "tracks/hillside" at 1024 x 768 (needs a display): editor_draw with its
// panel in the Raise mode, the Statues mode with Show Collidable "Yes" and the Decals mode,
// each against the race view of the same track from the chase camera behind slot 0 (scene_draw)
// in the same run, 60 frames each after 10 to settle, each frame finished with glFinish.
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

// The frames of one view, each timed from its start to glFinish.
template <class Draw>
bench_stats time_frames(window_context *w, Draw draw) {
    std::vector<double> times;
    for (int f = 0; f < SETTLE + FRAMES; f++) {
        if (!bench_begin_frame(w)) exit(1);
        glFinish();
        double start = now_s();
        draw();
        glFinish();
        if (f >= SETTLE) times.push_back(now_s() - start);
        plyx_gl_end_frame(w);
    }
    return bench_stats_of(times);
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
    bench_stats race = time_frames(h.w, [] {
        float eye[3], rotation[9];
        chase_camera_view(0, 1, eye, rotation);
        scene_draw(eye, rotation, 90, -1);
    });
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
        bench_stats editor = time_frames(h.w, [] {
            scene_set_projection(1024, 768, 90);
            editor_draw();
        });
        std::string what = std::string("editor frame, ") + c.name;
        code |= bench_report(what.c_str(), "editor_draw", editor, "race view", race, 1.5);
    }
    bench_hillside_close(&h);
    return code;
}
