// The Statues mode's picture over the practice track's bale rows (three high): the collision
// circles and the statues' arrows show as every sphere and every row drawn in turn would show
// them, zoomed in to the pixel and, where circles are a few pixels across, to the eye.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bike/shape.h"
#include "editor/draw.h"
#include "race/objects.h"
#include "terrain/terrain.h"
#include "terrain/tile.h"
#include "tests/editor/editor_fixture.h"
#include "tests/present/screen_fixture.h"

namespace {

const int W = 1024, H = 768;

// The top view's matrices as the ground is drawn in an editor frame.
struct top_view {
    double modelview[16], projection[16];
    bool seen = false;
};

void capture(const float *, int, void *user) {
    top_view &v = *(top_view *)user;
    if (v.seen) return;
    glGetDoublev(GL_MODELVIEW_MATRIX, v.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, v.projection);
    v.seen = true;
}

// How the statues stand under the circles: as drawn, sunk into the ground (the upper spheres'
// circles over them, the lower ones' under them) or not drawn (every circle over the ground).
enum statue_depth { STATUES_DRAWN, STATUES_SUNK, STATUES_AWAY };
const float SINK = 1.5f;   // ft

// The ground and the statues under the top view, as the frame draws them before the circles,
// then what draw adds over them; the picture read back.
template <class Draw>
picture draw_over_statues(const top_view &v, statue_depth statues, Draw draw) {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(v.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(v.modelview);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    tile_set_finest_override(EDITOR_TEXTURE_LEVEL);
    terrain_draw(editor_state.terrain);
    tile_set_finest_override(-1);
    scene_light();
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);
    if (statues != STATUES_AWAY) {
        glPushMatrix();
        if (statues == STATUES_SUNK) glTranslatef(0, -SINK, 0);
        editor_draw_statue_outlines();
        float eye[3] = {editor_state.view_centre_x, editor_state.terrain->max_height + 100, editor_state.view_centre_z};
        glEnable(GL_NORMALIZE);
        scene_draw_statues(eye);
        glDisable(GL_NORMALIZE);
        glPopMatrix();
    }
    draw();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LESS);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    return read_picture(W, H);
}

