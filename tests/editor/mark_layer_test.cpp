// The gradients' lines drawn on the processor against the quads a pixel wide the renderer fills
// for them: lines at every angle, crossing, heaped and running off the window, leave the same
// pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "editor/draw.h"
#include "tests/present/screen_fixture.h"
#include "tests/support/gl_test_window.h"

namespace {

const int W = 256, H = 192;

// World (x, z) as window pixels (x right, z down), the plane y 0 facing the viewer.
void pixel_view() {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, H, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    const GLfloat swap_y_z[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    glLoadMatrixf(swap_y_z);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The quad a pixel wide along a line, white at a quarter alpha, as the renderer is given it.
void quad(const std::array<float, 4> &l) {
    float dx = l[2] - l[0], dz = l[3] - l[1], n = std::sqrt(dx * dx + dz * dz), h = 0.5f;
    float nx = n > 0 ? -dz / n * h : h, nz = n > 0 ? dx / n * h : 0;
    glColor4f(1, 1, 1, 0.25f);
    glBegin(GL_QUADS);
    glVertex3f(l[0] + nx, 0, l[1] + nz);
    glVertex3f(l[2] + nx, 0, l[3] + nz);
    glVertex3f(l[2] - nx, 0, l[3] - nz);
    glVertex3f(l[0] - nx, 0, l[1] - nz);
    glEnd();
}

}  // namespace

TEST(editor_marks, LinesMatchTheQuadsTheyStandFor) {
    gl_test_window window(W, H);
    ASSERT_TRUE(window.w);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-40, W + 40), length(0, 90), turn(0, 6.2831853f);
    std::vector<std::array<float, 4>> lines = {
        {20.3f, 20, 120.3f, 20},      // along a row and a column on pixels' sides, at 45 degrees
        {30, 10.3f, 30, 150.3f},
        {40.2f, 40, 140.2f, 140},
        {200, 50, 200, 50},           // no length: nothing
        {-30, 100, 300, 110},         // across the whole window
    };
    for (int i = 0; i < 400; i++) {
        float x = place(rng), z = place(rng), a = turn(rng), l = length(rng);
        lines.push_back({x, z, x + l * std::cos(a), z + l * std::sin(a)});
    }
    // Many over one another, to count past a few.
    for (int i = 0; i < 12; i++) lines.push_back({60.3f, 170.1f, 180.3f, 150.1f});

    pixel_view();
    for (const auto &l : lines) quad(l);
    picture quads = read_picture(W, H);

    pixel_view();
    editor_marks_begin(W, H, 7.68f);
    for (const auto &l : lines) editor_marks_line(l[0], l[1], l[2], l[3]);
    editor_marks_draw(0, 0, W, H);
    picture layer = read_picture(W, H);
    editor_marks_free();

    // A pixel centre on a quad's very edge may fall to either side.
    int differ = 0, lit = 0, worst = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int d = std::abs(quads.at(x, y)[1] - layer.at(x, y)[1]);
            lit += quads.at(x, y)[1] > 0;
            if (d > 2) differ++;
            worst = std::max(worst, d);
        }
    EXPECT_GT(lit, W * H / 10) << "the quads drew too little to judge by";
    EXPECT_LE(differ, lit / 200) << differ << " of " << lit << " lit pixels differ by more than 2 levels (worst "
                                 << worst << ")";
}

// A picture after a busy one: the rows the new marks leave alone are clear, and lines crossing
// the whole height are counted once on every row, each row worked on apart from the others.
TEST(editor_marks, LaterPictureHoldsOnlyItsOwnLinesOnEveryRow) {
    gl_test_window window(W, H);
    ASSERT_TRUE(window.w);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> place(0, W), turn(0, 6.2831853f);
    pixel_view();
    editor_marks_begin(W, H, 7.68f);
    for (int i = 0; i < 300; i++) {
        float x = place(rng), z = place(rng) * H / W, a = turn(rng);
        editor_marks_line(x, z, x + 40 * std::cos(a), z + 40 * std::sin(a));
    }
    editor_marks_draw(0, 0, W, H);

    pixel_view();
    editor_marks_begin(W, H, 7.68f);
    editor_marks_line(30.3f, -10, 30.3f, 120.4f);       // down column 30 to row 119
    editor_marks_line(100.3f, -20, 130.7f, 120.4f);     // steep: a pixel or two on each row
    editor_marks_draw(0, 0, W, H);
    picture layer = read_picture(W, H);
    editor_marks_free();

    const int one = 64;   // a single quarter-alpha white over black
    for (int y = 0; y < H; y++) {
        int vertical = 0, steep = 0, other = 0;
        for (int x = 0; x < W; x++) {
            int g = layer.at(x, y)[1];
            if (!g) continue;
            EXPECT_EQ(g, one) << "pixel " << x << ", " << y;
            if (x == 30)
                vertical++;
            else if (x >= 90 && x <= 140)
                steep++;
            else
                other++;
        }
        EXPECT_EQ(other, 0) << "row " << y << " keeps marks of the picture before";
        if (y < 115) {
            EXPECT_EQ(vertical, 1) << "row " << y;
            EXPECT_TRUE(steep == 1 || steep == 2) << "row " << y << ": " << steep << " pixels of the steep line";
        } else if (y > 122) {
            EXPECT_EQ(vertical + steep, 0) << "row " << y;
        }
    }
}

// The same marks again leave the same picture; at another ring size, or in a window of another
// size, they are drawn anew.
TEST(editor_marks, RepeatedMarksShowAsTheyAreNow) {
    gl_test_window window(W, H);
    ASSERT_TRUE(window.w);
    auto draw = [](int w, int h, float unit) {
        pixel_view();
        editor_marks_begin(w, h, unit);
        editor_marks_line(10.3f, 20.2f, 90.7f, 60.1f);
        editor_marks_ring(60.5f, 40.5f);
        editor_marks_draw(0, 0, (float)w, (float)h);
        return read_picture(W, H);
    };
    auto differ = [](const picture &a, const picture &b) {
        int n = 0;
        for (size_t i = 0; i < a.rgb.size(); i++) n += a.rgb[i] != b.rgb[i];
        return n;
    };
    picture small_rings = draw(W, H, 7.68f);
    EXPECT_EQ(differ(draw(W, H, 7.68f), small_rings), 0) << "the same marks again";
    picture large_rings = draw(W, H, 12);
    EXPECT_GT(differ(large_rings, small_rings), 30) << "the rings kept their old size";
    EXPECT_EQ(differ(draw(W / 2, H / 2, 12), large_rings), 0) << "the marks in a smaller window";
    editor_marks_free();
}
