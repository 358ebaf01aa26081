// The editor's top view of the practice track: the pixel a world point is drawn at maps back to
// it at every zoom and window shape, the ground keeps its depth range however tall it is, the
// ground textures' level by mode, an overlay guard, and the OpenGL state left for the menus.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/settings.h"
#include "race/timing.h"
#include "terrain/tile.h"
#include "tests/editor/editor_fixture.h"
#include "tests/present/screen_fixture.h"

namespace {

// What terrain_draw hands over during one editor frame: the matrices in force, the first
// triangles' corners and the texture level of every fan.
struct fan_capture {
    double modelview[16], projection[16];
    std::vector<std::array<float, 3>> corners;
    int levels[7] = {};
    int fans = 0;
};

void capture(const float triangle[9], int level, void *user) {
    fan_capture &c = *(fan_capture *)user;
    if (c.fans++ == 0) {
        glGetDoublev(GL_MODELVIEW_MATRIX, c.modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, c.projection);
    }
    if (level >= 0 && level <= 6) c.levels[level]++;
    for (int k = 0; k < 3 && c.corners.size() < 600; k++)
        c.corners.push_back({triangle[3 * k], triangle[3 * k + 1], triangle[3 * k + 2]});
}

fan_capture draw_captured(editor_track &t) {
    fan_capture c;
    terrain_set_fan_capture(capture, &c);
    t.draw();
    terrain_set_fan_capture(nullptr, nullptr);
    return c;
}

// A world point through the matrices: window pixel (y down) and depth in normalised units.
void project(const fan_capture &c, const std::array<float, 3> &p, int w, int h, double out[3]) {
    double eye[4], clip[4];
    for (int r = 0; r < 4; r++) eye[r] = c.modelview[r] * p[0] + c.modelview[4 + r] * p[1] + c.modelview[8 + r] * p[2] + c.modelview[12 + r];
    for (int r = 0; r < 4; r++)
        clip[r] = c.projection[r] * eye[0] + c.projection[4 + r] * eye[1] + c.projection[8 + r] * eye[2] +
                  c.projection[12 + r] * eye[3];
    out[0] = (clip[0] / clip[3] + 1) / 2 * w;
    out[1] = (1 - clip[1] / clip[3]) / 2 * h;
    out[2] = clip[2] / clip[3];
}

void expect_pixels_map_back(int w, int h) {
    editor_track t("tracks/practice", w, h);
    ASSERT_TRUE(t.ready());
    for (double zoom : {-3.0, 1.0, 8.0}) {
        SCOPED_TRACE(zoom);
        editor_rows.zoom.value = zoom;
        editor_state.view_centre_x = 100, editor_state.view_centre_z = 140;
        editor_test_point(w * 3 / 4, h / 3);   // the ground is refined around the pointer
        fan_capture c = draw_captured(t);
        ASSERT_GT(c.corners.size(), 30u);
        // Every ground corner drawn lies inside the depth range.
        for (const auto &p : c.corners) {
            double pixel[3];
            project(c, p, w, h, pixel);
            EXPECT_GT(pixel[2], -1);
            EXPECT_LT(pixel[2], 1);
        }
        // Ground points over the view, a sixth of its height apart.
        float per = editor_world_per_pixel(), visible = per * h;
        for (int i = -2; i <= 2; i++)
            for (int j = -2; j <= 2; j++) {
                float wx = 100 + i * visible / 6, wz = 140 + j * visible / 6;
                std::array<float, 3> p = {wx, terrain_height_at(terrain_current, wx, wz), wz};
                double pixel[3];
                project(c, p, w, h, pixel);
                EXPECT_NEAR(pixel[0], w / 2 + i * h / 6.0, 1e-3 * h);
                EXPECT_NEAR(pixel[1], h / 2 + j * h / 6.0, 1e-3 * h);
                float x, z;
                editor_screen_to_world((float)pixel[0], (float)pixel[1], &x, &z);
                EXPECT_NEAR(x, wx, 0.01 * per + 1e-3) << i << ", " << j;
                EXPECT_NEAR(z, wz, 0.01 * per + 1e-3) << i << ", " << j;
            }
    }
    editor_rows.zoom.value = 1;
}

bool black(const unsigned char *c) {
    return c[0] < 12 && c[1] < 12 && c[2] < 12;
}

// The share of black pixels on the ring of radius r (pixels, 2 either side) around (x, y),
// over the left half.
double black_on_left_ring(const picture &p, int x, int y, int r) {
    double n = 0, hit = 0;
    for (int py = y - r - 2; py <= y + r + 2; py++)
        for (int px = x - r - 2; px < x; px++) {
            double d = std::hypot(px - x, py - y);
            if (d < r - 2 || d > r + 2 || px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            n++;
            hit += black(p.at(px, py));
        }
    return n > 0 ? hit / n : 0;
}

}  // namespace

TEST(editor_view, PixelsMapBackToTheirWorldPointsWide) {
    expect_pixels_map_back(640, 360);
}

TEST(editor_view, PixelsMapBackToTheirWorldPointsSquare) {
    expect_pixels_map_back(640, 480);
}

// Ground far above the markers' plane at the highest zoom is still inside the depth range.
TEST(editor_view, TallGroundStaysInView) {
    editor_track t("tracks/practice", 640, 480);
    ASSERT_TRUE(t.ready());
    terrain_field *f = terrain_current;
    for (int i = 0; i < f->n * f->n; i++) f->heights[i] += 3000;
    f->max_height += 3000;
    f->min_height += 3000;
    editor_rows.zoom.value = 8;
    editor_test_point(500, 240);
    t.draw();
    picture p = read_picture(640, 480);
    EXPECT_LT(p.share(0.5, 0.2, 0.9, 0.8, black), 0.05);
    editor_rows.zoom.value = 1;
}

// Outside the Decals mode every fan takes the LOD textures; in it, the configured level.
TEST(editor_view, GroundTextureLevelByMode) {
    game_settings.ground_texture_reduce_levels = 0;
    editor_track t("tracks/practice", 640, 480);
    ASSERT_TRUE(t.ready());
    editor_test_point(400, 240);
    for (int mode : {EDITOR_MODE_RAISE, EDITOR_MODE_TIMING_GATE, EDITOR_MODE_DECALS}) {
        SCOPED_TRACE(mode);
        editor_state.mode = mode;
        fan_capture c;
        for (int frame = 0; frame < 4; frame++) c = draw_captured(t);
        ASSERT_GT(c.fans, 0);
        int finer = c.fans - c.levels[6];
        if (mode == EDITOR_MODE_DECALS)
            EXPECT_GT(finer, 0);
        else
            EXPECT_EQ(finer, 0);
    }
    EXPECT_EQ(tile_finest_level(), 0);   // the override is gone after every frame
}

// A checkpoint whose direction has no length gets no half circle (it would have no side).
TEST(editor_view, CheckpointWithoutDirectionHasNoHalfCircle) {
    editor_track t("tracks/practice", 1024, 768);
    ASSERT_TRUE(t.ready());
    ASSERT_GT(timing_gates.count, 0);
    editor_state.mode = EDITOR_MODE_TIMING_GATE;
    timing_gates.count = 1;
    checkpoint &c = timing_gates.checkpoints[0];
    c.a[0] = c.a[2] = 128;   // the view's centre, pixel (512, 384)
    c.value = 40;            // 240 pixels at Zoom 1
    c.b[0] = 1, c.b[1] = 0, c.b[2] = 0;
    editor_test_point(900, 700);
    t.draw();
    EXPECT_GT(black_on_left_ring(read_picture(1024, 768), 512, 384, 240), 0.1);
    c.b[0] = 0;
    t.draw();
    EXPECT_LT(black_on_left_ring(read_picture(1024, 768), 512, 384, 240), 0.02);
}

// After a frame the menus find the state they draw in, and the projection the frame loop set.
TEST(editor_view, LeavesTheStateTheMenusExpect) {
    editor_track t("tracks/practice", 640, 480);
    ASSERT_TRUE(t.ready());
    scene_set_projection(640, 480, 90);
    double before[16], after[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, before);
    for (int mode = 0; mode < EDITOR_MODES; mode++) {
        SCOPED_TRACE(mode);
        editor_state.mode = mode;
        editor_rows.show_collidable.current = 1;
        editor_draw();
        glGetDoublev(GL_PROJECTION_MATRIX, after);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(after[i], before[i]) << i;
            EXPECT_EQ(modelview[i], i % 5 == 0 ? 1 : 0) << i;
        }
        GLint value = 0;
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        glGetIntegerv(GL_DEPTH_FUNC, &value);
        EXPECT_EQ(value, GL_LESS);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        EXPECT_EQ(value, GL_MODULATE);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0);
        glGetIntegerv(GL_MATRIX_MODE, &value);
        EXPECT_EQ(value, GL_MODELVIEW);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// The gradients' marks over the ground, drawn among 1,500 others heaped in a corner of the view:
// the line, the cross at the start and the rings at the ends show where they lie, and nothing
// shows beside them, at Zoom 1 and zoomed out, in Gradient Placement and in a ground tool.
TEST(editor_view, GradientMarksShowAmongMany) {
    editor_track t("tracks/practice", 1024, 768);
    ASSERT_TRUE(t.ready());
    editor_state.view_centre_x = editor_state.view_centre_z = 128;
    editor_test_point(1000, 700);
    // The track's own gradients away.
    editor_gradient *stock = (editor_gradient *)editor_state.gradients.items;
    for (int i = 0; i < editor_state.gradients.count; i++) editor_gradient_free(&stock[i]);
    editor_state.gradients.count = 0;
    for (int i = 0; i < 1500; i++) editor_test_gradient(60 + i % 5, 90, 64, 95 + i % 7);
    editor_test_gradient(100, 128, 150, 128);
    editor_test_gradient(200, 160, 205, 160);   // selected, away from the others
    const int all = editor_state.gradients.count;
    for (double zoom : {1.0, -1.0})
        for (int mode : {EDITOR_MODE_GRADIENT_PLACEMENT, EDITOR_MODE_RAISE}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " mode " + std::to_string(mode));
            editor_rows.zoom.value = zoom;
            editor_state.mode = mode;
            editor_state.gradients.count = 0;
            for (int f = 0; f < 40; f++) t.draw();   // the ground textures composed
            picture ground = read_picture(1024, 768);
            editor_state.gradients.count = all;
            t.draw();
            picture marks = read_picture(1024, 768);
            double scale = 3 * std::exp2(zoom), unit = std::max(1.0, 256 / std::exp2(zoom) * 0.01);
            auto pixel = [&](double x, double z, double dx, double dy) {
                return std::array<int, 2>{(int)std::lround(512 + scale * (x - 128) + dx),
                                          (int)std::lround(384 + scale * (z - 128) + dy)};
            };
            // The most any channel changed within a pixel of a point, and whether it grew lighter.
            auto change = [&](std::array<int, 2> p, bool *lighter) {
                int most = 0;
                *lighter = false;
                for (int y = p[1] - 1; y <= p[1] + 1; y++)
                    for (int x = p[0] - 1; x <= p[0] + 1; x++) {
                        const unsigned char *a = ground.at(x, y), *b = marks.at(x, y);
                        int d = 0, sum = 0;
                        for (int c = 0; c < 3; c++) d = std::max(d, std::abs(b[c] - a[c])), sum += b[c] - a[c];
                        most = std::max(most, d);
                        *lighter |= sum > 30;
                    }
                return most;
            };
            bool lighter;
            change(pixel(125, 128, 0, 0), &lighter);
            EXPECT_TRUE(lighter) << "the line";
            change(pixel(100, 128, 0, -1.5 * unit * scale), &lighter);
            EXPECT_TRUE(lighter) << "the cross";
            for (auto d : {std::array<double, 2>{0, -4}, {0, 4}, {3, -3}})
                EXPECT_GE(change(pixel(150, 128, d[0], d[1]), &lighter), 8) << "the end's ring " << d[0] << "," << d[1];
            EXPECT_LE(change(pixel(125, 128, 0, 14), &lighter), 2) << "beside the line";
        }
}
