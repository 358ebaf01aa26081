// The editor's frame on "tracks/hillside" at 1024 x 768 (needs a display): editor_draw with its
// panel in the Raise mode, the Statues mode with Show Collidable "Yes" and the Decals mode, and
// the Gradient Placement mode over an "edinfo" at the reader's limit (65,536 gradients of 16
// points spread over the field) with the whole field in view (still, and moving a pixel to and
// fro every frame, so that every frame's marks differ) and zoomed out further, each
// against the race view of the same track from the chase camera behind slot 0 (scene_draw)
// in the same run. The two views take turns frame by frame (60 frames each after 10 to settle,
// each finished with glFinish), so both meet the same load of a shared machine.
// Target: every mode at most 1.5 x the race view.
#include <cmath>
#include <random>

#include "bench/bench_hillside.h"
#include "editor/edinfo.h"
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

// An "edinfo" at the reader's limit: gradients 20 to 120 ft long from starts spread over the
// 1024 ft field, each with points every sixteenth of its length.
std::string full_edinfo() {
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> place(0, 1024), turn(0, 6.283185307), length(20, 120), height(0, 10);
    std::string text;
    char line[160];
    const int points = EDINFO_POINTS_MAX / EDINFO_GRADIENTS_MAX;
    for (int g = 0; g < EDINFO_GRADIENTS_MAX; g++) {
        double x = place(rng), z = place(rng), a = turn(rng), l = length(rng);
        snprintf(line, sizeof line, "add_gradient %.3f %.3f %.3f %.3f\n", x, z, x + l * std::cos(a), z + l * std::sin(a));
        text += line;
        for (int p = 0; p < points; p++) {
            snprintf(line, sizeof line, "add_point %d %.3f %.3f\n", p % 2, l * p / (points - 1), height(rng));
            text += line;
        }
    }
    return text;
}

}  // namespace

int main() {
    bench_dir dir;
    bench_hillside h;
    // The gradients come from the home folder's "edinfo", read at the editor's start.
    std::filesystem::create_directories(dir.file("ZR Simulator/tracks/hillside"));
    {
        FILE *f = fopen(dir.file("ZR Simulator/tracks/hillside/edinfo").c_str(), "wb");
        std::string text = full_edinfo();
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            fprintf(stderr, "couldn't write the edinfo\n");
            return 1;
        }
    }
    game_settings.editor_mode = 1;
    race_hooks.editor_start = editor_load_edinfo;
    race_hooks.editor_end = editor_free;
    if (!bench_hillside_open(dir, 1024, 768, &h)) return 1;
    if (!editor_state.terrain) {
        fprintf(stderr, "the editor did not start with the track\n");
        return 1;
    }
    printf("editor_draw on tracks/hillside, 1024 x 768, %d statues, %d gradients\n", track_statues.count,
           editor_state.gradients.count);
    if (editor_state.gradients.count != EDINFO_GRADIENTS_MAX) {
        fprintf(stderr, "the editor read %d gradients, not %d\n", editor_state.gradients.count, EDINFO_GRADIENTS_MAX);
        return 1;
    }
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
        double zoom;
        int moving;
    } cases[] = {{"Raise", EDITOR_MODE_RAISE, 0, 1, 0},
                 {"Statues, Show Collidable", EDITOR_MODE_STATUES, 1, 1, 0},
                 {"Decals", EDITOR_MODE_DECALS, 0, 1, 0},
                 {"Gradient Placement, the whole field", EDITOR_MODE_GRADIENT_PLACEMENT, 0, 0, 0},
                 {"Gradient Placement, the whole field moving", EDITOR_MODE_GRADIENT_PLACEMENT, 0, 0, 1},
                 {"Gradient Placement, zoomed out", EDITOR_MODE_GRADIENT_PLACEMENT, 0, -3, 0}};
    const float centre_x = editor_state.view_centre_x;
    int code = 0;
    for (const mode_case &c : cases) {
        editor_state.mode = c.mode;
        editor_rows.show_collidable.current = c.collidable;
        editor_rows.zoom.value = c.zoom;
        bench_stats editor, race;
        int frame = 0;
        time_frames(
            h.w,
            [&] {
                if (c.moving) editor_state.view_centre_x = centre_x + (frame++ % 2) * editor_world_per_pixel();
                scene_set_projection(1024, 768, 90);
                editor_draw();
            },
            race_view, &editor, &race);
        editor_state.view_centre_x = centre_x;
        std::string what = std::string("editor frame, ") + c.name;
        code |= bench_report(what.c_str(), "editor_draw", editor, "race view", race, 1.5);
    }
    bench_hillside_close(&h);
    return code;
}
