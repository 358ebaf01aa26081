// Drawing the terrain of "tracks/hillside" (needs a display): a flight along the course in each
// render method against a clear-and-swap frame; the frames the error bounds take to catch up
// after an erosion-sized bump and after a 32 x 32-sample block (hillside and a generated k = 10
// field); the frames the ground textures take after a bump; the span routines.
// Targets: median frame at most 8 x a clear-and-swap frame, 99th percentile at most 2 x the
// median; a bump settled in a median of 4 frames at k = 8 and 12 at k = 10, 95th percentile at
// most 4 x the median (a whole-tree pass would take 633 and 11,184 frames).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "core/settings.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"
#include "tools/zrdatagen/trackgen.h"
#include "ui/widget.h"

static double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, (size_t)(p * (double)(v.size() - 1) + 0.5))];
}

static int report(const char *what, double value, double target) {
    printf("%s: %.2f, target %.2f: %s\n", what, value, target, value <= target ? "met" : "MISSED");
    return value <= target ? 0 : 1;
}

// Raises a round bump of radius r samples at (x, z).
static void bump(terrain_field *f, int x, int z, int r, float h) {
    for (int j = -r; j <= r; j++)
        for (int i = -r; i <= r; i++)
            if (i * i + j * j <= r * r && x + i >= 0 && z + j >= 0 && x + i < f->n && z + j < f->n)
                terrain_set_height(f, x + i, z + j, f->heights[(x + i) + (size_t)f->n * (z + j)] + h);
}

// Frames of budget 8000 until the bounds are current after each edit; median and 95th.
static int convergence(terrain_field *f, const char *label, int bump_target) {
    std::mt19937 rng(1234);
    std::vector<double> frames;
    for (int spot = 0; spot < 100; spot++) {
        int x = 8 + (int)(rng() % (unsigned)(f->n - 16)), z = 8 + (int)(rng() % (unsigned)(f->n - 16));
        bump(f, x, z, (int)(8 / f->spacing), 0.5f);
        int n = 1;
        while (!terrain_update_lod_errors(f, TERRAIN_LOD_FRAME_BUDGET)) n++;
        frames.push_back(n);
    }
    int block = 1;
    for (int z = 100; z < 132; z++)
        for (int x = 100; x < 132; x++) terrain_set_height(f, x, z, f->heights[x + (size_t)f->n * z] + 1);
    while (!terrain_update_lod_errors(f, TERRAIN_LOD_FRAME_BUDGET)) block++;
    double median = percentile(frames, 0.5), p95 = percentile(frames, 0.95);
    printf("%s: bump median %.0f frames, 95th %.0f; 32 x 32 block %d frames\n", label, median, p95, block);
    int failed = report((std::string(label) + ", bump median frames").c_str(), median, bump_target);
    failed |= report((std::string(label) + ", bump 95th / median").c_str(), p95 / median, 4);
    return failed;
}