// Every sphere of every statue in row order, each as a black loop of 64 lines.
void every_circle() {
    const float two_pi = 6.28318530718f;
    float unit[EDITOR_RING_SEGMENTS + 1][2];
    for (int i = 0; i <= EDITOR_RING_SEGMENTS; i++) {
        float a = two_pi * (float)i / EDITOR_RING_SEGMENTS;
        unit[i][0] = std::cos(a), unit[i][1] = std::sin(a);
    }
    std::vector<float> lines;
    const statue *rows = (const statue *)track_statues.items;
    for (int i = 0; i < track_statues.count; i++) {
        const statue &s = rows[i];
        if (!s.shape) continue;
        const collision_shape *body = s.shape->source_shape ? s.shape->source_shape : s.shape;
        const float *o = s.orientation;
        vec3 c;
        float radius;
        for (int k = 0; shape_sphere(body, k, &c, &radius); k++) {
            float x = s.x + o[0] * c.x + o[1] * c.y + o[2] * c.z;
            float y = s.y + o[3] * c.x + o[4] * c.y + o[5] * c.z;
            float z = s.z + o[6] * c.x + o[7] * c.y + o[8] * c.z;
            for (int j = 0; j < EDITOR_RING_SEGMENTS; j++)
                for (int e = j; e <= j + 1; e++) lines.insert(lines.end(), {x + radius * unit[e][0], y, z + radius * unit[e][1]});
        }
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, (GLsizei)(lines.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The overlay's state in the frame.
void overlay_state() {
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_ALWAYS);
}

void our_arrows() {
    overlay_state();
    editor_draw_overlay(EDITOR_MODE_STATUES, 0, 0);
}

// The Statues overlay of each row on its own, in row order (the selected row keeps its
// colour).
void every_arrow() {
    overlay_state();
    growable_array all = track_statues;
    int selected = editor_state.selected_statue;
    for (int i = 0; i < all.count; i++) {
        track_statues.items = (statue *)all.items + i;
        track_statues.count = 1;
        editor_state.selected_statue = i == selected ? 0 : -1;
        editor_draw_overlay(EDITOR_MODE_STATUES, 0, 0);
    }
    track_statues = all;
    editor_state.selected_statue = selected;
}

// The pixels a drawing changed over the picture before it.
std::vector<bool> changed(const picture &before, const picture &after) {
    std::vector<bool> out((size_t)W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            out[(size_t)y * W + x] = !std::equal(before.at(x, y), before.at(x, y) + 3, after.at(x, y));
    return out;
}

int count(const std::vector<bool> &mask) {
    return (int)std::count(mask.begin(), mask.end(), true);
}

// Pixels in one mask and not the other, and those of them with no pixel of the other beside them.
struct difference {
    int pixels = 0, apart = 0;
};

difference compare(const std::vector<bool> &a, const std::vector<bool> &b) {
    difference d;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            if (a[i] == b[i]) continue;
            d.pixels++;
            const std::vector<bool> &other = a[i] ? b : a;
            bool beside = false;
            for (int v = std::max(y - 1, 0); v <= std::min(y + 1, H - 1); v++)
                for (int u = std::max(x - 1, 0); u <= std::min(x + 1, W - 1); u++) beside = beside || other[(size_t)v * W + u];
            d.apart += !beside;
        }
    return d;
}

// The practice track in the Statues mode with the view on the first bale with two on top of it.
struct stacked_rows : editor_track {
    int bottom = -1, top = -1;
    stacked_rows() : editor_track("tracks/practice", W, H) {
        if (!ready()) return;
        const statue *rows = (const statue *)track_statues.items;
        for (int i = 0; i < track_statues.count && bottom < 0; i++)
            for (int j = 0; j < track_statues.count; j++)
                if (rows[i].shape && rows[j].height_offset > rows[i].height_offset + 2 && rows[j].x == rows[i].x &&
                    rows[j].z == rows[i].z && rows[j].yaw == rows[i].yaw)
                    bottom = i, top = j;
        if (bottom < 0) return;
        editor_state.mode = EDITOR_MODE_STATUES;
        editor_rows.show_collidable.current = 1;
        editor_state.view_centre_x = rows[bottom].x;
        editor_state.view_centre_z = rows[bottom].z;
        editor_test_point(W - 10, H - 10);
    }
    top_view view() {
        top_view v;
        terrain_set_fan_capture(capture, &v);
        draw();
        terrain_set_fan_capture(nullptr, nullptr);
        return v;
    }
};

// Zoomed in, where the circles are drawn with all their sides: the picture is every sphere's
// circle drawn in turn to the pixel, the stacked bales' circles once each and the rows beyond
// the window left out. The statues sunk, a stack's highest circles show and its lower ones hide.
TEST(editor_statue_marks, CollisionCirclesAsEverySphereDrawn) {
    stacked_rows t;
    ASSERT_TRUE(t.ready());
    ASSERT_GE(t.bottom, 0) << "no bale with others on top of it";
    for (double zoom : {1.0, 4.0, 6.0})
        for (statue_depth statues : {STATUES_DRAWN, STATUES_SUNK}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " statues " + std::to_string(statues));
            editor_rows.zoom.value = zoom;
            for (int f = 0; f < 20; f++) t.draw();   // the ground textures composed
            top_view v = t.view();
            ASSERT_TRUE(v.seen);
            picture none = draw_over_statues(v, statues, [] {});
            picture ours = draw_over_statues(v, statues, editor_draw_collidable);
            picture every = draw_over_statues(v, statues, every_circle);
            if (statues == STATUES_SUNK) {
                EXPECT_GT(count(changed(none, every)), 1000) << "the circles do not show";
            }
            EXPECT_EQ(count(changed(every, ours)), 0);
        }
}

// Zoomed out, circles a few pixels across have fewer sides: a pixel here and there on a
// circle's edge comes or goes, none away from the circle.
TEST(editor_statue_marks, SmallCollisionCirclesLookTheSame) {
    stacked_rows t;
    ASSERT_TRUE(t.ready());
    ASSERT_GE(t.bottom, 0) << "no bale with others on top of it";
    for (double zoom : {-1.0, 0.0}) {
        SCOPED_TRACE(zoom);
        editor_rows.zoom.value = zoom;
        for (int f = 0; f < 20; f++) t.draw();
        top_view v = t.view();
        ASSERT_TRUE(v.seen);
        picture none = draw_over_statues(v, STATUES_AWAY, [] {});
        std::vector<bool> ours = changed(none, draw_over_statues(v, STATUES_AWAY, editor_draw_collidable));
        std::vector<bool> every = changed(none, draw_over_statues(v, STATUES_AWAY, every_circle));
        EXPECT_GT(count(every), 300) << "the circles do not show";
        difference d = compare(ours, every);
        EXPECT_LE(d.pixels, count(every) / 40) << "of " << count(every) << " circle pixels";
        EXPECT_EQ(d.apart, 0);
    }
}

// The statues' arrows are those of every row drawn in turn, with the selected bottom bale of a
// stack under the two on top of it, as before.
TEST(editor_statue_marks, ArrowsAsEveryRowDrawn) {
    stacked_rows t;
    ASSERT_TRUE(t.ready());
    ASSERT_GE(t.bottom, 0) << "no bale with others on top of it";
    editor_rows.show_collidable.current = 0;
    for (int selected : {-1, t.bottom, t.top}) {
        SCOPED_TRACE(selected);
        editor_state.selected_statue = selected;
        for (double zoom : {1.0, 4.0}) {
            SCOPED_TRACE(zoom);
            editor_rows.zoom.value = zoom;
            for (int f = 0; f < 20; f++) t.draw();
            top_view v = t.view();
            ASSERT_TRUE(v.seen);
            picture none = draw_over_statues(v, STATUES_DRAWN, [] {});
            picture ours = draw_over_statues(v, STATUES_DRAWN, our_arrows);
            picture every = draw_over_statues(v, STATUES_DRAWN, every_arrow);
            EXPECT_GT(count(changed(none, every)), 1000) << "the arrows do not show";
            EXPECT_EQ(count(changed(every, ours)), 0);
        }
    }
}

}  // namespace
