// What the editor saves it loads again, run by zr-drive on the practice track at 1024 x 768 with
// --editor: a checkpoint's centre and handle and a gradient's ends dragged far off the field at
// Zoom -3 (world (x, z) is pixel (512 + 0.375 (x - 128), 384 + 0.375 (z - 128))), a copy of
// that gradient, Save; then a restart that saves again. Judged by the files of both runs and the
// log of the second.
#include <gtest/gtest.h>

#include <string>

#include "tests/editor/editor_drive.h"

namespace {

bool has(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

}  // namespace

// The practice field is 256 ft across: its readers take points from -256 to 512 ft on both axes.
TEST(editor_bounds_drive, FarDragsStopWhereTheReadersTakeThem) {
    drive_run r;
    // "-" eight times: Zoom -3. Timing Gate; checkpoint 0's centre (110, 68) dragged toward
    // (1456, 1131), then its handle, 15 ft along +x, toward (1456, -869). Gradient Placement, New
    // Gradient from (128, 128) to (178, 128); its start dragged toward (1456, -869), its end
    // toward (-437, 1131); Copy Gradient; "s".
    r.run(editor_drive_options({"--key",  "tab@4",       "--move",  "700,600@8",   "--type",  "--------@12",
                                "--move", "126,216@20",  "--click", "left@20",     "--move",  "700,600@28",
                                "--drag", "left:505,361:1010,760@40-70",           "--drag",  "left:662,528:1010,10@80-110",
                                "--move", "126,180@120", "--click", "left@120",    "--move",  "126,450@128",
                                "--click", "left@128",   "--move",  "700,600@134",
                                "--drag", "left:512,384:1010,10@140-170",          "--drag",  "left:531,384:300,760@180-210",
                                "--move", "126,468@220", "--click", "left@220",    "--move",  "700,600@228",
                                "--type", "s@232",       "--quit",  "240"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string gates = test_read_file(editor_track_file(r, "timing_gates"));
    std::string edinfo = test_read_file(editor_track_file(r, "edinfo"));
    // The centre stops at the corner, the handle on the far edge above it.
    EXPECT_TRUE(has(gates, "\n768.000000 [512.000000 0.000000 512.000000] [0.000000 0.000000 -768.000000]\n")) << gates;
    EXPECT_TRUE(has(gates, "firstlap:\n1 2 3 4 5 0 \nnormallap:\n1 2 3 4 5 0 \n")) << gates;
    // Each end at its corner; the copy, 10 ft aside, moved back within.
    EXPECT_TRUE(has(edinfo, "add_gradient 512.000000 -256.000000 -256.000000 512.000000\n")) << edinfo;
    EXPECT_TRUE(has(edinfo, "add_gradient 512.000000 -255.999969 -255.999969 512.000000\n")) << edinfo;

    // The restart reads every row back and writes the same files.
    r.run(editor_drive_options({"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--quit", "20"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(editor_track_file(r, "timing_gates")), gates);
    EXPECT_EQ(test_read_file(editor_track_file(r, "edinfo")), edinfo);
    std::string log = r.log();
    EXPECT_FALSE(has(log, "off the terrain")) << log;
    EXPECT_FALSE(has(log, "bad line")) << log;
    EXPECT_FALSE(has(log, "can't use the laps")) << log;
}
