// Shaping the ground as a track maker does it, run by zr-drive on the practice track at
// 1024 x 768 with --editor: a Raise stroke, its undo, a ridge painted from a gradient with a
// lifted profile point, and a gradient of no length painted; judged by the heights the terrain's
// reader finds in the saved track and by the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/editor/editor_drive.h"

namespace {

double brightness(const unsigned char *c) {
    return (c[0] + c[1] + c[2]) / 3.0;
}

// The spread of the mean brightness of eight sectors of the ring between radii r0 and r1 around
// (x, y): how differently the ground there is lit from side to side.
double sector_spread(const png_shot &s, int x, int y, int r0, int r1) {
    double sum[8] = {}, count[8] = {};
    for (int py = y - r1; py <= y + r1; py++)
        for (int px = x - r1; px <= x + r1; px++) {
            double d = std::hypot(px - x, py - y);
            if (d < r0 || d > r1) continue;
            double a = std::atan2(py - y, px - x) + M_PI;
            int sector = (int)(a / (2 * M_PI) * 8) % 8;
            sum[sector] += brightness(s.pixels + ((size_t)py * s.width + px) * s.channels);
            count[sector]++;
        }
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 8; i++) {
        double m = sum[i] / count[i];
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    return hi - lo;
}

// The largest difference of mean brightness between two pictures over 8 x 8 blocks of a box.
double block_difference(const png_shot &a, const png_shot &b, int x0, int y0, int x1, int y1) {
    double worst = 0;
    for (int y = y0; y + 8 <= y1; y += 8)
        for (int x = x0; x + 8 <= x1; x += 8) worst = std::max(worst, std::fabs(a.mean(x, y, x + 8, y + 8) - b.mean(x, y, x + 8, y + 8)));
    return worst;
}


bool dark(const unsigned char *c) {
    return c[0] < 40 && c[1] < 40 && c[2] < 40;
}

const int STATUS_ROW = 25;   // in the modes without rows of their own

}  // namespace

// Raise at the window's centre, saved: a plateau 8 ft up within 5.33 ft, half that at 8 ft, the
// stock ground beyond 10.67 ft; the rim of the disc lit on one side and shaded on the other. In a
// fresh home, the same stroke undone: the stock ground and "No more undo levels!".
TEST(editor_ground_drive, RaiseAndUndo) {
    drive_run raise;
    raise.run(editor_drive_options({"--key", "tab@2", "--move", "512,384@4", "--click", "left@8", "--shot", "16", "--move",
                         "126,324@20", "--click", "left@24", "--quit", "32"}));
    ASSERT_EQ(raise.status, 0) << raise.out;
    const double expected[][2] = {{128, 12.375}, {132, 12.375}, {136, 8.5}, {140, 4.562}};
    for (const auto &e : expected) EXPECT_NEAR(editor_saved_height(raise, e[0], 128), e[1], 0.001) << e[0];

    drive_run undo;
    undo.run(editor_drive_options({"--key", "tab@2", "--move", "512,384@4", "--click", "left@8", "--move", "700,500@12",
                        "--key", "backspace@16", "--key", "backspace@20", "--shot", "28", "--move", "126,324@32",
                        "--click", "left@36", "--quit", "44"}));
    ASSERT_EQ(undo.status, 0) << undo.out;
    EXPECT_NEAR(editor_saved_height(undo, 128, 128), 4.375, 0.001);

    png_shot raised(raise.file(1)), undone(undo.file(1));
    ASSERT_TRUE(png_shot_full_screen(raised) && png_shot_full_screen(undone));
    // The rim between the brush's two circles (32 and 64 pixels) against the ground beyond.
    double rim = sector_spread(raised, 512, 384, 38, 58), beyond = sector_spread(raised, 512, 384, 80, 120);
    EXPECT_GT(rim, 4 * beyond + 8) << rim << " " << beyond;
    EXPECT_LT(sector_spread(undone, 512, 384, 38, 58), beyond + 4);
    // Elsewhere the two pictures agree.
    EXPECT_GT(block_difference(raised, undone, 456, 328, 568, 440), 8);
    EXPECT_LT(block_difference(raised, undone, 600, 150, 1000, 300), 2);
    // "No more undo levels!" runs far along the status row.
    EXPECT_GT(editor_text_end(undone, STATUS_ROW), 110);
}

// Raise, the left button pressed in the view at (400, 300) and let go where the editor does not
// hear it: under the menu (Esc), or in the chase view (Tab, back after two more); the pointer
// then travels to (800, 600), "s". Only the ground under the press rises. The right button held
// the same way under the menu pans nothing: a click at (800, 600) afterwards raises (176, 164).
TEST(editor_ground_drive, ButtonsLetGoWhereTheEditorDoesNotHear) {
    struct {
        const char *name;
        std::vector<std::string> options;
        double raised[2], stock[2];
    } cases[] = {
        {"menu",
         {"--key", "tab@2", "--move", "400,300@4", "--press", "left@9-40", "--key", "esc@13", "--move", "600,300@24",
          "--key", "esc@50", "--move", "800,300@60", "--move", "800,600@90", "--type", "s@125", "--quit", "132"},
         {109.33, 114},
         {176, 164}},
        {"chase view",
         {"--key", "tab@2", "--move", "400,300@4", "--press", "left@9-20", "--key", "tab@13", "--key", "tab@24",
          "--key", "tab@32", "--move", "800,300@60", "--move", "800,600@90", "--type", "s@125",
          "--quit", "132"},
         {109.33, 114},
         {176, 164}},
        {"pan under the menu",
         {"--key", "tab@2", "--move", "400,300@4", "--press", "right@9-40", "--key", "esc@13", "--move", "600,300@24",
          "--key", "esc@50", "--move", "800,300@60", "--move", "800,600@90", "--click", "left@100", "--move",
          "700,600@110", "--type", "s@125", "--quit", "132"},
         {176, 164},
         {109.33, 114}},
    };
    drive_run stock;   // never run: its home holds no track, the stock ground is read
    for (const auto &c : cases) {
        drive_run r;
        r.run(editor_drive_options(c.options));
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.out;
        EXPECT_GT(editor_saved_height(r, c.raised[0], c.raised[1]), editor_saved_height(stock, c.raised[0], c.raised[1]) + 1)
            << c.name;
        EXPECT_NEAR(editor_saved_height(r, c.stock[0], c.stock[1]), editor_saved_height(stock, c.stock[0], c.stock[1]), 0.001)
            << c.name;
    }
}

