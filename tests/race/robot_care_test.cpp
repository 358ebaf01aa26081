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
// The other rules show clearly only in 5-lap races of 40 robots on the hillside (see
// autopilot_care.cpp); one lap shows no clear effect, so they have no case here. Left out, one
// lap from the same clocks: the gap 72 (20 robots) and 265 (40) against 78 and 235; the lifted
// front wheel 67 and 234; the pull-away throttle 90 and 283; 40 robots one lap on the hillside
// from race clocks 0 and 8000: 7 with every rule, 3 without the gap, 13 without the lifted wheel.
const care_case CARE_CASES[] = {
    {"FootDown", AUTOPILOT_CARE_FOOT_DOWN, "tracks/practice", 20, {0, 4000, 8000, 12000}, 1.2},
};

INSTANTIATE_TEST_SUITE_P(rules, race_robot_care, testing::ValuesIn(CARE_CASES),
                         [](const testing::TestParamInfo<care_case> &info) { return std::string(info.param.name); });
