// zr-drive in the camera view: with "spy=1" the number key "1" picks the practice track's first
// trackside camera, and the screenshot shows the broadcast overlay: the black order strip with
// the player's white number and name boxes, and the green lap box at the top right; playing back
// a demo, the name of the rider a trackside camera follows, and the rider every tracked camera
// follows in sight.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

TEST(tools_zr_drive, CameraViewShowsTheOrderStrip) {
    temp_dir t;
    std::string drive = test_binary_dir() + "/tools/zr-drive";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    std::string out, folder = t.path + "/ZR Simulator/";
    // A first run writes the configuration; the player may then leave the player view.
    ASSERT_EQ(test_run({drive, "--quit", "8", "--", "--track", "tracks/practice"}, env,
                       &out, 300),
              0)
        << out;
    std::ifstream file(folder + "config");
    std::stringstream config;
    config << file.rdbuf();
    std::string text = config.str();
    size_t at = text.find("\nspy=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 5, text.find('\n', at + 1) - (at + 5), "1");
    ASSERT_TRUE(test_write_file(folder + "config", text));

    ASSERT_EQ(test_run({drive, "--key", "tab@2", "--key", "tab@3", "--key", "1@4", "--key",
                        "s@256", "--quit", "264", "--", "--track", "tracks/practice"},
                       env, &out, 300),
              0)
        << out;
    png_shot s(folder + "screenshot001.png");
    ASSERT_NE(s.pixels, nullptr);
    ASSERT_GE(s.channels, 3);
    ASSERT_GT(s.height, 100);
    // The overlay's unit is a line of 40 in the picture's height; the screen is 40 x width /
    // height units wide. A box given in units (x from the left, y down from the top).
    double u = s.height / 40.0, units = 40.0 * s.width / s.height;
    auto in = [&](double x0, double y0, double x1, double y1, auto test) {
        return s.share((int)(x0 * u), (int)(y0 * u), (int)(x1 * u), (int)(y1 * u), test);
    };
    auto black = [](const unsigned char *c) { return c[0] < 40 && c[1] < 40 && c[2] < 40; };
    auto white = [](const unsigned char *c) { return c[0] > 220 && c[1] > 220 && c[2] > 220; };
    auto green = [](const unsigned char *c) { return c[0] < 40 && c[1] > 220 && c[2] < 40; };
    // 2 s in: the blank slot on the left (the newest console lines are written over its top
    // left), then the player's entry from 21.5 units on; its boxes lie 0.25 to 1.25 units below
    // the top.
    EXPECT_GT(in(19.5, 0.1, 21.5, 1.6, black), 0.97);
    EXPECT_GT(in(0.5, 1.65, 20.5, 2.1, black), 0.97);
    EXPECT_GT(in(25.5, 0.45, 27.5, 1.05, white), 0.5);     // "999"
    EXPECT_GT(in(29, 0.45, 42, 1.05, white), 0.5);         // "Joe Motocross"
    EXPECT_GT(in(28.5, 0.45, 36, 1.05, black), 0.05);      // its letters
    EXPECT_GT(in(units - 4.8, 1.45, units - 0.2, 2.05, green), 0.5);   // "Lap 1"
    EXPECT_LT(in(0, 5, units, 40, black), 0.05);           // the view below
}

// Playing back a demo in the camera view: the watched rider, driven from the demo, is named
// centred on line 28 of 30 only while a trackside camera follows it by itself: not over the
// free camera, turned by hand or following the rider once "right ctrl" (Sit/Dab) turns on the
// automatic tracking, and not along the key-frame path either.
TEST(tools_zr_drive, CameraViewNamesTheTrackedDemoRider) {
    drive_run r;
    // Keys only: New Race on the practice track with Record Demo "Yes", Start, a little riding.
    r.run({"--key", "enter@100", "--key", "down@110", "--key", "down@120", "--type", "p@130", "--key", "down@140",
           "--key", "right@150", "--key", "up@160", "--key", "up@170", "--key", "enter@180", "--quit", "800"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string demo = r.folder() + "demos/default.zrdemo";
    ASSERT_TRUE(test_file_exists(demo));
    // The free camera still, then following; trackside camera 1 following; then a key frame where
    // the free camera stands, and the key-frame path.
    r.run({"--key", "tab@8", "--key", "tab@16", "--shot", "200", "--key", "right ctrl@220", "--shot", "300",
           "--key", "1@310", "--shot", "400", "--key", "t@410", "--type", "/addkey@420", "--key", "enter@430",
           "--type", "/togglekeycam@450", "--key", "enter@460", "--key", "esc@470", "--shot", "540", "--quit", "544",
           "--", demo});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.log().find("Keyframe added"), std::string::npos) << r.log();
    const char *names[4] = {"free camera", "free camera following", "trackside camera following", "key frames"};
    for (int shot = 1; shot <= 4; shot++) {
        SCOPED_TRACE(names[shot - 1]);
        png_shot s(r.file(shot));
        ASSERT_TRUE(png_shot_full_screen(s));
        // Line 28 below the top line of 30: 768 * 28 / 30 = 716.8 to 742.4; the name (about 130
        // pixels wide) in the middle of the screen.
        auto line = [&](int x0, int x1) { return s.share(x0, 717, x1, 742, png_shot_white); };
        if (shot == 3)
            EXPECT_GT(line(462, 562), 0.15);
        else
            EXPECT_LT(line(462, 562), 0.002);
        EXPECT_LT(line(0, 380), 0.002);
        EXPECT_LT(line(644, 1024), 0.002);
    }
}

namespace {

// A stock track's race of three robots recorded by ride-log and played back in the camera view
// with the automatic tracking on: at every shot tick of its first lap, from the gates to the
// line, the trackside camera that follows the watched rider shows it. The same run with that
// rider left out of the pictures (--hide-slot) tells its pixels: a rider hidden behind the trees,
// banners, bales or spectators a camera looks through differs from the run without it in next
// to no pixel.
struct tracked_race {
    const char *track;
    std::string screen;
    long first, last, step;   // shot ticks
    long pixels;              // pixels that differ, at the least
};

void PrintTo(const tracked_race &race, std::ostream *out) {
    *out << race.track;
}

void expect_tracked_rider_in_sight(const tracked_race &race) {
    SCOPED_TRACE(race.track);
    temp_dir home;
    const std::string folder = home.path + "/ZR Simulator/";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path};
    std::string out;
    ASSERT_EQ(test_run({"xvfb-run", "-a", test_binary_dir() + "/tools/ride-log", "race", "--track", race.track,
                        "--robots", "3", "--laps", "1", "--record", "lap"},
                       env, &out, 300),
              0)
        << out;
    const std::string demo = folder + "demos/lap.zrdemo";
    ASSERT_TRUE(test_file_exists(demo)) << out;

    // Camera view, tracking on, camera 3 picked (the tracking switches from it at once).
    std::vector<std::string> script = {"--pass-ticks", "16", "--key", "tab@8", "--key", "tab@16", "--key",
                                       "right ctrl@24", "--key", "3@32"};
    std::vector<long> ticks;
    for (long t = race.first; t <= race.last; t += race.step) ticks.push_back(t);
    for (long t : ticks) script.insert(script.end(), {"--shot", std::to_string(t)});
    script.insert(script.end(), {"--quit", std::to_string(ticks.back() + 16), "--", demo});
    drive_run seen, hidden;
    seen.screen = hidden.screen = race.screen;
    std::vector<std::string> without = {"--hide-slot", "0"};
    without.insert(without.end(), script.begin(), script.end());
    std::thread other([&] { hidden.run(without); });
    seen.run(script);
    other.join();
    ASSERT_EQ(seen.status, 0) << seen.out;
    ASSERT_EQ(hidden.status, 0) << hidden.out;

    for (size_t k = 0; k < ticks.size(); k++) {
        png_shot a(seen.file((int)k + 1)), b(hidden.file((int)k + 1));
        auto full_screen = [&](const png_shot &s) {
            return s.pixels && s.channels >= 3 && std::to_string(s.width) + "x" + std::to_string(s.height) + "x24" == race.screen;
        };
        ASSERT_TRUE(full_screen(a) && full_screen(b)) << "shot " << k + 1;
        // Below the order strip (60 rows of 768): pixels that differ by more than a trace.
        long differ = 0;
        for (int y = a.height * 60 / 768; y < a.height; y++)
            for (int x = 0; x < a.width; x++) {
                const unsigned char *p = a.pixels + ((size_t)y * a.width + x) * a.channels;
                const unsigned char *q = b.pixels + ((size_t)y * b.width + x) * b.channels;
                differ += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
            }
        EXPECT_GT(differ, race.pixels) << "at tick " << ticks[k] << " the camera does not show the rider it follows";
    }
}

}  // namespace

// Every stock track's first lap on the 1024 x 768 screen, from the gates to the line: the
// practice track's every half second, the hillside's, three and a half times as long, every four
// seconds. Each track is a test of its own, so the two laps play side by side.
class tracked_cameras : public testing::TestWithParam<tracked_race> {};

TEST_P(tracked_cameras, SeeTheRiderTheyFollow) {
    expect_tracked_rider_in_sight(GetParam());
}

INSTANTIATE_TEST_SUITE_P(tools_zr_drive, tracked_cameras,
                         testing::Values(tracked_race{"practice", "1024x768x24", 1664, 4992, 64, 100},
                                         tracked_race{"hillside", "1024x768x24", 1664, 13312, 512, 100}),
                         [](const testing::TestParamInfo<tracked_race> &info) { return std::string(info.param.track); });
