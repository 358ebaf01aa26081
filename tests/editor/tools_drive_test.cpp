// The object tools and keys as a track maker uses them, run by zr-drive on the practice track at
// 1024 x 768 with --editor (at Zoom 1 world (x, z) is pixel (512 + 6 (x - 128), 384 + 6 (z -
// 128))): a statue moved, turned and copied, a checkpoint moved, billboards painted and one
// deleted, then Save; a tile painted and a decal dragged and stamped; the keys' status, zoom and
// mode. Judged by the files Save leaves and the colours of the pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/editor/editor_drive.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool black(const unsigned char *c) {
    return c[0] < 12 && c[1] < 12 && c[2] < 12;
}

// Grass seen through the coarse ground textures of the Tilemap Edit view: green at least nearly
// as strong as red (the dirt around has about three quarters).
bool grassy(const unsigned char *c) {
    return c[1] * 100 >= c[0] * 95 && c[1] > c[2] + 12;
}

// Straw of a bale seen from above: yellow, red and green well over blue.
bool straw(const unsigned char *c) {
    return c[0] > 150 && c[1] > 120 && c[2] + 50 < c[1];
}

}  // namespace

// Statues (row 13): the banner dragged 10 ft down, turned by its handle toward +x, copied with
// "d"; Timing Gate (row 11): checkpoint 0 dragged 4 ft; Billboards (row 12): a click copies the
// first file billboard, the drag paints one every 5 ft, Delete takes the one at x = 181; "s".
TEST(editor_tools_drive, StatuesGateAndBillboards) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,252@8", "--click", "left@8", "--drag",
                     "left:608,96:608,156@16-48", "--drag", "left:608,187:668,156@56-88", "--move", "700,300@96",
                     "--type", "d@100", "--move", "126,216@108", "--click", "left@108", "--drag",
                     "left:404,24:404,48@116-148", "--move", "126,234@156", "--click", "left@156", "--drag",
                     "left:800,500:980,500@164-284", "--move", "830,500@292", "--key", "delete@296", "--move",
                     "700,600@304", "--type", "s@308", "--shot", "316", "--quit", "324"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> statues = lines_of(test_read_file(editor_track_file(r, "statues")));
    ASSERT_GE(statues.size(), 3u);
    EXPECT_EQ(statues[2], "[144.000000 0.000000 90.000000] -14.137167 @banner.jm @banner-zr.png @banner.shp");
    EXPECT_EQ(statues.back(), "[159.333328 0.000000 114.000000] -14.137167 @banner.jm @banner-zr.png @banner.shp");
    std::string gates = test_read_file(editor_track_file(r, "timing_gates"));
    EXPECT_NE(gates.find("\n15.000000 [110.000000 0.000000 72.000000] [1.000000 0.000000 0.000000]"),
              std::string::npos)
        << gates;
    std::vector<std::string> billboards = lines_of(test_read_file(editor_track_file(r, "billboards")));
    ASSERT_GE(billboards.size(), 6u);
    const char *xs[] = {"176", "186", "191", "196", "201", "206"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(billboards[billboards.size() - 6 + i],
                  std::string("[") + xs[i] + ".000000 0.000000 147.333328] 10.000000 0.500000 #d02020#@flag.png")
            << i;

    png_shot shot(r.file(1));
    ASSERT_TRUE(editor_screen_size(shot));
    // The billboards' rings along y = 500, 30 pixels apart, none where the deleted one stood.
    for (int x : {800, 860, 890, 920, 950, 980}) EXPECT_GT(shot.share(x - 5, 495, x + 6, 506, png_shot_highlight), 0.08) << x;
    EXPECT_LT(shot.share(825, 495, 836, 506, png_shot_highlight), 0.02);
    // "Saved!": a short status.
    int status_end = editor_text_end(shot, 28);
    EXPECT_GT(status_end, 20);
    EXPECT_LT(status_end, 100);
}

