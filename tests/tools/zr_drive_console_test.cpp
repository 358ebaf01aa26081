// The console as a player uses it, run by zr-drive on a 1024 x 768 screen in a race from the
// command line: seventeen lines typed and run, then an unknown command left in the box. Judged by
// the log's lines in order, the files the commands wrote, the configuration written at the end
// and the colours of the console's rows in the last picture. Online, against the fake race
// server program: a chat line and a file offered reach the server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/tools/drive_run.h"
#include "tests/tools/png_shot.h"

namespace {

// The console's grey 0.75 log text.
bool grey(const unsigned char *c) {
    return c[0] > 150 && c[0] < 215 && std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12;
}

bool light(const unsigned char *c) {
    return c[0] > 150 && c[1] > 150 && c[2] > 150;
}

bool text_dark(const unsigned char *c) {
    return c[0] < 90 && c[1] < 90 && c[2] < 90;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(tools_zr_drive_console, CommandsTypedInARace) {
    temp_dir home;
    const std::string folder = home.path + "/ZR Simulator/";
    const std::vector<std::string> typed = {
        "/savetrackinfo",   "/addkey",      "/addkey",         "/listkeys",           "/writekeys orbit",
        "/clearkeys",       "/readkeys orbit", "/writekeys ../orbit", "/writesetup fast", "/fovx 90",
        "/fov 90",          "/mapscale 20", "/bbopt 2147483647", "/reportstutter -1", "/togglefps",
        "/namedemo race1",  "hello"};
    std::vector<std::string> argv = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24",
                                     test_binary_dir() + "/tools/zr-drive", "--key", "t@256"};
    long t = 264;
    for (const std::string &line : typed) {
        argv.insert(argv.end(), {"--type", line + "@" + std::to_string(t), "--key", "enter@" + std::to_string(t + 8)});
        t += 16;
    }
    argv.insert(argv.end(), {"--type", "/nosuchcommand@" + std::to_string(t), "--key",
                             "enter@" + std::to_string(t + 8), "--shot", std::to_string(t + 16), "--quit",
                             std::to_string(t + 24), "--", "--track", "tracks/practice"});
    std::string out;
    int status = test_run(argv, {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path}, &out, 300);
    ASSERT_EQ(status, 0) << out;

    // The replies in the log, in order.
    const std::vector<std::string> replies = {
        "Track info saved to tracks/practice.trackinfo", "Keyframe added", "Keyframe added", "pos = { ",
        "pos = { ", "Camera keys saved", "Keyframes cleared", "Camera keys updated", "Warning: bad file name",
        "Setup written", "fov set", "fov set", "Map scale set to 8.000000",
        "Billboard optimization window is now 1024", "Stutter threshold set to 0.000000", "FPS display ON",
        "Not currently recording a demo", "Not connected to server"};
    std::string log = test_read_file(folder + "lastlog.txt");
    size_t at = log.find("Track info saved");
    ASSERT_NE(at, std::string::npos) << log;
    for (const std::string &reply : replies) {
        size_t found = log.find(reply, at);
        ASSERT_NE(found, std::string::npos) << "after " << at << ": " << reply << "\n" << log.substr(at);
        at = found + reply.size();
    }
    EXPECT_EQ(log.find("Keyframe added", log.find("Keyframes cleared")), std::string::npos);

    // The track information: six lines, the hash terrain-info prints.
    std::vector<std::string> info = lines_of(test_read_file(folder + "tracks/practice.trackinfo"));
    ASSERT_EQ(info.size(), 6u);
    EXPECT_EQ(info[0], "dir=tracks/practice");
    EXPECT_EQ(info[1].rfind("longname=", 0), 0u);
    EXPECT_EQ(info[2].rfind("firstlap=", 0), 0u);
    EXPECT_EQ(info[3].rfind("normallap=", 0), 0u);
    EXPECT_EQ(info[4].rfind("gatecount=", 0), 0u);
    std::string tool;
    ASSERT_EQ(test_run({"xvfb-run", "-a", test_binary_dir() + "/tools/terrain-info", "@tracks/practice", "--objects"},
                       {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + home.path}, &tool, 120),
              0)
        << tool;
    size_t hash = tool.find("hash=");
    ASSERT_NE(hash, std::string::npos) << tool;
    EXPECT_EQ(info[5], tool.substr(hash, 45));

    // Two key frames of nine numbers; no file climbed out of keycam/.
    std::vector<std::string> keys = lines_of(test_read_file(folder + "keycam/orbit"));
    ASSERT_EQ(keys.size(), 2u);
    for (const std::string &k : keys) {
        std::istringstream in(k);
        int numbers = 0;
        for (double v; in >> v;) numbers++;
        EXPECT_EQ(numbers, 9) << k;
    }
    EXPECT_FALSE(test_file_exists(folder + "orbit"));
    EXPECT_FALSE(test_file_exists(home.path + "/orbit"));
    std::string setup = test_read_file(folder + "setups/fast");
    EXPECT_EQ(setup.rfind("bike=yz250f(2017)\n", 0), 0u) << setup.substr(0, 200);
    EXPECT_NE(setup.find("\nstability="), std::string::npos);
    EXPECT_NE(setup.find("\nrider_mass_distribution="), std::string::npos);
    EXPECT_EQ(setup.find("\nfov="), std::string::npos);

    // The configuration written at shutdown keeps what the commands set.
    std::string config = test_read_file(folder + "config");
    for (const char *line : {"\nfov=90.000000\n", "\nmap_scale=8.000000\n", "\nbillboard_optimize_lookahead=1024\n",
                             "\ndraw_fps=1\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line;

    // The picture: the console's log rows hold the replies in grey, and the input row still
    // holds "/nosuchcommand" in dark text on the selected field.
    png_shot shot(folder + "screenshot001.png");
    ASSERT_TRUE(shot.pixels && shot.width == 1024 && shot.height == 768 && shot.channels >= 3);
    // Row i of the 53-row grid spans y 768 i / 53 .. 768 (i + 1) / 53; the replies fill the log's
    // last 18 rows (32..49), each reaching past x 100 and none into the right half.
    for (int row = 32; row < 50; row++) {
        int y0 = 768 * row / 53 + 1, y1 = 768 * (row + 1) / 53 - 1;
        EXPECT_GT(shot.share(0, y0, 100, y1, light), 0.02) << "row " << row;
        EXPECT_LT(shot.share(600, y0, 1024, y1, light), 0.01) << "row " << row;
    }
    EXPECT_GT(shot.share(0, 434, 420, 724, grey), 0.03);
    EXPECT_GT(shot.share(40, 731, 200, 744, text_dark), 0.08);
    EXPECT_LT(shot.share(400, 731, 1010, 744, text_dark), 0.01);
    EXPECT_GT(shot.share(40, 733, 1010, 742, light), 0.85);
}

// Online: once the race runs, a chat line and "/sendfile lap.txt" typed into the console reach
// the server as a text message and, after the file's parts, its name.
TEST(tools_zr_drive_console, ChatAndAFileReachTheRaceServer) {
    temp_dir home;
    const std::string folder = home.path + "/ZR Simulator/";
    ASSERT_TRUE(test_write_file(folder + "outgoing/lap.txt", "lap one 1:02.3\n"));
    std::string out;
    int status = drive_online(home,
                              "--key t@640 --type 'hello there@650' --key enter@660 "
                              "--type '/sendfile lap.txt@680' --key enter@690 --quit 1024",
                              &out);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
    std::string server = test_read_file(home.path + "/server.txt");
    std::string log = test_read_file(folder + "lastlog.txt");
    size_t chat = server.find("message 19 \"hello there\"");
    ASSERT_NE(chat, std::string::npos) << log;
    EXPECT_NE(server.find("message 24 \"sendfile\"", chat), std::string::npos) << server;
    EXPECT_NE(server.find("message 24 \"sendpart -lap one 1:02.3.\"", chat), std::string::npos) << server;
    EXPECT_NE(server.find("message 24 \"namefile lap.txt\"", chat), std::string::npos) << server;
    EXPECT_NE(log.find("Sending file"), std::string::npos) << log;
    EXPECT_EQ(log.find("Not connected to server"), std::string::npos) << log;
}
