// ride-log gate: the first race as start-up runs it on both stock tracks; held at the gate
// until the drop, the arm falls within a quarter second and the bike rides off over it. The
// riding-control rides on flat ground and on the hillside's start; the usage lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

TEST(tools_ride_log, GateStartOnBothStockTracks) {
    temp_dir t;
    std::string tool = test_binary_dir() + "/tools/ride-log";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    struct {
        const char *track;
        int gates;
    } cases[] = {{"practice", 4}, {"tracks/hillside", 40}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.track);
        std::string out;
        ASSERT_EQ(test_run({tool, "gate", "--track", c.track}, env, &out, 300), 0) << out;
        size_t at = out.find("gate 0 of ");
        ASSERT_NE(at, std::string::npos) << out;
        int gates = 0, row = -1, drop = 0, down = 0;
        float x, z, angle, past = 0;
        ASSERT_EQ(sscanf(out.c_str() + at,
                         "gate 0 of %d at (%f, %f) angle %f; rider on row %d; drop at tick %d; arm down at "
                         "tick %d; %f ft past the gate 3 s later",
                         &gates, &x, &z, &angle, &row, &drop, &down, &past),
                  8)
            << out.substr(at);
        EXPECT_EQ(gates, c.gates);
        EXPECT_EQ(row, 0);
        EXPECT_GE(drop, 1664);
        EXPECT_LE(drop, 1919);
        EXPECT_GT(down, drop);
        EXPECT_LE(down, drop + 32);
        EXPECT_GE(past, 20);
        // Held: the arm stays up and the bike still until the drop.
        EXPECT_NE(out.find("tick 1600 at "), std::string::npos);
        size_t held = out.find("tick 1600 at ");
        std::string line = out.substr(held, out.find('\n', held) - held);
        EXPECT_NE(line.find("arm=1.00"), std::string::npos) << line;
        float speed = -1;
        ASSERT_EQ(sscanf(line.c_str() + line.find("speed"), "speed %f", &speed), 1) << line;
        EXPECT_LT(speed, 0.5f) << line;
    }
}

namespace {

// "10 s on its side (laid at roll R, pitch P degrees), no reset": laid on its side, not on its
// nose or tail, and never reset.
void expect_on_its_side(const std::string &out) {
    size_t at = out.rfind("10 s on its side");
    ASSERT_NE(at, std::string::npos) << out;
    std::string line = out.substr(at, out.find('\n', at) - at);
    float roll = 0, pitch = 90;
    char rest[32] = "";
    ASSERT_EQ(sscanf(line.c_str(), "10 s on its side (laid at roll %f, pitch %f degrees), %31[^\n]", &roll, &pitch,
                     rest),
              3)
        << line;
    EXPECT_GE(std::fabs(roll), 80) << line;
    EXPECT_LE(std::fabs(pitch), 10) << line;
    EXPECT_STREQ(rest, "no reset") << line;
    EXPECT_EQ(out.find("Warning: "), std::string::npos) << out;
}

}  // namespace

// The riding-control rides end in their result lines: a left turn with the bike leaning left, a
// crash into the rail and the rider back on with the joint's anchors together, a bike on its
// side without a reset, and the rider thrown off by the 64 ft drop only. No ride reports a
// solver message.
TEST(tools_ride_log, ControlRides) {
    temp_dir t;
    std::string tool = test_binary_dir() + "/tools/ride-log";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    auto last_line = [](const std::string &out, const char *start) {
        size_t at = out.rfind(start);
        return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
    };
    std::string out;
    ASSERT_EQ(test_run({tool, "turn"}, env, &out, 300), 0) << out;
    EXPECT_EQ(out.find("solver messages"), std::string::npos) << out;
    std::string line = last_line(out, "turned ");
    float degrees = 0, tilt = 0;
    ASSERT_EQ(sscanf(line.c_str(), "turned %f degrees left, tilt %f", &degrees, &tilt), 2) << out;
    EXPECT_GE(degrees, 20);
    EXPECT_GT(tilt, 0);
    EXPECT_LT(tilt, 1);

    ASSERT_EQ(test_run({tool, "crash"}, env, &out, 300), 0) << out;
    EXPECT_EQ(out.find("solver messages"), std::string::npos) << out;
    line = last_line(out, "fell at tick ");
    int fell = 0, back = 0;
    ASSERT_EQ(sscanf(line.c_str(), "fell at tick %d, rejoined at tick %d", &fell, &back), 2) << out;
    EXPECT_GE(back - fell, 512);
    EXPECT_NE(line.find(", anchors equal"), std::string::npos) << line;

    ASSERT_EQ(test_run({tool, "side"}, env, &out, 300), 0) << out;
    EXPECT_EQ(out.find("solver messages"), std::string::npos) << out;
    expect_on_its_side(out);

    ASSERT_EQ(test_run({tool, "drop"}, env, &out, 300), 0) << out;
    EXPECT_EQ(out.find("solver messages"), std::string::npos) << out;
    EXPECT_NE(out.find("\n4 ft: rider on; 64 ft: rider off\n"), std::string::npos) << out;
}