// A click on the banner at (144, 90) in the last tick of a pass, the pointer moved 10 ft on
// before the next pass: the release, in the click's next tick (an odd one), lets go before the
// editor's first step with the pointer away, so the banner stays; "s".
TEST(editor_tools_drive, AClickLetsGoInItsNextTick) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,252@8", "--click", "left@8", "--move", "608,156@60",
                     "--click", "left@64", "--move", "608,216@68", "--move", "700,600@76", "--type", "s@80",
                     "--quit", "88"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> statues = lines_of(test_read_file(editor_track_file(r, "statues")));
    ASSERT_GE(statues.size(), 3u);
    EXPECT_EQ(statues[2], "[144.000000 0.000000 90.000000] -9.424805 @banner.jm @banner-zr.png @banner.shp");
}

// In a fresh home: the banner dragged 10 ft, then Backspace: the move changed no height, so
// there is nothing to undo ("No more undo levels!", not "Undo!"); "p" exports the scene and says
// that no "terrain.png" goes with it.
TEST(editor_tools_drive, UndoAfterAMoveAndExportBeforeASave) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,252@8", "--click", "left@8", "--drag",
                     "left:608,156:608,216@16-48", "--move", "700,600@56", "--key", "backspace@60", "--shot", "68",
                     "--type", "p@72", "--shot", "80", "--quit", "88"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot undo(r.file(1)), exported(r.file(2));
    ASSERT_TRUE(editor_screen_size(undo) && editor_screen_size(exported));
    const int status_row = 27;   // Statues' two rows, the pointer's place, then the status
    EXPECT_GT(editor_text_end(undo, status_row), 110);       // "No more undo levels!"
    EXPECT_GT(editor_text_end(exported, status_row), 150);   // "Pov! No terrain.png: save first"
    EXPECT_TRUE(test_file_exists(editor_track_file(r, "track.pov")));
}

// Statues (row 13), the view moved 96 ft right and 32 ft down (centre (224, 160)): a stack of
// the second corner's row, at (229.75, 183), dragged 10 ft along +x by its middle, then "s". The
// stack moves whole: no bale of it is left where it stood, in the picture or in the file.
TEST(editor_tools_drive, AStackOfBalesMovesAsOne) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,252@8", "--click", "left@8", "--move", "700,600@12",
                                "--key", "right@16", "--key", "right@20", "--key", "right@24", "--key", "down@28",
                                "--shot", "40", "--drag", "left:546,522:606,522@48-80", "--move", "700,300@88",
                                "--shot", "100", "--type", "s@104", "--quit", "112"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> statues = lines_of(test_read_file(editor_track_file(r, "statues")));
    EXPECT_EQ(statues.size(), 37u);   // the windsock, two banners and 34 stacks, as they came
    int moved = 0, left = 0;
    for (const std::string &line : statues) {
        float x, h, z, yaw;
        char model[64];
        ASSERT_EQ(sscanf(line.c_str(), "[%f %f %f] %f %63s", &x, &h, &z, &yaw, model), 5) << line;
        left += std::hypot(x - 229.75f, z - 183.0f) < 2;
        if (std::hypot(x - 239.666f, z - 183.0f) < 0.01f) {
            moved++;
            EXPECT_EQ(line, "[239.666672 0.000000 183.000000] -2.261230 @haybale-stack.jm @haybale.png "
                            "@haybale-stack.shp");
        }
    }
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(left, 0) << "bales left behind";

    // From above at 6 pixels a foot, a square of 11 pixels on the stack's middle (its marks drawn
    // over it in white, grey and black): straw before, ground after; straw at its new place.
    png_shot before(r.file(1)), after(r.file(2));
    ASSERT_TRUE(editor_screen_size(before) && editor_screen_size(after));
    EXPECT_GT(before.share(541, 517, 552, 528, straw), 0.15);
    EXPECT_LT(after.share(541, 517, 552, 528, straw), 0.02);
    EXPECT_GT(after.share(601, 517, 612, 528, straw), 0.15);
}

