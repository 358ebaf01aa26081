// The program itself on the practice track through zr-drive, one second after Esc: the chase
// view (Tab) shows sky, ground and the bike and rider in its centre box, the onboard view the
// front of the bike in its lower middle; the chase view with the player's bike left out holds
// no bike blue there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/present/bike_colours.h"
#include "tests/support/test_support.h"

namespace {

// One zr-drive run of the practice track on a display of its own, 1024 x 768 as the game takes
// the display's size, that presses the keys given and "s" at one second, with the game options
// given; the screenshots go to the home folder's "ZR Simulator".
int drive(const std::string &home, std::vector<std::string> options, std::string *out,
          const std::vector<std::string> &game_options = {}) {
    std::vector<std::string> command = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                                        test_binary_dir() + "/tools/zr-drive"};
    command.insert(command.end(), options.begin(), options.end());
    for (const char *a : {"--key", "s@128", "--quit", "136", "--", "--track", "tracks/practice"})
        command.push_back(a);
    command.insert(command.end(), game_options.begin(), game_options.end());
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home};
    return test_run(command, env, out, 300);
}

}  // namespace

TEST(present_drive, ChaseAndOnboardScreenshots) {
    temp_dir home, control;
    std::string out;
    const std::string folder = home.path + "/ZR Simulator/";
    ASSERT_EQ(drive(home.path, {"--key", "tab@2"}, &out), 0) << out;
    ASSERT_EQ(drive(home.path, {}, &out), 0) << out;
    picture chase = picture_from_png(folder + "screenshot001.png");
    picture onboard = picture_from_png(folder + "screenshot002.png");
    ASSERT_EQ(chase.width, 1024);
    ASSERT_EQ(chase.height, 768);
    ASSERT_EQ(onboard.width, 1024);

    // The console lines (top left) and the track map (top right) lie over the sky.
    expect_sky_and_ground(chase, "chase", 0.4, 0.8);
    expect_bike_in_centre(chase, "chase");
    expect_sky_and_ground(onboard, "onboard", 0.4, 0.8);
    EXPECT_GE(lower_middle_blue(onboard), 0.02);

    // Without the player's bike the centre box keeps the start line's white and chequers and
    // the race title over them, but no blue.
    ASSERT_EQ(drive(control.path, {"--hide-slot", "0", "--key", "tab@2"}, &out), 0) << out;
    picture without = picture_from_png(control.path + "/ZR Simulator/screenshot001.png");
    ASSERT_EQ(without.width, 1024);
    EXPECT_LT(centre_box(without).blue, 0.002);
}

// "--super-debug" draws the robots' learned lines of the first lap: the stock lines leave the
// start gates ahead of the chase camera, so the ground below the horizon gains thin white-grey
// strokes the same run without it does not have.
TEST(present_drive, SuperDebugDrawsTheLearnedLines) {
    temp_dir plain_home, debug_home;
    std::string out;
    ASSERT_EQ(drive(plain_home.path, {"--key", "tab@2"}, &out), 0) << out;
    ASSERT_EQ(drive(debug_home.path, {"--key", "tab@2"}, &out, {"--super-debug"}), 0) << out;
    picture plain = picture_from_png(plain_home.path + "/ZR Simulator/screenshot001.png");
    picture debug = picture_from_png(debug_home.path + "/ZR Simulator/screenshot001.png");
    ASSERT_EQ(plain.width, 1024);
    ASSERT_EQ(debug.width, 1024);
    // Below the console lines and above the rider panel: pixels that turned lighter in every
    // channel by the same amount, as white blended over the ground does.
    int whiter = 0, other = 0;
    for (int y = debug.height / 4; y < debug.height * 7 / 8; y++)
        for (int x = 0; x < debug.width; x++) {
            const unsigned char *a = plain.at(x, y), *b = debug.at(x, y);
            int d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            if (d[0] == 0 && d[1] == 0 && d[2] == 0) continue;
            bool toward_white = true;
            for (int c = 0; c < 3; c++) toward_white = toward_white && d[c] > 0 && b[c] >= a[c];
            (toward_white ? whiter : other)++;
        }
    EXPECT_GE(whiter, 300) << "other changes " << other;
}
