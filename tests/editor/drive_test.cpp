// The editor as a track maker meets it, run by zr-drive on the practice track at 1024 x 768 with
// --editor: Tab into the top view, clicks on the panel's rows (Timing Gate, Gradient Placement,
// New Gradient, the Zoom track, Save), judged by the colours of the panel's rows, the brush and
// gradient markers and the field's edges, and by the files Save leaves; a Save that cannot write
// one file; Esc and Tab out of the editor.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/draw.h"
#include "tests/editor/editor_drive.h"
#include "tests/present/bike_colours.h"
#include "tests/support/test_support.h"

namespace {

// The editor run of the README: Tab at once, the pointer over the view; Timing Gate; Gradient
// Placement and New Gradient; a click on the Zoom track; Save.
const std::vector<std::string> EDITOR_RUN = {
    "--key",   "tab@2",   "--move",  "700,500@4",   "--shot",  "16",      "--move",  "126,216@20",
    "--click", "left@24", "--shot",  "40",          "--move",  "126,180@44", "--click", "left@48",
    "--move",  "126,450@52", "--click", "left@56", "--move",  "700,500@60", "--shot",  "72",
    "--move",  "150,342@76", "--click", "left@80", "--move",  "700,500@84", "--shot",  "96",
    "--move",  "126,324@100", "--click", "left@104", "--shot", "112",     "--quit",  "120"};

const char *const SAVED_FILES[] = {"billboards", "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                   "shadingx2.ppm", "tilemap", "decals", "statues"};

bool white(const unsigned char *c) {
    return c[0] > 225 && c[1] > 225 && c[2] > 225;
}

bool black(const unsigned char *c) {
    return c[0] < 12 && c[1] < 12 && c[2] < 12;
}

// The share of white pixels within a pixel of the circle of radius r around (x, y).
double white_ring(const png_shot &s, int x, int y, int r) {
    double n = 0, hit = 0;
    for (int py = y - r - 2; py <= y + r + 2; py++)
        for (int px = x - r - 2; px <= x + r + 2; px++) {
            double d = std::hypot(px - x, py - y);
            if (d < r - 1 || d > r + 1) continue;
            n++;
            hit += s.share(px, py, px + 1, py + 1, white);
        }
    return n > 0 ? hit / n : 0;
}

// The race resets the log tells of: the start-up's, then each start from the menus.
int resets(const std::string &log) {
    int n = 0;
    for (size_t at = log.find("] Resetting\n"); at != std::string::npos; at = log.find("] Resetting\n", at + 1)) n++;
    return n;
}

}  // namespace

TEST(editor_drive, PanelRowsMarkersAndSave) {
    drive_run r;
    r.run(editor_drive_options(EDITOR_RUN));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot editor(r.file(1)), gates(r.file(2)), gradient(r.file(3)), zoom(r.file(4)), saved(r.file(5));
    ASSERT_TRUE(editor_screen_size(editor) && editor_screen_size(gates) && editor_screen_size(gradient) && editor_screen_size(zoom) &&
                editor_screen_size(saved));

    // The band, 252 pixels wide, darkens the ground below its rows.
    EXPECT_LT(editor.mean(0, 560, 240, 760), 0.7 * editor.mean(270, 560, 510, 760));
    EXPECT_GT(editor.mean(253, 560, 493, 760), 0.9 * editor.mean(270, 560, 510, 760));
    EXPECT_GT(editor_row_lit(editor, 0), 0.6);   // Raise
    EXPECT_LT(editor_row_lit(editor, 11), 0.3);
    // The brush: circles of Radius and Radius x Focus pixels around the pointer.
    EXPECT_GT(white_ring(editor, 700, 500, 64), 0.25);
    EXPECT_GT(white_ring(editor, 700, 500, 32), 0.25);
    EXPECT_LT(white_ring(editor, 700, 500, 48), 0.05);

    EXPECT_GT(editor_row_lit(gates, 11), 0.6);   // Timing Gate
    EXPECT_LT(editor_row_lit(gates, 0), 0.3);
    // The checkpoints' black half circles over the ground.
    EXPECT_GT(gates.share(260, 0, 1024, 768, black), 0.002);

    // New Gradient: from the view's centre 50 ft (300 pixels at Zoom 1) to the right.
    EXPECT_GT(editor_row_lit(gradient, 9), 0.6);   // Gradient Placement
    int along = 0;
    for (int x = 520; x < 805; x++) along += gradient.share(x, 383, x + 1, 386, white) > 0;
    EXPECT_GT(along, 0.95 * 285);
    EXPECT_LT(gradient.share(830, 380, 900, 388, white), 0.05);

    // Zoom -0.875: the whole field, 256 ft, a square of 419 pixels in the middle, black around.
    EXPECT_GT(zoom.share(280, 200, 298, 560, black), 0.95);
    EXPECT_LT(zoom.share(308, 200, 330, 560, black), 0.05);
    EXPECT_GT(zoom.share(726, 200, 745, 560, black), 0.95);
    EXPECT_LT(zoom.share(695, 200, 716, 560, black), 0.05);
    EXPECT_GT(zoom.share(400, 150, 600, 170, black), 0.95);
    EXPECT_LT(zoom.share(400, 180, 600, 200, black), 0.05);
    EXPECT_GT(zoom.share(400, 598, 600, 615, black), 0.95);

    // Saved: every file in the home folder's copy of the track, a short status.
    for (const char *name : SAVED_FILES) EXPECT_TRUE(test_file_exists(editor_track_file(r, name))) << name;
    EXPECT_EQ(test_temporaries(r.folder()), std::vector<std::string>{});
    EXPECT_FALSE(test_file_exists(test_binary_dir() + "/game/tracks"));
    int status_end = editor_text_end(saved, 28);
    EXPECT_GT(status_end, 20);
    EXPECT_LT(status_end, 100);
}

// The billboards' temporary cannot be made: that file fails, the others are written, and the
// status names it; no temporary is left.
TEST(editor_drive, ASaveThatCannotWriteSaysSo) {
    drive_run r;
    std::vector<std::string> options = {"--fail-write", "billboards"};
    options.insert(options.end(), EDITOR_RUN.begin(), EDITOR_RUN.end());
    r.run(editor_drive_options(options));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot saved(r.file(5));
    ASSERT_TRUE(editor_screen_size(saved));
    for (const char *name : SAVED_FILES)
        EXPECT_EQ(test_file_exists(editor_track_file(r, name)), std::string(name) != "billboards") << name;
    EXPECT_NE(test_read_file(r.folder() + "lastlog.txt").find("Can't open 'billboards' (create failed: no space left)"),
              std::string::npos);
    EXPECT_EQ(test_temporaries(r.folder()), std::vector<std::string>{});
    // "Save failed: billboards" runs far further along the status row than "Saved!".
    EXPECT_GT(editor_text_end(saved, 28), 120);
}

// A read-only track folder: all five of Save's files fail. The status, too short to name them,
// says so first and points to the log; the log names each with the system's cause. As root (who
// writes anywhere) the game runs as a user without the rights to the folder; where that user
// cannot reach the build (a checkout in a private folder), the writer's own fault rules refuse the
// five files with the same cause.
TEST(editor_drive, AReadOnlyTrackFolderIsNamedOnTheLog) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--quit", "20"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string folder = editor_track_file(r, "");
    std::string gates = test_read_file(folder + "timing_gates");
    ASSERT_FALSE(gates.empty());
    std::string drive = test_binary_dir() + "/tools/zr-drive";
    std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24", drive};
    std::vector<std::string> options = editor_drive_options(
        {"--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--shot", "20", "--quit", "28"});
    std::vector<std::string> as_nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    std::string ignored;
    bool switch_user = geteuid() == 0 && test_file_exists("/usr/bin/setpriv") &&
                       test_run({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "test", "-x", drive,
                                 "-a", "-r", test_binary_dir() + "/game/zzzz.saf"}, {}, &ignored) == 0;
    if (switch_user) {
        ASSERT_EQ(test_run({"chown", "-R", "65534:65534", r.home.path}, {}, &ignored), 0) << ignored;
        argv.insert(argv.begin(), as_nobody.begin(), as_nobody.end());
    } else if (geteuid() == 0) {
        for (const char *name : {"billboards", "timing_gates", "terrain.png", "statues", "edinfo"})
            argv.insert(argv.end(), {"--fail-write", name});
        argv.insert(argv.end(), {"--fail-cause", "permission"});
    }
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    argv.insert(argv.end(), options.begin(), options.end());
    r.status = test_run(argv, {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + r.home.path}, &r.out, 300);
    chmod(folder.c_str(), 0755);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(folder + "timing_gates"), gates);
    std::string log = r.log();
    for (const char *name : {"billboards", "timing_gates", "terrain", "statues", "edinfo"})
        EXPECT_NE(log.find(std::string("Warning: save failed: ") + name + " (permission denied)\n"), std::string::npos)
            << name << " in " << log;
    // "Save failed: 5 files, see the log" ends short of the row's end, where a cut status would run.
    png_shot failed(r.file(1));
    ASSERT_TRUE(editor_screen_size(failed));
    EXPECT_GT(editor_text_end(failed, 25), 180);
    EXPECT_LT(editor_text_end(failed, 25), 225);
}

