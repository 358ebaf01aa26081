// The editor's files as a track maker meets them, run by zr-drive on the practice track at
// 1024 x 768 with --editor: a new gradient with a lifted point saved with "s" and reloaded, the
// scene exported with "p", both blocked, and a hostile "edinfo"; judged by the status line, the
// profile's rings, the files left and the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/editor/editor_drive.h"

namespace {

int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// The last n lines of a text, each with its end (the whole text when it has fewer).
std::string last_lines(const std::string &text, int n) {
    size_t at = text.size();
    if (at > 0 && text[at - 1] == '\n') at--;
    for (int i = 0; i < n; i++) {
        size_t end = at > 0 ? text.rfind('\n', at - 1) : std::string::npos;
        if (end == std::string::npos) return text;
        at = end;
    }
    return text.substr(at + 1);
}

// The rightmost pixel of light text on the status line, the panel's last row of text (which row
// that is depends on the mode), 0 for none.
int status_end(const png_shot &s) {
    for (int r = 40; r >= 0; r--)
        if (int end = editor_text_end(s, r)) return end;
    return 0;
}

bool white(const unsigned char *c) {
    return c[0] > 225 && c[1] > 225 && c[2] > 225;
}

bool black(const unsigned char *c) {
    return c[0] < 20 && c[1] < 20 && c[2] < 20;
}

// A ring pair around a pixel: white inside a black ring (a Line point of the profile).
bool line_point_at(const png_shot &s, int x, int y) {
    return s.share(x - 4, y - 4, x + 5, y + 5, white) > 0.08 && s.share(x - 5, y - 5, x + 6, y + 6, black) > 0.08;
}

// The practice track's lowest and highest heights as the terrain's reader finds them.
bool height_range(const drive_run &r, double *low, double *high) {
    std::string out;
    int code = test_run({test_binary_dir() + "/tools/terrain-info", "tracks/practice"},
                        {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + r.home.path}, &out);
    size_t at = out.find(" min=");
    return code == 0 && at != std::string::npos && sscanf(out.c_str() + at, " min=%lf max=%lf", low, high) == 2;
}

}  // namespace

