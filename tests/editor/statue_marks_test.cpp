// The Statues mode's picture over the practice track's rows of bale stacks, one of them with
// bales laid on it: the collision circles and the statues' arrows show as every sphere and every
// row drawn in turn would show them, zoomed in to the pixel and, where circles are a few pixels
// across, to the eye.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bike/shape.h"
#include "editor/draw.h"
#include "race/contacts.h"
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

// The Statues overlay of each row on its own, in row order, the selected row last and in its
// colour.
void every_arrow() {
    overlay_state();
    growable_array all = track_statues;
    int selected = editor_state.selected_statue;
    auto one = [&](int i) {
        track_statues.items = (statue *)all.items + i;
        track_statues.count = 1;
        editor_state.selected_statue = i == selected ? 0 : -1;
        editor_draw_overlay(EDITOR_MODE_STATUES, 0, 0);
    };
    for (int i = 0; i < all.count; i++)
        if (i != selected) one(i);
    if (selected >= 0 && selected < all.count) one(selected);
    track_statues = all;
    editor_state.selected_statue = selected;
}


// What a drawing left at each pixel over the picture before it: 0 where nothing changed, else
// the colour (0xrrggbb + 1).
using marks = std::vector<uint32_t>;

marks drawn(const picture &before, const picture &after) {
    marks out((size_t)W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char *p = before.at(x, y), *q = after.at(x, y);
            if (!std::equal(p, p + 3, q)) out[(size_t)y * W + x] = ((uint32_t)q[0] << 16 | q[1] << 8 | q[2]) + 1;
        }
    return out;
}

int count(const marks &m) {
    return (int)(m.size() - std::count(m.begin(), m.end(), 0u));
}

// Pixels of the selected statue's yellow.
int yellow_pixels(const marks &m) {
    return (int)std::count_if(m.begin(), m.end(), [](uint32_t c) {
        if (!c--) return false;
        int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        return r > 200 && g > 180 && g < 240 && b < 60;
    });
}

// Pixels where two drawings left different things, and those of them where either one's mark
// is nowhere within two pixels in the other.
struct difference {
    int pixels = 0, apart = 0;
};

difference compare(const marks &a, const marks &b) {
    difference d;
    auto beside = [](const marks &m, int x, int y, uint32_t mark) {
        for (int v = std::max(y - 2, 0); v <= std::min(y + 2, H - 1); v++)
            for (int u = std::max(x - 2, 0); u <= std::min(x + 2, W - 1); u++)
                if (m[(size_t)v * W + u] == mark) return true;
        return false;
    };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = (size_t)y * W + x;
            if (a[i] == b[i]) continue;
            d.pixels++;
            d.apart += !(beside(a, x, y, b[i]) && beside(b, x, y, a[i]));
        }
    return d;
}

// Where our picture is every row's drawn in turn: to the pixel, or to the eye (a pixel here and
// there on an edge comes, goes or takes a neighbour's colour, and at most stray single pixels
// with no like one near), with at least shown pixels drawn.
void expect_alike(const picture &none, const picture &ours, const picture &every, bool exact, int shown,
                  int stray = 0) {
    marks o = drawn(none, ours), e = drawn(none, every);
    EXPECT_GE(count(e), shown) << "too little shows";
    difference d = compare(o, e);
    if (exact) {
        EXPECT_EQ(d.pixels, 0);
    } else {
        EXPECT_LE(d.pixels, count(e) / 40 + stray) << "of " << count(e) << " pixels drawn";
        EXPECT_LE(d.apart, stray);
    }
}

// The practice track in the Statues mode with the view on its first stack of bales, with two
// more bales laid on it as a track's "statues" can: rows of the same place and turn, each higher.
struct stacked_rows : editor_track {
    int bottom = -1, top = -1;
    stacked_rows() : editor_track("tracks/practice", W, H) {
        if (!ready()) return;
        for (int i = track_first_file_statue; i < track_statues.count && bottom < 0; i++) {
            const statue &s = ((const statue *)track_statues.items)[i];
            if (s.shape && !strcmp(shape_name(s.shape), "@haybale-stack.shp")) bottom = i;
        }
        if (bottom < 0) return;
        const statue stack = ((const statue *)track_statues.items)[bottom];   // the table may move
        for (float height : {4.2f, 5.6f})
            top = track_add_statue(stack.x, height, stack.z, stack.yaw, "@haybale.jm", "@haybale.png", "@haybale.shp");
        track_rebuild_statue_grid();
        const statue *rows = (const statue *)track_statues.items;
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

// The collision circles: every sphere's circle drawn in turn, the stacked bales' once each and
// the rows beyond the window left out, to the pixel where the circles are drawn with all their
// sides; zoomed out, where they are a few pixels across and have fewer, to the eye. Over the
// statues sunk, a stack's highest circles show and its lower ones hide.
TEST(editor_statue_marks, CollisionCirclesAsEverySphereDrawn) {
    stacked_rows t;
    ASSERT_TRUE(t.ready());
    ASSERT_GE(t.bottom, 0) << "no bale with others on top of it";
    for (double zoom : {-1.0, 0.0, 1.0, 4.0})
        for (statue_depth statues : {STATUES_AWAY, STATUES_SUNK, STATUES_DRAWN}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + " statues " + std::to_string(statues));
            editor_rows.zoom.value = zoom;
            for (int f = 0; f < 20; f++) t.draw();   // the ground textures composed
            top_view v = t.view();
            ASSERT_TRUE(v.seen);
            picture none = draw_over_statues(v, statues, [] {});
            picture ours = draw_over_statues(v, statues, editor_draw_collidable);
            picture every = draw_over_statues(v, statues, every_circle);
            // Over the statues as drawn, the bales hide their circles but for a pixel where a
            // circle's line slips past a bale's edge: zoomed out, where a circle is a pixel or two
            // across and a stack's spheres lie a fraction of a pixel apart, a ring of fewer sides
            // slips past at another pixel now and then.
            bool drawn_over = statues == STATUES_DRAWN;
            expect_alike(none, ours, every, zoom >= 1, drawn_over ? 0 : 100, drawn_over ? 2 : 0);
        }
}

// The statues' arrows: every row's drawn in turn, the selected one last, so a selected bottom
// bale of a stack shows its yellow over the two on top of it; to the pixel zoomed in, where the
// arrows' rings are drawn with all their sides, and to the eye where they are a few pixels across.
TEST(editor_statue_marks, ArrowsAsEveryRowDrawn) {
    stacked_rows t;
    ASSERT_TRUE(t.ready());
    ASSERT_GE(t.bottom, 0) << "no bale with others on top of it";
    editor_rows.show_collidable.current = 0;
    for (int selected : {-1, t.bottom, t.top})
        for (double zoom : {0.0, 1.0, 4.0}) {
            SCOPED_TRACE("selected " + std::to_string(selected) + " zoom " + std::to_string(zoom));
            editor_state.selected_statue = selected;
            editor_rows.zoom.value = zoom;
            for (int f = 0; f < 20; f++) t.draw();
            top_view v = t.view();
            ASSERT_TRUE(v.seen);
            picture none = draw_over_statues(v, STATUES_DRAWN, [] {});
            picture ours = draw_over_statues(v, STATUES_DRAWN, our_arrows);
            picture every = draw_over_statues(v, STATUES_DRAWN, every_arrow);
            expect_alike(none, ours, every, zoom >= 4, 1000);
            if (selected >= 0) {
                EXPECT_GT(yellow_pixels(drawn(none, ours)), 0) << "the selected statue's arrow is hidden";
            }
        }
}

}  // namespace
