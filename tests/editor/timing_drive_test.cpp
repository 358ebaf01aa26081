// The AI switch points of the practice track's checkpoints as a track maker sets and clears them,
// run by zr-drive at 1024 x 768 with --editor at Zoom 0 (world (x, z) is pixel (512 + 3 (x -
// 128), 384 + 3 (z - 128))): a clear that would leave a lap the race refuses, and a course the
// race refuses brought back. Judged by the timing file, the log and the panel's rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/editor_drive.h"

namespace {

bool has(const std::string &text, const std::string &what) {
    return text.find(what) != std::string::npos;
}

// Inside each of checkpoints 1 to 4, 7 ft from its centre on the side it is passed toward: a
// click there selects it for its switch points.
const char *const GATE_PIXELS[] = {"769,231", "811,451", "494,564", "332,563"};

// Tab, "-" twice (Zoom 0), then Timing Gate; the pointer left over the view.
std::vector<std::string> timing_gate_mode() {
    return {"--key", "tab@4", "--move", "700,600@8", "--type", "--@12", "--move", "126,216@20", "--click", "left@20",
            "--move", "700,600@28"};
}

// A click at a pixel at tick t.
void click(std::vector<std::string> &run, const std::string &pixel, int t) {
    for (const std::string &o : {std::string("--move"), pixel + "@" + std::to_string(t), std::string("--click"),
                                 "left@" + std::to_string(t)})
        run.push_back(o);
}

std::string practice_timing(const char *laps) {
    return "startinggate:\n[116.000000 0.000000 74.750000] -1.570796\n[116.000000 0.000000 70.250000] -1.570796\n"
           "[116.000000 0.000000 65.750000] -1.570796\n[116.000000 0.000000 61.250000] -1.570796\n"
           "checkpoints:\n"
           "15.000000 [110.000000 6.937362 68.000000] [1.000000 0.000000 0.000000]\n"
           "15.000000 [207.500000 5.726406 73.750000] [0.878484 0.000000 0.477772]\n"
           "15.000000 [227.875000 5.312337 143.375000] [-0.046824 0.000000 0.998903]\n"
           "15.000000 [129.125000 4.937331 188.000000] [-1.000000 0.000000 0.000000]\n"
           "15.000000 [75.125000 4.937331 188.000000] [-0.999512 0.000000 -0.031235]\n"
           "15.000000 [31.375000 5.933440 93.750000] [0.356943 0.000000 -0.934126]\n"
           "firstlap:\n" + std::string(laps) + " \nnormallap:\n" + laps + " \n";
}

const int SWITCH_POINT_ROW = 24, STATUS_ROW = 28;
const char *const SET_PIXEL = "126,468";
const char *const CLEAR_PIXEL = "126,486";

}  // namespace

// Clear AI Switch Point on checkpoints 1 to 4 of laps "1 2 3 4 5 0": the first three go, the
// fourth would leave two, which the race refuses: that clear is refused, with a status and a
// log line saying why, and Save keeps the three.
TEST(editor_timing_drive, AClearThatWouldLeaveNoLapIsRefused) {
    drive_run r;
    std::vector<std::string> run = timing_gate_mode();
    int t = 32;
    for (const char *gate : GATE_PIXELS) {
        click(run, gate, t);
        click(run, CLEAR_PIXEL, t + 8);
        t += 16;
    }
    run.push_back("--shot");
    run.push_back(std::to_string(t));
    for (const char *o : {"--move", "700,600@104", "--type", "s@108", "--quit", "116"}) run.push_back(o);
    r.run(editor_drive_options(run));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string gates = test_read_file(editor_track_file(r, "timing_gates"));
    EXPECT_TRUE(has(gates, "firstlap:\n100001 100002 100003 4 5 0 \nnormallap:\n100001 100002 100003 4 5 0 \n")) << gates;
    EXPECT_TRUE(has(r.log(), "Warning: switch point of checkpoint 4 not cleared: after it the first lap has fewer "
                             "than 3 switch points, and the race would refuse the laps"))
        << r.log();
    png_shot refused(r.file(1));
    ASSERT_TRUE(editor_screen_size(refused));
    // "Switch Point: Yes" on checkpoint 4; "Refused: laps need 3 switch points" runs near the
    // row's end.
    EXPECT_GT(editor_text_end(refused, SWITCH_POINT_ROW), 80);
    EXPECT_GT(editor_text_end(refused, STATUS_ROW), 200);
}

// Laps "100001 100002 100003 100004 5 0", which the race refuses: the editor still shows every
// checkpoint and selects checkpoint 1 (its switch point "No"); a Save says the race will
// refuse the laps; Set AI Switch Point on it and a Save give laps the race takes after a
// restart.
TEST(editor_timing_drive, ARefusedCourseIsShownAndCanBeSetBack) {
    drive_run r;
    ASSERT_TRUE(test_write_file(editor_track_file(r, "timing_gates"), practice_timing("100001 100002 100003 100004 5 0")));
    std::vector<std::string> run = timing_gate_mode();
    for (const char *o : {"--shot", "32"}) run.push_back(o);
    click(run, GATE_PIXELS[0], 36);
    for (const char *o : {"--shot", "44", "--move", "700,600@48", "--type", "s@52", "--shot", "60"}) run.push_back(o);
    click(run, SET_PIXEL, 64);
    for (const char *o : {"--move", "700,600@72", "--type", "s@76", "--shot", "84", "--quit", "92"}) run.push_back(o);
    r.run(editor_drive_options(run));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string log = r.log();
    EXPECT_TRUE(has(log, "Warning: the race can't use the laps in '@tracks/practice/timing_gates': the first lap "
                         "has fewer than 3 switch points"))
        << log;
    EXPECT_TRUE(has(log, "Warning: saved; the race will refuse the laps of 'tracks/practice': the first lap has "
                         "fewer than 3 switch points"))
        << log;
    EXPECT_EQ(test_read_file(editor_track_file(r, "timing_gates")), practice_timing("1 100002 100003 100004 5 0"));

    png_shot shown(r.file(1)), selected(r.file(2)), refused(r.file(3)), saved(r.file(4));
    ASSERT_TRUE(editor_screen_size(shown) && editor_screen_size(selected) && editor_screen_size(refused) &&
                editor_screen_size(saved));
    auto black = [](const unsigned char *c) { return c[0] < 12 && c[1] < 12 && c[2] < 12; };
    // Checkpoint 3's marker over the dirt: its ring and half circle.
    EXPECT_GT(shown.share(505, 515, 565, 612, black), 0.01);
    // "Gate not referenced" before the click, "Switch Point: No" (shorter) after it.
    EXPECT_GT(editor_text_end(shown, SWITCH_POINT_ROW), 120);
    EXPECT_GT(editor_text_end(selected, SWITCH_POINT_ROW), 80);
    EXPECT_LT(editor_text_end(selected, SWITCH_POINT_ROW), 120);
    // "Saved; the race will refuse the laps" against "Saved!".
    EXPECT_GT(editor_text_end(refused, STATUS_ROW), 200);
    EXPECT_GT(editor_text_end(saved, STATUS_ROW), 20);
    EXPECT_LT(editor_text_end(saved, STATUS_ROW), 100);

    // The restart takes the laps.
    r.run(editor_drive_options({"--key", "tab@4", "--quit", "12"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.log(), "can't use the laps")) << r.log();
}