// Tilemap Edit (row 14): Tile 1 (grass) and Radius 12 (2 ft) on their rows, the view moved 32 ft
// down, one click paints the tile at (130, 190); Decals (row 15): the worn patch dragged 5 ft,
// a click on empty ground stamps a copy facing it; "s".
TEST(editor_tools_drive, TilesAndDecals) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,270@8", "--click", "left@8", "--move", "167,450@16",
                     "--click", "left@16", "--move", "137,396@24", "--click", "left@24", "--move", "700,600@32",
                     "--key", "down@36", "--move", "524,564@44", "--click", "left@48", "--shot", "56", "--move",
                     "126,288@64", "--click", "left@64", "--drag", "left:723,552:753,552@72-104", "--move",
                     "800,600@112", "--click", "left@116", "--type", "s@124", "--shot", "132", "--quit", "140"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string tiles = test_read_file(editor_track_file(r, "tilemap"));
    ASSERT_GE(tiles.size(), 64u * 64u);
    // Tile (32, 47) grass, its eight dirt neighbours the transitions (kind 3 + mask).
    const int rows[3][3] = {{4, 6, 5}, {8, 1, 13}, {7, 15, 11}};
    for (int r46 = 0; r46 < 3; r46++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ((unsigned char)tiles[(size_t)(46 + r46) * 64 + 31 + c], rows[r46][c]) << r46 << " " << c;
    std::vector<std::string> decals = lines_of(test_read_file(editor_track_file(r, "decals")));
    ASSERT_GE(decals.size(), 4u);
    EXPECT_EQ(decals[3], "[168.166672 188.000000] 3.848000 9.000000 1.000000 @decals/worn.png");
    float x, z, angle, size, aspect;
    char name[64];
    ASSERT_EQ(sscanf(decals.back().c_str(), "[%f %f] %f %f %f %63s", &x, &z, &angle, &size, &aspect, name), 6);
    EXPECT_EQ(x, 176);
    EXPECT_EQ(z, 196);
    EXPECT_NEAR(angle, -2.366721, 1e-5);
    EXPECT_EQ(size, 9);
    EXPECT_STREQ(name, "@decals/worn.png");

    png_shot painted(r.file(1));
    ASSERT_TRUE(editor_screen_size(painted));
    // A soft green patch (three tiles, 72 pixels, fading out) on the brown course.
    EXPECT_GT(painted.share(512, 552, 536, 576, grassy), 0.6);
    EXPECT_GT(painted.share(488, 528, 560, 600, grassy), 0.2);
    EXPECT_EQ(painted.share(440, 520, 460, 608, grassy), 0);
    EXPECT_EQ(painted.share(588, 520, 608, 608, grassy), 0);
}

// "q" shows its code; "-" twice zooms out to the whole field; "]" steps Strength; "9" picks
// Timing Gate.
TEST(editor_tools_drive, Keys) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "700,600@8", "--type", "q@12", "--shot", "20", "--type", "-@24",
                     "--type", "-@28", "--type", "]@32", "--shot", "40", "--key", "9@44", "--shot", "52", "--quit",
                     "60"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot pressed(r.file(1)), field(r.file(2)), gate(r.file(3));
    ASSERT_TRUE(editor_screen_size(pressed) && editor_screen_size(field) && editor_screen_size(gate));
    // "Pressed 0x71 ('q')" runs far along the status row (Raise: row 25); "OK" does not (Timing
    // Gate: row 28).
    EXPECT_GT(editor_text_end(pressed, 25), 110);
    EXPECT_GT(editor_text_end(gate, 28), 10);
    EXPECT_LT(editor_text_end(gate, 28), 60);
    // Zoom 0: the whole field a 768-pixel square from x 128 to 896, black beyond.
    EXPECT_GT(field.share(100, 480, 124, 760, black), 0.95);
    EXPECT_LT(field.share(300, 100, 330, 700, black), 0.05);
    EXPECT_GT(field.share(900, 100, 1000, 700, black), 0.95);
    EXPECT_LT(field.share(860, 100, 892, 700, black), 0.05);
    EXPECT_GT(editor_row_lit(gate, 11), 0.6);
    EXPECT_LT(editor_row_lit(gate, 0), 0.3);
}
