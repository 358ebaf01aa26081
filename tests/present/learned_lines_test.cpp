// The robots' learned lines in the scene: every slot of the first lap's segments is drawn as a
// white strip that fades with the squared distance from the eye; the rows of a normal lap are
// not drawn, nor a store without rows.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "core/mem.h"
#include "present/scene.h"
#include "race/robots.h"
#include "race/timing.h"
#include "tests/present/screen_fixture.h"

namespace {

// A level line across the view from x = -20 to 20 at height y and depth z (the eye looks down -z).
void put_line(int row, int slot, float y, float z) {
    line_slot &t = line_store_row(row)[slot];
    t.point_count = 5;
    t.points = (line_point *)mem_alloc_or_die(5 * sizeof(line_point));
    for (int i = 0; i < 5; i++) t.points[i] = {-20.0f + 10 * i, y, z, 30, 0};
}

// The brightest red in the picture row at the height a point at (y, z) lands on.
int row_brightness(const picture &p, float y, float z) {
    int at = (int)(p.height * (0.5 - 0.5 * (y / -z)));   // 90 degrees across a 1:1 view
    int best = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int x = 0; x < p.width; x++) best = std::max(best, (int)p.at(x, at + dy)[0]);
    return best;
}

}  // namespace

TEST(present_learned_lines, FirstLapSlotsAreWhiteStripsFadingWithDistance) {
    gl_test_window gl(200, 200);
    ASSERT_NE(gl.w, nullptr);
    timing_gates.first_lap_timed = 2;
    timing_gates.lap_timed = 1;
    line_store_create(3);
    put_line(0, 0, 2, -5);       // near: alpha 1 - 0.001 (4 + 25) at the middle
    put_line(1, 44, -2, -5);     // the last slot of the first lap's last segment
    put_line(1, 7, 30, -120);    // far: alpha 1/16
    put_line(2, 0, -10, -12);    // a normal lap's row: not drawn

    const float eye[3] = {0, 0, 0};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_set_projection(200, 200, 90);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    scene_draw_learned_lines(eye);
    picture p = read_picture(200, 200);
    EXPECT_GE(row_brightness(p, 2, -5), 240);
    EXPECT_GE(row_brightness(p, -2, -5), 240);
    EXPECT_NEAR(row_brightness(p, 30, -120), 16, 3);
    EXPECT_EQ(row_brightness(p, -10, -12), 0);
    // Depth writes are back on and blending off, as they were.
    GLboolean depth_writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_EQ(depth_writes, GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // Without timing or rows nothing is drawn and nothing fails.
    glClear(GL_COLOR_BUFFER_BIT);
    timing_gates.first_lap_timed = 0;
    scene_draw_learned_lines(eye);
    EXPECT_EQ(row_brightness(read_picture(200, 200), 2, -5), 0);
    line_store_free();
    scene_draw_learned_lines(eye);
}
