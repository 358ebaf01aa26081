// The settings pages as a player uses them, run by zr-drive on a 1024 x 768 screen: Bike Setup's
// number and stability, a control bound to a key and to a joystick axis and then ridden, the
// switch to a window, and a race server joined, restarted and left. Judged by the colours of
// the pages' rows, the pictures' sizes, "@config", the log and the engine's sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {

// The black text on a selected box.
bool black_text(const unsigned char *c) {
    return c[0] < 60 && c[1] < 60 && c[2] < 60;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The value after "key=" on its line of the text, or "(none)".
std::string value_of(const std::string &text, const std::string &key) {
    std::string lines = "\n" + text;
    size_t at = lines.find("\n" + key + "=");
    if (at == std::string::npos) return "(none)";
    at += key.size() + 2;
    return lines.substr(at, lines.find('\n', at) - at);
}

// The highest firing rate engine-sound reads in a recording from a second on.
double highest_firing(const std::string &recording) {
    std::string out;
    EXPECT_EQ(test_run({test_binary_dir() + "/tools/engine-sound", "--analyse", recording}, {}, &out, 120), 0)
        << out;
    std::istringstream lines(out);
    std::string line;
    double highest = 0;
    while (std::getline(lines, line)) {
        double t, hz;
        if (sscanf(line.c_str(), " %lf s: firing %lf Hz", &t, &hz) == 2 && t >= 1.0)
            highest = std::max(highest, hz);
    }
    return highest;
}

// Customize Controls (main menu item 7) with its Throttle row activated at tick 80.
std::vector<std::string> capture_throttle() {
    return drive_keys(8, {"down", "down", "down", "down", "down", "down", "down", "enter", "down",
                          "enter"});
}

// The practice race with the throttle bound to q, holding one key from 15.6 s to 20.3 s with
// the clutch ("z") pulled from just before, recorded: the highest firing rate of the engine.
// The clutch keeps the bike at its gate while the engine revs free: ridden at full throttle the
// bike runs straight on at the first corner into its hay bales, which stop it (they are solid),
// and how high it revs then hangs on how it meets them.
double ride_holding(const std::string &key) {
    drive_run r;
    EXPECT_TRUE(test_write_file(r.folder() + "config", "throttle_key=(k)q\n"));
    std::string recording = r.home.file("ride.raw");
    r.run({"--key", "tab@2", "--hold", "z@1990-2600", "--hold", key + "@2000-2600", "--quit", "2700",
           "--", "--track", "tracks/practice", "--record-audio", recording});
    EXPECT_EQ(r.status, 0) << r.out;
    return highest_firing(recording);
}

}  // namespace

