// Each care rule of the robots proven by its effect: the same race clocks ridden with the rule and
// with it left out (autopilot_care_off), the falls and downs pooled over them clearly more without.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "race/autopilot.h"
#include "tests/race/race_run_fixture.h"
#include "tools/race-judge/race_judge.h"
#include "tools/race-judge/race_run.h"

namespace {

// A rule, the races that show it and how much worse the falls and downs must be without it.
struct care_case {
    const char *name;
    int rule;                 // its AUTOPILOT_CARE_ bit
    const char *track;
    int robots;
    std::vector<int> clocks;
    double ratio;             // falls + downs without it over those with it, at least
};

void PrintTo(const care_case &c, std::ostream *os) { *os << c.name; }

struct care_count {
    int falls = 0, downs = 0, laps = 0;
};

care_count ride_clocks(const care_case &c, int off) {
    autopilot_care_off = off;
    care_count n;
    for (int clock : c.clocks) {
        race_run_options o;
        o.track = c.track;
        o.level = 2;
        o.robots = c.robots;
        o.laps = 1;
        o.start_tick = clock;
        race_judge_race r;
        EXPECT_EQ(race_judge_ride(o, &r), 1) << "race clock " << clock;
        n.falls += r.falls;
        n.downs += r.downs;
        n.laps += r.laps;
    }
    autopilot_care_off = 0;
    return n;
}

}  // namespace

struct race_robot_care : race_run_fixture, testing::WithParamInterface<care_case> {
    void TearDown() override {
        autopilot_care_off = 0;
        race_run_fixture::TearDown();
    }
};

// Expert robots race one lap from each race clock of the case with the rule and without it; the
// falls and downs over those races without it must be at least the case's ratio of those with
// it. The ratios sit well under what was measured over those clocks (see CARE_CASES).
TEST_P(race_robot_care, EachRuleCutsFallsAndDowns) {
    const care_case &c = GetParam();
    care_count with = ride_clocks(c, 0), without = ride_clocks(c, c.rule);
    int a = with.falls + with.downs, b = without.falls + without.downs;
    printf("%s: with the rule falls %d downs %d in %d laps; without falls %d downs %d in %d laps\n", c.name,
           with.falls, with.downs, with.laps, without.falls, without.downs, without.laps);
    EXPECT_GE(b, c.ratio * a) << c.name << ": falls and downs " << b << " without the rule against " << a
                              << " with it";
}

// Measured (Release, Expert, one lap; falls + downs with the rule against without):
// 20 robots on the practice track over race clocks 0, 4000, 8000 and 12000, feet up: 78 against
// 111 (17/23, 17/17, 18/35, 26/36 a race); with 40 robots 235 against 373, every clock worse.
// 40 robots on the practice track over race clocks 0, 5000, 10000 and 15000: with every rule
// 188 (56, 41, 45, 46 a race), the front wheel's throttle left open 220 (50, 45, 51, 74);
// checked over 20000 to 35000 (188 against 220) and 40000 to 50000 (149 against 192): worse
// without on 10 of those 11 clocks, 1.17, 1.17 and 1.29 over the three groups (with 30 robots
// 1.04, 1.00 and 1.10: no case). The pull-away throttle left open, 30 robots over the same clocks:
// 138 against 171 (30/36, 28/31, 41/41, 39/63), checked over 20000 to 35000 (122 against 184)
// and 40000 to 50000 (100 against 124), worse without on 10 of the 11 clocks and as bad on one
// (40 robots: 1.27, 1.38 and 1.44 over the groups). The gap shows less there (40 robots: 596
// against 525 over the 11 clocks, 1.18, 1.13 and 1.09 over the groups, better without on 3
// clocks); with 20 robots two laps over 22 clocks (0 to 105000 every 5000) none shows clearly
// (371 with every rule; 414, 430, 407 without). The gap shows in races of 40 robots on the
// hillside (see autopilot_care.cpp), over 36 race clocks (246 with every rule, 443 without it)
// but not over a few: in groups of four clocks in order its ratio went from 0.97 to 3.70, in
// groups of eight down to 1.05. Such a race costs about 51 s of processor in the sanitizer build,
// so a case that tells it would need sixteen races or more; bench_robot_race judges it instead.
const care_case CARE_CASES[] = {
    {"FootDown", AUTOPILOT_CARE_FOOT_DOWN, "tracks/practice", 20, {0, 4000, 8000, 12000}, 1.2},
    {"LiftedFront", AUTOPILOT_CARE_LIFTED_FRONT, "tracks/practice", 40, {0, 5000, 10000, 15000}, 1.05},
    {"PullAway", AUTOPILOT_CARE_PULL_AWAY, "tracks/practice", 30, {0, 5000, 10000, 15000}, 1.1},
};

INSTANTIATE_TEST_SUITE_P(rules, race_robot_care, testing::ValuesIn(CARE_CASES),
                         [](const testing::TestParamInfo<care_case> &info) { return std::string(info.param.name); });