TEST(editor_files_drive, SaveReloadExportAndBlockedWrites) {
    drive_run r;
    // Run 1: Gradient Placement, New Gradient, Gradient Edit, a point inserted 24 ft along the
    // new gradient and lifted 10 ft, then "s".
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,180@8", "--click", "left@8", "--move", "126,450@16",
                     "--click", "left@16", "--move", "126,198@24", "--click", "left@24", "--drag",
                     "left:656,384:656,324@32-64", "--move", "700,600@72", "--type", "s@76", "--shot", "84",
                     "--quit", "92"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot saved(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(saved));
    EXPECT_GT(status_end(saved), 20);   // "Saved!"
    EXPECT_LT(status_end(saved), 100);
    std::string edinfo = test_read_file(editor_track_file(r, "edinfo"));
    EXPECT_EQ(count_of(edinfo, "add_gradient"), 3) << edinfo;
    EXPECT_EQ(last_lines(edinfo, 4),
              "add_gradient 128.000000 128.000000 178.000000 128.000000\nadd_point 0 0.000000 0.000000\n"
              "add_point 0 24.000000 10.000000\nadd_point 0 50.000000 0.000000\n");

    // Run 2: the reload shows the gradient's profile in Gradient Edit; "p" exports the scene.
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,198@8", "--click", "left@8", "--move", "700,600@16", "--shot",
                     "24", "--type", "p@28", "--shot", "36", "--quit", "44"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot profile(r.file(2)), exported(r.file(3));
    ASSERT_TRUE(png_shot_full_screen(profile) && png_shot_full_screen(exported));
    EXPECT_TRUE(line_point_at(profile, 512, 384));
    EXPECT_TRUE(line_point_at(profile, 656, 324));
    EXPECT_TRUE(line_point_at(profile, 812, 384));
    EXPECT_GT(status_end(exported), 10);   // "Pov!"
    EXPECT_LT(status_end(exported), 70);
    std::string log = test_read_file(r.folder() + "lastlog.txt");
    EXPECT_EQ(log.find("Warning: save the track"), std::string::npos) << log;
    std::string scene = test_read_file(editor_track_file(r, "track.pov"));
    EXPECT_EQ(count_of(scene, "\n#declare") + (scene.rfind("#declare", 0) == 0), 7);
    for (const char *name : {"startgate = ", "windsock = ", "banner = ", "haybale_stack = ", "statues = ",
                             "billboards = ", "ground = "})
        EXPECT_EQ(count_of(scene, std::string("#declare ") + name), 1) << name;
    EXPECT_EQ(count_of(scene, "object {"), 69);   // the practice track's 37 statues and its 32 other objects
    EXPECT_EQ(count_of(scene, "\t\tstartgate\n"), 4);
    double low = 0, high = 0;
    ASSERT_TRUE(height_range(r, &low, &high));
    std::string ground = last_lines(scene, 7);
    double extent = 0, d = 0, l = 0;
    ASSERT_EQ(sscanf(ground.c_str(),
                     "#declare ground = height_field {\n\tpng \"terrain.png\"\n\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n"
                     "\tscale <%lf,%lf,256.000000>\n\ttranslate <0,%lf,0>\n}\n",
                     &extent, &d, &l),
              3)
        << ground;
    EXPECT_EQ(extent, 256);
    EXPECT_NEAR(l, low, 0.001);
    EXPECT_NEAR(l + d, high, 0.001);

    // Run 3: both written through temporaries that cannot be made.
    std::string before = scene;
    r.run(editor_drive_options({"--fail-write", "edinfo", "--fail-write", "track.pov", "--key", "tab@4", "--move", "700,600@8", "--type", "s@12", "--shot", "20", "--type", "p@24",
                     "--shot", "32", "--quit", "40"}));
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot save_failed(r.file(4)), pov_failed(r.file(5));
    ASSERT_TRUE(png_shot_full_screen(save_failed) && png_shot_full_screen(pov_failed));
    EXPECT_GT(status_end(save_failed), 120);   // "Save failed: edinfo"
    EXPECT_GT(status_end(pov_failed), status_end(exported) + 20);   // "Pov failed"
    EXPECT_LT(status_end(pov_failed), status_end(save_failed));
    EXPECT_EQ(count_of(test_read_file(editor_track_file(r, "edinfo")), "add_gradient"), 3);
    EXPECT_EQ(test_read_file(editor_track_file(r, "track.pov")), before);
    log = test_read_file(r.folder() + "lastlog.txt");
    EXPECT_NE(log.find("Can't open 'edinfo' (create failed: no space left)"), std::string::npos) << log;
    EXPECT_NE(log.find("Can't open 'track.pov' (create failed: no space left)"), std::string::npos) << log;
    EXPECT_EQ(test_temporaries(r.folder()), std::vector<std::string>{});
}

// Run 4: a hostile "edinfo": the infinite height and the point out of order warned by line, the
// glued keyword skipped silently; the gradient keeps its two Line points.
TEST(editor_files_drive, HostileEdinfo) {
    drive_run r;
    ASSERT_TRUE(test_write_file(editor_track_file(r, "edinfo"), "add_gradient 128 128 178 128\nadd_point 1 0 1e39\n"
                                                         "add_point 2 25 5\n  add_point 0 50 0\nadd_gradient1 2 3 4\n"
                                                         "add_point 0 3 3\n"));
    r.run(editor_drive_options({"--key", "tab@4", "--move", "126,198@8", "--click", "left@8", "--move", "700,600@16", "--shot",
                     "24", "--quit", "32"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::string log = test_read_file(r.folder() + "lastlog.txt");
    EXPECT_NE(log.find("Warning: bad line 2 in 'edinfo'"), std::string::npos) << log;
    EXPECT_NE(log.find("Warning: bad line 6 in 'edinfo'"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "in 'edinfo'"), 2) << log;
    png_shot shot(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(shot));
    EXPECT_TRUE(line_point_at(shot, 662, 354));
    EXPECT_TRUE(line_point_at(shot, 812, 384));
    // Between them the profile runs as a thin dark line, no ring.
    EXPECT_FALSE(line_point_at(shot, 737, 369));
}