int main() {
    bench_dir dir;
    setenv("XDG_DATA_HOME", dir.path.c_str(), 1);
    if (!vfs_locate_game_data()) return 1;
    vfs_build_index();
    settings_apply_graphics_preset(0);
    widget_choice_select(&settings.texture_compress, "No");
    settings_derive();
    track_lighting_reset();
    const int W = 1024, H = 768;
    window_context *w = plyx_gl_open("bench", W, H, 24 | OPEN_NO_MODE_SWITCH, 0, 16, 0, 0);
    if (!w || !bench_begin_frame(w)) return 1;
    game_window = w;
    startup_graphics();
    int failed = 0;
    terrain_field *f = terrain_current;
    const datagen_track &track = datagen_hillside_track();

    // Frames along the course, 6 ft up at 60 ft/s (one foot a frame at 60 Hz).
    auto clear_frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        plyx_gl_end_frame(w);
        plyx_gl_begin_frame(w);
        glFinish();
    };
    double clear = bench_best(5, [&] {
        for (int i = 0; i < 30; i++) clear_frame();
    }) / 30;
    for (const char *method : {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Direct"}) {
        widget_choice_select(&settings.render_texture, method);
        game_settings.terrain_uses_shaders = settings.render_texture.current >= 3 ? game_settings.shaders_active : 0;
        track_name = "tracks/hillside";
        if (!track_load()) return 1;
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.25, 0.25, -0.1875, 0.1875, 0.25, 5000);
        glMatrixMode(GL_MODELVIEW);
        std::vector<double> times;
        long vertices = 0;
        // The first frames at the start compose the new windows; the flight is timed after them.
        for (int frame = -40; frame < 600; frame++) {
            long i = (datagen_start_line_index(track) + std::max(frame, 0) / 2) % (long)track.course.size();
            const datagen_course_point &p = track.course[(size_t)i];
            const datagen_course_point &q = track.course[(size_t)((i + 4) % (long)track.course.size())];
            float x = (float)p.x / 16 * f->spacing, z = (float)p.z / 16 * f->spacing;
            float dx = (float)(q.x - p.x), dz = (float)(q.z - p.z), l = std::sqrt(dx * dx + dz * dz);
            f->eye[0] = x, f->eye[2] = z, f->eye[1] = terrain_height_at(f, x, z) + 6;
            f->view_direction[0] = dx / l, f->view_direction[1] = -0.2f, f->view_direction[2] = dz / l;
            double start = now_s();
            tile_render_pending(f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLoadIdentity();
            glRotatef(10, 1, 0, 0);
            glRotatef(std::atan2(dx, -dz) * 180 / (float)M_PI, 0, 1, 0);
            glTranslatef(-f->eye[0], -f->eye[1], -f->eye[2]);
            terrain_draw(f);
            terrain_update_frame_field(f, 0);
            plyx_gl_end_frame(w);
            plyx_gl_begin_frame(w);
            glFinish();
            if (frame < 0) continue;
            times.push_back(now_s() - start);
            vertices += f->vertices_drawn;
        }
        double median = percentile(times, 0.5), p99 = percentile(times, 0.99);
        printf("%s: median %.2f ms (%.2f x clear), 99th %.2f ms, %ld vertices a frame\n", method, median * 1e3,
               median / clear, p99 * 1e3, vertices / 600);
        failed |= report((std::string(method) + ", median / clear-and-swap").c_str(), median / clear, 8);
        failed |= report((std::string(method) + ", 99th / median").c_str(), p99 / median, 2);
        // Texture catch-up after one bump near the eye.
        for (int delay : {0, 8}) {
            if (f->render_mode == TILE_RENDER_TEXSUBIMAGE && delay) continue;
            int cx = (int)(f->eye[0] / f->spacing), cz = (int)(f->eye[2] / f->spacing);
            bump(f, cx + 6, cz + 6, 4, 0.5f);
            terrain_mark_textures_stale(f, cx, cz, cx + 12, cz + 12);
            f->texture_update_counter++;   // the edit's frame ends
            if (f->reshade_pending)
                for (int t = 0; t < f->m * f->m; t++) terrain_bit_set(f->reshade_pending, (size_t)t);
            int frames = 1;
            while ((terrain_texture_age(f) || terrain_count_pending_reshades(f)) && frames < 10000) {
                tile_render_pending(f);
                terrain_update_frame_field(f, (1 << delay) - 1);
                f->texture_update_counter++;
                frames++;
            }
            printf("%s, reshade delay %d: textures current after %d frames\n", method, delay, frames);
        }
        track_unload();
    }

    // Convergence on the hillside and on a generated k = 10 field.
    track_name = "tracks/hillside";
    track_load();
    failed |= convergence(f, "hillside (k = 8)", 4);
    track_unload();
    {
        terrain_field big{};
        big.k = 10;
        big.n = 2 * 1024 + 1;
        big.spacing = 2;
        big.extent = 4096;
        big.detail_factor = 0.0025f;
        big.edit_generation = 1;
        std::vector<float> heights((size_t)big.n * big.n);
        for (int z = 0; z < big.n; z++)
            for (int x = 0; x < big.n; x++)
                heights[x + (size_t)big.n * z] = 20 * std::sin(x * 0.013f) * std::cos(z * 0.011f) + 3 * std::sin(x * 0.2f + z * 0.1f);
        big.heights = heights.data();
        terrain_lod_alloc(&big);
        terrain_update_lod_errors(&big, 2147483647);
        failed |= convergence(&big, "generated (k = 10)", 12);
        terrain_lod_free(&big);
    }

    // The span routines.
    std::vector<unsigned char> row(256 * 3, 90), image(64 * 64 * 4, 128), shade(65 * 65 * 3, 120);
    const int rounds = 4000;
    double t;
    t = bench_best(3, [&] { for (int r = 0; r < rounds; r++) tile_span_blend_nearest(row.data(), 256, image.data(), 64, 64, 0, 0, 9000, 3000); });
    printf("tile_span_blend_nearest: %.1f Mtexels/s\n", rounds * 256 / t / 1e6);
    t = bench_best(3, [&] { for (int r = 0; r < rounds; r++) tile_span_blend_bilinear(row.data(), 256, image.data(), 64, 64, 0, 0, 9000, 3000); });
    printf("tile_span_blend_bilinear: %.1f Mtexels/s\n", rounds * 256 / t / 1e6);
    t = bench_best(3, [&] { for (int r = 0; r < rounds; r++) tile_span_modulate_bilinear(row.data(), 256, shade.data(), 65, 65, 0, 0, 16000, 0); });
    printf("tile_span_modulate_bilinear: %.1f Mtexels/s\n", rounds * 256 / t / 1e6);

    game_window = nullptr;
    font_free_all();
    tex_purge(1);
    plyx_gl_close(w);
    plyx_shutdown();
    vfs_shutdown();
    return failed;
}