// Bike Setup (main menu item 5): Number cleared and typed 42, Stability one down to 99 (its
// preset with it), then up to Riding Gear and on to its first paint, "red".
TEST(tools_zr_drive_settings, BikeSetupNumberAndStability) {
    drive_run r;
    r.run(drive_keys(8, {"down", "down", "down", "down", "down", "enter", "down", "down", "down",
                         "down", "down", "delete", "delete", "delete", "backspace", "backspace",
                         "backspace"}) +
          std::vector<std::string>{"--type", "42@144"} +
          drive_keys(152, {"down", "down", "down", "down", "down", "left", "up", "up", "up", "up",
                           "right"}) +
          std::vector<std::string>{"--shot", "240", "--quit", "256"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string config = r.config();
    EXPECT_EQ(value_of(config, "number"), "42");
    EXPECT_EQ(value_of(config, "stability"), "99.000000");
    EXPECT_NEAR(atof(value_of(config, "roll_damping").c_str()), 79.75, 0.01);   // 80 at 100
    EXPECT_EQ(value_of(config, "rider_texture"), "@paint/rider_body-red.png");   // "red", after "default"
    png_shot page(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(page));
    // A 38-row grid (cells of 768 / 38 pixels), rows 36 cells wide: "Riding Gear" (item 6) is
    // selected, its value box white; "Number" (item 5) above it is not.
    EXPECT_GT(page.share(530, 221, 860, 234, png_shot_highlight), 0.7);
    EXPECT_LT(page.share(530, 193, 860, 206, png_shot_highlight), 0.3);
    // The title box "Bike Setup" at rows 1..2, its text white.
    EXPECT_GT(page.share(440, 22, 584, 38, png_shot_highlight), 0.05);
}

// Bike Setup's Name (item 4) opens with the caret after the name: Backspace takes its last
// letter and the typed one goes at the end.
TEST(tools_zr_drive_settings, NameFieldOpensWithTheCaretAtTheEnd) {
    drive_run r;
    r.run(drive_keys(8, {"down", "down", "down", "down", "down", "enter", "down", "down", "down", "down",
                         "backspace"}) +
          std::vector<std::string>{"--type", "X@104", "--quit", "120"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(value_of(r.config(), "name"), "Joe MotocrosX");
}

bool jersey_red(const unsigned char *c) {
    return c[0] > 150 && c[1] < 80 && c[2] < 80;
}

bool jersey_blue(const unsigned char *c) {
    return c[2] > 150 && c[0] < 80;
}

// The next race on the practice track in the chase view, the rider's back at 1 s: the shares of
// red and of blue over the jersey (x 480..545, y 368..420, where the rider sits above the bike).
std::pair<double, double> jersey_colours(drive_run &r, int shot) {
    r.run({"--key", "tab@2", "--shot", "128", "--quit", "136", "--", "--track", "tracks/practice"});
    EXPECT_EQ(r.status, 0) << r.out;
    png_shot race(r.file(shot));
    EXPECT_TRUE(png_shot_full_screen(race));
    return {race.share(480, 368, 545, 420, jersey_red), race.share(480, 368, 545, 420, jersey_blue)};
}

// The Riding Gear chosen on Bike Setup dresses the rider in the next race: red where the stock
// jersey is blue.
TEST(tools_zr_drive_settings, RedRidingGearInTheNextRace) {
    drive_run stock;
    auto [stock_red, stock_blue] = jersey_colours(stock, 1);
    EXPECT_GT(stock_blue, 0.2);
    EXPECT_LT(stock_red, 0.02);

    drive_run r;
    r.run(drive_keys(8, {"down", "down", "down", "down", "down", "enter", "down", "down", "down",
                         "down", "down", "down", "right"}) +
          std::vector<std::string>{"--quit", "120"});
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(value_of(r.config(), "rider_texture"), "@paint/rider_body-red.png");
    auto [red, blue] = jersey_colours(r, 1);
    EXPECT_GT(red, 0.2);
    EXPECT_LT(blue, 0.02);
}

// Customize Controls (item 7), Throttle activated: the row asks for a key; q binds, by its name.
TEST(tools_zr_drive_settings, ThrottleBoundToAKey) {
    drive_run r;
    r.run(capture_throttle() + std::vector<std::string>{"--shot", "88", "--key", "q@96", "--key",
                                                         "esc@144", "--quit", "160"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(value_of(r.config(), "throttle_key"), "(k)q");
    png_shot page(r.file(1));
    ASSERT_TRUE(png_shot_full_screen(page));
    // Row 1 at y 93..117: its value box (x 335..872) selected, "<<PRESS A KEY>>" across its
    // middle where a one-letter key name leaves the box empty.
    EXPECT_GT(page.share(340, 95, 868, 115, png_shot_highlight), 0.5);
    EXPECT_GT(page.share(500, 97, 560, 113, black_text), 0.05);
    EXPECT_GT(page.share(650, 97, 710, 113, black_text), 0.05);
}

// At the gate with the clutch pulled: holding the new throttle key revs the engine past 90 Hz;
// holding the old one leaves it at idle.
TEST(tools_zr_drive_settings, RideOnTheNewThrottleKey) {
    EXPECT_GT(ride_holding("q"), 90);
}

TEST(tools_zr_drive_settings, RideOnTheOldThrottleKeyIdles) {
    EXPECT_LT(ride_holding("x"), 25);
}

// A joystick pushed all the way binds its axis with the range it showed; a capture still running
// when the game ends leaves the binding and shuts down in order.
TEST(tools_zr_drive_settings, ThrottleBoundToAJoystickAxis) {
    drive_run r;
    r.run(capture_throttle() + std::vector<std::string>{"--stick", "pad", "--axis", "1=32767@96",
                                                         "--key", "esc@144", "--quit", "160"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string line = value_of(r.config(), "throttle_key");
    float minimum = 0, maximum = 0;
    char name[64] = "";
    ASSERT_EQ(sscanf(line.c_str(), "(%f,%f)%63[^\n]", &minimum, &maximum, name), 3) << line;
    EXPECT_NEAR(minimum, 0.0625, 0.0002) << line;
    EXPECT_NEAR(maximum, 0.9375, 0.0002) << line;
    EXPECT_STREQ(name, "pad axis 1");

    drive_run quit;
    quit.run(capture_throttle() + std::vector<std::string>{"--stick", "pad", "--quit", "100"});
    ASSERT_EQ(quit.status, 0) << quit.out;
    EXPECT_EQ(value_of(quit.config(), "throttle_key"), "(k)x");
    std::string log = quit.log();
    ASSERT_GT(log.size(), 40u);
    EXPECT_NE(log.find("Window shutdown complete", log.size() - 40), std::string::npos) << log;
}

// Graphics/Sound Setup (item 6): High FPS, Video Mode to "Windowed", switched: full screen
// before, a 640 x 480 window 40 ticks after; the settings kept.
TEST(tools_zr_drive_settings, HighFpsInAWindow) {
    drive_run r;
    r.run(drive_keys(8, {"down", "down", "down", "down", "down", "down", "enter", "down", "down",
                         "down", "enter", "down", "down", "down", "right", "down", "enter"}) +
          std::vector<std::string>{"--shot", "100", "--shot", "176", "--quit", "200"});
    ASSERT_EQ(r.status, 0) << r.out;
    png_shot before(r.file(1)), after(r.file(2));
    ASSERT_TRUE(before.pixels && after.pixels);
    EXPECT_EQ(before.width, 1024);
    EXPECT_EQ(before.height, 768);
    EXPECT_EQ(after.width, 640);
    EXPECT_EQ(after.height, 480);
    std::string config = r.config();
    struct {
        const char *key, *value;
    } want[] = {{"video_mode", "Windowed"}, {"ground_detail", "50.000000"}, {"use_shader", "No"},
                {"lens_flare", "No"},        {"roost_density", "0.000000"}, {"xres", "640"},
                {"yres", "480"}};
    for (auto &w : want) EXPECT_EQ(value_of(config, w.key), w.value) << w.key;
}

// Multiplayer (item 4) against the fake race server: Server typed, Connect, the race joined;
// Request Restart, then Disconnect; the server kept as the newest recent one.
TEST(tools_zr_drive_settings, JoinRestartAndLeaveAServer) {
    drive_run r;
    std::string server = "127.0.0.1:" + std::to_string(test_free_udp_port());
    std::vector<std::string> drive =
        drive_keys(8, {"down", "down", "down", "down", "enter", "down", "down", "down", "backspace",
                       "backspace", "backspace", "backspace", "backspace", "backspace", "backspace",
                       "backspace", "backspace"}) +
        std::vector<std::string>{"--type", server + "@144"} + drive_keys(152, {"up", "up", "enter"}) +
        drive_keys(1600, {"esc", "down", "down", "down", "down", "enter", "down", "down", "enter"}) +
        drive_keys(1800, {"esc", "down", "down", "down", "down", "enter", "down", "enter"}) +
        std::vector<std::string>{"--quit", "2100"};
    std::string args;
    for (const std::string &a : drive) args += " " + a;
    std::string script =
        "\"$SERVER\" --port ${ADDRESS#*:} --seconds 200 > \"$OUT/server.txt\" 2>&1 & s=$!; "
        "xvfb-run -a -s '-screen 0 1024x768x24' \"$DRIVE\"" + args +
        "; r=$?; kill -TERM $s; wait $s; exit $r";
    r.status = test_run({"sh", "-c", script},
                        {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + r.home.path,
                         "SERVER=" + test_binary_dir() + "/tools/fake-race-server",
                         "DRIVE=" + test_binary_dir() + "/tools/zr-drive", "ADDRESS=" + server,
                         "OUT=" + r.home.path},
                        &r.out, 300);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string log = r.log();
    size_t at = 0;
    for (const char *line : {"Contacting server", "Sending client info", "3 laps",
                             "Requesting restart", "Disconnecting", "Disconnected"}) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found;
    }
    std::string printed = test_read_file(r.home.file("server.txt"));
    size_t request = printed.find("restart request (type 13, 13 bytes)");
    EXPECT_NE(request, std::string::npos) << printed;
    EXPECT_EQ(printed.find("restart request", request + 1), std::string::npos) << printed;
    EXPECT_NE(printed.find("race 2"), std::string::npos) << printed;   // the restarted race
    // Nothing malformed but a state of the old race the client sent before the server's answer
    // to its restart request reached it (the server runs in real time).
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line))
        if (line.find("MALFORMED") != std::string::npos) {
            EXPECT_NE(line.find("MALFORMED: race id 1, not 2"), std::string::npos) << line;
        }
    EXPECT_NE(printed.find(" malformed, 1 disconnects"), std::string::npos) << printed;
    EXPECT_EQ(value_of(r.config(), "server_name_hist00"), server);
}