// Esc over the editor opens the main menu; Tab leaves for the chase view, the bike on the ground.
TEST(editor_drive, EscOpensTheMenuAndTabLeaves) {
    drive_run r;
    r.run(editor_drive_options({"--key", "tab@2", "--move", "700,500@4", "--key", "esc@20", "--shot", "32", "--key",
                                "esc@40", "--key", "tab@48", "--shot", "96", "--quit", "104"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot menu(r.file(1));
    ASSERT_TRUE(editor_screen_size(menu));
    // The main menu's first button, selected.
    EXPECT_GT(menu.share(336, 87, 688, 105, png_shot_highlight), 0.6);
    picture chase = picture_from_png(r.file(2));
    ASSERT_EQ(chase.width, 1024);
    expect_sky_and_ground(chase, "chase after the editor", 0.4, 0.8);
    expect_bike_in_centre(chase, "chase after the editor");
}

// The ground raised at the centre and not saved, then Esc, New Race, Start: the quit page's red
// warning stands before the race. Esc there keeps the edit (Save then writes it); in a second
// run a key there starts the race, the track loaded afresh.
TEST(editor_drive, NewRaceWarnsOfUnsavedEdits) {
    const std::vector<std::string> to_start = {"--key", "tab@2", "--move", "512,384@4", "--click", "left@8",
                                               "--move", "700,500@12", "--key", "esc@20", "--key", "enter@28",
                                               "--key", "down@36", "--shot", "40", "--key", "enter@44",
                                               "--shot", "60"};
    auto red = [](const unsigned char *c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
    drive_run kept;
    std::vector<std::string> options = to_start;
    for (const char *o : {"--key", "esc@68", "--type", "s@76", "--quit", "84"}) options.push_back(o);
    kept.run(editor_drive_options(options));
    ASSERT_EQ(kept.status, 0) << kept.out;
    png_shot page(kept.file(1)), warning(kept.file(2));
    ASSERT_TRUE(editor_screen_size(page) && editor_screen_size(warning));
    EXPECT_EQ(page.share(0, 0, 1024, 768, red), 0);
    EXPECT_GT(warning.share(0, 0, 1024, 768, red), 0.002);
    EXPECT_NEAR(editor_saved_height(kept, 128, 128), 12.375, 0.001);
    std::string log = kept.log();
    EXPECT_EQ(log.find("Resetting"), std::string::npos) << log;

    drive_run started;
    options = to_start;
    for (const char *o : {"--key", "enter@68", "--quit", "84"}) options.push_back(o);
    started.run(editor_drive_options(options));
    ASSERT_EQ(started.status, 0) << started.out;
    EXPECT_NE(started.log().find("Resetting"), std::string::npos) << started.log();
}

// With no edit since the load, only the race's own change (the rear wheel spun at the gate for
// 3 s digs the ground), the editor says "OK" and a race started from the menus starts at once,
// under the editor, whose last row says how to ride it; an edit then brings the warning before
// the next start.
TEST(editor_drive, OnlyAnEditWarnsBeforeARace) {
    const int STATUS_ROW = 25;   // in Raise: the modes, six rows, two read-outs, the pointer's point
    auto red = [](const unsigned char *c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
    drive_run r;
    // The shots after a start fall where the warning's red line shows (it blinks twice a second).
    r.run(editor_drive_options({"--hold", "x@4-400", "--key", "tab@420", "--move", "700,500@424", "--shot", "440",
                                "--key", "esc@448", "--key", "enter@456", "--key", "down@464", "--key", "enter@472",
                                "--shot", "488", "--move", "512,384@492", "--click", "left@496", "--move",
                                "700,500@500", "--key", "esc@520", "--key", "enter@528", "--key", "down@536",
                                "--key", "enter@544", "--shot", "568", "--quit", "576"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot entered(r.file(1)), started(r.file(2)), warning(r.file(3));
    ASSERT_TRUE(editor_screen_size(entered) && editor_screen_size(started) && editor_screen_size(warning));
    for (const png_shot *s : {&entered, &started}) {
        EXPECT_GT(editor_row_lit(*s, 0), 0.6);                    // the editor, Raise
        EXPECT_GT(editor_text_end(*s, STATUS_ROW), 10);          // "OK", not "Update needed!"
        EXPECT_LT(editor_text_end(*s, STATUS_ROW), 40);
        EXPECT_GT(editor_text_end(*s, EDITOR_HINT_ROW), 100);    // "Tab rides the race"
        EXPECT_EQ(s->share(0, 0, 1024, 768, red), 0);
    }
    EXPECT_EQ(resets(r.log()), 2) << r.log();   // the start-up's race, then one started without a question
    EXPECT_GT(warning.share(0, 0, 1024, 768, red), 0.002);
}