// Raise by the start gates (their arms at x 119, z 61.25 to 74.75), "p", "s": in the exported
// scene every arm stands on the saved ground, the raised one as the rest.
TEST(editor_ground_drive, GateArmsFollowTheGround) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@2", "--move", "458,37@4", "--click", "left@8", "--move", "700,600@16",
                                "--type", "p@20", "--type", "s@28", "--quit", "36"}));
    ASSERT_EQ(r.status, 0) << r.out;
    drive_run stock;   // never run: the stock ground
    std::string scene = test_read_file(editor_track_file(r, "track.pov"));
    int arms = 0, raised = 0;
    for (size_t at = scene.find("\t\tstartgate\n"); at != std::string::npos; at = scene.find("\t\tstartgate\n", at + 1)) {
        size_t t = scene.find("translate <", at);
        double x, y, z;
        ASSERT_EQ(sscanf(scene.c_str() + t, "translate <%lf,%lf,%lf>", &x, &y, &z), 3);
        arms++;
        double ground = editor_saved_height(r, x, z);
        EXPECT_NEAR(y, ground, 0.01) << x << "," << z;
        raised += ground > editor_saved_height(stock, x, z) + 1;
    }
    EXPECT_EQ(arms, 4) << scene.substr(0, 2000);
    EXPECT_GE(raised, 2);
}

// A ridge: New Gradient (128, 128)-(178, 128), a point inserted at 24 ft and lifted to 10 ft,
// Gradient Linear Paint along it. The heights follow the profile; the graph shows over the
// gradient's line; the ground below the line changes only where the ridge was painted.
TEST(editor_ground_drive, RidgeFromAGradient) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@2", "--move", "126,180@4", "--click", "left@8", "--move", "126,450@12",
                     "--click", "left@16", "--move", "126,198@20", "--click", "left@24", "--drag",
                     "left:656,384:656,324@32-64", "--shot", "72", "--move", "126,108@76", "--click", "left@80",
                     "--drag", "left:452,384:872,384@88-408", "--shot", "416", "--move", "126,324@420", "--click",
                     "left@424", "--quit", "432"}));
    ASSERT_EQ(r.status, 0) << r.out;
    const double expected[][2] = {{128, 0}, {140, 5}, {152, 10}};
    for (const auto &e : expected) EXPECT_NEAR(editor_saved_height(r, e[0], 128), e[1], 0.001) << e[0];

    png_shot profile(r.file(1)), ridge(r.file(2));
    ASSERT_TRUE(png_shot_full_screen(profile) && png_shot_full_screen(ridge));
    // The profile's black line from (512, 384) up to (656, 324) and down to (812, 384).
    const int graph[][2] = {{512, 384}, {656, 324}, {812, 384}};
    for (int s = 0; s < 2; s++)
        for (double t : {0.25, 0.5, 0.75}) {
            int x = (int)std::lround(graph[s][0] + (graph[s + 1][0] - graph[s][0]) * t);
            int y = (int)std::lround(graph[s][1] + (graph[s + 1][1] - graph[s][1]) * t);
            EXPECT_GT(profile.share(x - 2, y - 2, x + 3, y + 3, dark), 0) << x << "," << y;
            EXPECT_EQ(profile.share(x - 2, y - 22, x + 3, y - 17, dark), 0) << x << "," << y;
        }
    // Below the line the ground was painted within the brush's reach, and nowhere further (the
    // selected gradient's faint circle of its length passes below 600 there).
    EXPECT_GT(block_difference(profile, ridge, 520, 392, 800, 440), 8);
    EXPECT_LT(block_difference(profile, ridge, 520, 470, 700, 600), 2);
}

// A gradient of no length (its end dragged onto its start) paints its profile's height at
// distance 0 along the stroke, and no height that is not a number.
TEST(editor_ground_drive, GradientOfNoLength) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@2", "--move", "126,180@4", "--click", "left@8", "--move", "126,450@12",
                     "--click", "left@16", "--drag", "left:812,384:512,384@24-56", "--move", "126,108@60",
                     "--click", "left@64", "--drag", "left:452,384:872,384@72-392", "--move", "126,324@400",
                     "--click", "left@404", "--quit", "412"}));
    ASSERT_EQ(r.status, 0) << r.out;
    for (double x : {128, 140, 152}) EXPECT_NEAR(editor_saved_height(r, x, 128), 0, 0.001) << x;
}