// ride-log launch on a track: the wheels throw roost as in the game; every line counts the
// particles in the air, which rise while the rear wheel spins and fall back to none as it lands.
TEST(tools_ride_log, LaunchOnATrackCountsTheRoost) {
    temp_dir t;
    std::string tool = test_binary_dir() + "/tools/ride-log";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    std::string out;
    ASSERT_EQ(test_run({tool, "launch", "--track", "tracks/hillside"}, env, &out, 300), 0) << out;
    int lines = 0, most = 0, after_most = -1;
    for (size_t at = out.find("t="); at != std::string::npos; at = out.find("\nt=", at + 1)) {
        size_t end = out.find('\n', at + 1);
        std::string line = out.substr(at, end - at);
        size_t p = line.find(" particles=");
        ASSERT_NE(p, std::string::npos) << line;
        int n = atoi(line.c_str() + p + 11);
        lines++;
        if (n > most) most = n, after_most = n;
        else if (after_most >= 0 && n < after_most) after_most = n;
    }
    EXPECT_GE(lines, 100);
    EXPECT_GT(most, 0) << out;
    EXPECT_LT(after_most, most) << out;   // the roost lands again
}

// On the hillside the bike starts facing +x: the crash still meets the rail across its path
// and the side ride still lays it on its side, each ride built in the bike's own frame.
TEST(tools_ride_log, CrashAndSideRideInTheBikesOwnFrameOnTheHillside) {
    temp_dir t;
    std::string tool = test_binary_dir() + "/tools/ride-log";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    std::string out;
    ASSERT_EQ(test_run({tool, "crash", "--track", "hillside"}, env, &out, 300), 0) << out;
    EXPECT_NE(out.find("\nfell at tick "), std::string::npos) << out;
    EXPECT_EQ(out.find("no fall"), std::string::npos) << out;
    ASSERT_EQ(test_run({tool, "side", "--track", "hillside"}, env, &out, 300), 0) << out;
    expect_on_its_side(out);
}

// The usage lines, with no ride or a bad option, name every option of every ride.
TEST(tools_ride_log, UsageListsEveryOption) {
    std::string tool = test_binary_dir() + "/tools/ride-log";
    for (std::vector<std::string> args : {std::vector<std::string>{tool}, {tool, "race", "--nosuch"}}) {
        std::string out;
        EXPECT_EQ(test_run(args, {}, &out), 2) << out;
        std::vector<const char *> options = {"--track", "--all", "--level", "--robots", "--laps", "--clocks", "--watch",
                                             "--shot", "--series", "--time-trial", "--play", "--seek",
                                             "--autoplayer", "--record", "--sample"};
        if (args.size() == 1)
            for (const char *more : {"--script", "--seconds", "settle", "drop", "gate"}) options.push_back(more);
        for (const char *option : options) EXPECT_NE(out.find(option), std::string::npos) << option << "\n" << out;
    }
}

// Races judged over race clocks: each figure pooled over the races with its bar and the worst
// race with its floor, every one "met" or "MISSED", the exit code 0 only when all are met; a
// list of race clocks that is not one gives the usage.
TEST(tools_ride_log, RaceJudgedOverRaceClocks) {
    temp_dir t;
    std::string tool = test_binary_dir() + "/tools/ride-log";
    std::vector<std::string> env = {"ZR_HOME=" + test_binary_dir() + "/game", "XDG_DATA_HOME=" + t.path};
    std::string out;
    int code = test_run({tool, "race", "--track", "practice", "--level", "expert", "--robots", "2", "--laps", "1",
                         "--clocks", "0,4000"},
                        env, &out, 600);
    EXPECT_NE(out.find("practice expert, 2 robots, 1 laps, over 2 race clocks (0 4000):"), std::string::npos) << out;
    EXPECT_NE(out.find("race clock 4000: "), std::string::npos) << out;
    int figures = 0, missed = 0;
    const char *names[] = {"races started", "pace (median finish over the lines' race)", "within 4 ft of the line",
                           "falls per robot-lap", "downs per robot-lap", "laps within 1.5 x best",
                           "rated segments passed", "finished within the bound",
                           "ft along the start straight at drop + 5 s", "early moves", "bike resets",
                           "solver messages"};
    for (const char *name : names) {
        size_t at = out.find(std::string("  ") + name + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << out;
        std::string line = out.substr(at, out.find('\n', at) - at);
        EXPECT_NE(line.find("(bar at "), std::string::npos) << line;
        EXPECT_NE(line.find("worst race "), std::string::npos) << line;
        EXPECT_NE(line.find("(floor "), std::string::npos) << line;
        figures++;
        missed += line.find("MISSED") != std::string::npos;
    }
    EXPECT_EQ(figures, 12);
    // Each figure once, and no other.
    size_t lines = 0;
    for (size_t at = 0; (at = out.find("(bar at ", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(lines, 12u) << out;
    EXPECT_EQ(code, missed ? 1 : 0) << out;
    for (const char *clocks : {"", "1,,2", "5,", ",5", "-3", "x", "2000000000", "1;2"}) {
        EXPECT_EQ(test_run({tool, "race", "--clocks", clocks}, env, &out), 2) << "'" << clocks << "'\n" << out;
    }
}
