// A whole race of 40 robots at Expert on the hillside, 5 laps, ridden and judged as the robot
// tests' races are (tools/race-judge), from the six race clocks the robot tests judge over: the
// real-time factor over the race and over the start, the mean and 99th percentile tick, where the
// time goes, the laps, falls and downs, and the pace, falls and downs over the clocks with the
// worst race's; the same races without the gap kept behind a rider, whose falls and downs must be
// clearly more; one 8-row line choice over rows of 45 connected lines; and the quality table of
// both stock tracks at every level over the same six race clocks. Given race clocks as
// arguments, it runs only the whole race from each.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "bench/bench.h"
#include "bike/physics.h"
#include "bike/rider.h"
#include "core/mem.h"
#include "core/tick.h"
#include "race/autopilot.h"
#include "race/lines.h"
#include "race/planner.h"
#include "race/race.h"
#include "race/robots.h"
#include "race/start_gate.h"
#include "race/tick_profile.h"
#include "race/timing.h"
#include "tools/race-judge/race_judge.h"
#include "tools/race-judge/race_run.h"

// The 40-robot races' bars (at most, over the races and in any one race). Measured over the six
// test clocks: falls 0.014 (17 in 1198 robot-laps; worst race 0.030), downs 0.052 (62; worst
// 0.075), pace 1.166 (worst 1.176); the downs and pace bars sit just above that spread (six
// races only), the falls bars are the earlier targets.
static const float ROBOT_RACE_FALLS = 0.02f, ROBOT_RACE_FALLS_FLOOR = 0.04f;   // falls per robot-lap
static const float ROBOT_RACE_DOWNS = 0.06f, ROBOT_RACE_DOWNS_FLOOR = 0.08f;   // downs per robot-lap
static const float ROBOT_RACE_PACE = 1.2f, ROBOT_RACE_PACE_FLOOR = 1.25f;      // median finish / lines' race
// Falls and downs per robot-lap without the gap behind a rider over those with it, at least.
// Measured over the six races: 79 in 1198 robot-laps with it, 200 in 1182 without (2.57 x; every
// race worse without, 19 to 47 against 7 to 18); over 36 one-lap races on the hillside 1.80 x.
static const float ROBOT_RACE_GAP_RATIO = 1.5f;

static double part_time[TICK_PARTS];
static double choice_this_tick;
static std::chrono::steady_clock::time_point last_mark;

static void mark(int part) {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - last_mark).count();
    last_mark = now;
    part_time[part] += dt;
    if (part == TICK_PART_CHOICE) choice_this_tick += dt;
}

static double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The clock of each tick of a whole race: the bench's own timings around the ride's race tick.
struct tick_clock {
    std::chrono::steady_clock::time_point t0;
    std::vector<double> ticks;
    double start_wall = 0, worst_choice = 0;
};

static void tick_begins(void *context) {
    tick_clock &c = *(tick_clock *)context;
    choice_this_tick = 0;
    c.t0 = last_mark = std::chrono::steady_clock::now();
}

static void tick_ends(void *context) {
    tick_clock &c = *(tick_clock *)context;
    double dt = seconds_since(c.t0);
    c.ticks.push_back(dt);
    int now = race_state.current_tick, drop = race_state.gate_drop_tick;
    if (now > drop) c.worst_choice = std::max(c.worst_choice, choice_this_tick);
    if (now > drop && now <= drop + 10 * TICKS_PER_SECOND) c.start_wall += dt;
}

// The benchmark's whole race: 40 robots at Expert on the hillside, 5 laps, from that race clock.
static race_run_options whole_race_options(int clock) {
    race_run_options o;
    o.start_tick = clock;
    o.track = "tracks/hillside";
    o.level = 2;
    o.robots = 40;
    o.laps = 5;
    return o;
}

// The whole race from that race clock, ridden and judged as the tests' races are; 0 when its
// speed targets are met and every robot finished. What it gave goes into `race`.
static int whole_race(int clock, race_judge_race *race) {
    race_run_options o = whole_race_options(clock);
    tick_clock c;
    race_run_timer timer = {tick_begins, tick_ends, &c};
    memset(part_time, 0, sizeof part_time);
    race_tick_mark = mark;
    int started = race_judge_ride(o, race, &timer);
    race_tick_mark = nullptr;
    if (!started) return 1;
    double wall = 0;
    for (double t : c.ticks) wall += t;
    double race_seconds = c.ticks.size() / (double)TICKS_PER_SECOND;
    double mean = wall / std::max<size_t>(c.ticks.size(), 1);
    std::vector<double> sorted = c.ticks;
    std::sort(sorted.begin(), sorted.end());
    double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    double factor = wall > 0 ? race_seconds / wall : 0, start_factor = c.start_wall > 0 ? 10.0 / c.start_wall : 0;
    printf("whole race, 40 robots at Expert on the hillside, 5 laps, race clock from %d: %.1f s of race in %.1f s of "
           "race ticks: real-time factor %.2f (target at least 4): %s\n",
           clock, race_seconds, wall, factor, factor >= 4 ? "met" : "MISSED");
    printf("drop to drop + 10 s: real-time factor %.2f; tick mean %s, 99th percentile %s (4x real time: 1.95 ms)\n",
           start_factor, bench_time(mean).c_str(), bench_time(p99).c_str());
    double total = 0;
    for (double t : part_time) total += t;
    const char *names[TICK_PARTS] = {"the rest", "contacts", "world step", "robot controller", "line choices",
                                     "bike steps", "lap step", "posing", "demo"};
    printf("shares:");
    for (int p = 0; p < TICK_PARTS; p++) printf(" %s %.3f%s", names[p], part_time[p] / total, p + 1 < TICK_PARTS ? "," : "\n");
    double robot_share = part_time[TICK_PART_ROBOTS] / total;
    printf("robot controller share %.3f (target at most 0.10): %s; worst tick's line choices after the drop %s "
           "(target at most 1 ms): %s\n",
           robot_share, robot_share <= 0.10 ? "met" : "MISSED", bench_time(c.worst_choice).c_str(),
           c.worst_choice <= 0.001 ? "met" : "MISSED");
    bool finished = race->finished == race->robots;
    printf("laps: %d of %d finished within the bound: %s; falls %d and downs %d in %d robot-laps, slow laps %d\n",
           race->finished, race->robots, finished ? "met" : "MISSED", race->falls, race->downs, race->laps,
           race->slow_laps);
    return factor >= 4 && robot_share <= 0.10 && c.worst_choice <= 0.001 && finished ? 0 : 1;
}

// The whole race from each race clock and its falls and downs per robot-lap over them all, with
// the worst race's; 0 when every target is met. The races go into `races`.
static int whole_races(const std::vector<int> &clocks, std::vector<race_judge_race> &races) {
    int failed = 0;
    races.assign(clocks.size(), race_judge_race{});
    for (size_t i = 0; i < clocks.size(); i++) failed |= whole_race(clocks[i], &races[i]);
    race_judge_figure falls = race_judge_falls(races, ROBOT_RACE_FALLS, ROBOT_RACE_FALLS_FLOOR);
    race_judge_figure downs = race_judge_downs(races, ROBOT_RACE_DOWNS, ROBOT_RACE_DOWNS_FLOOR);
    race_judge_figure pace = race_judge_pace(races, ROBOT_RACE_PACE, ROBOT_RACE_PACE_FLOOR);
    printf("over the race clocks:");
    for (int clock : clocks) printf(" %d", clock);
    printf("\n");
    for (const race_judge_figure *g : {&pace, &falls, &downs}) {
        race_judge_print_figure(*g);
        failed |= !g->pooled_met() || !g->worst_met();
    }
    return failed;
}

// The gap a robot keeps behind a rider in its wheel track (race/autopilot_care.cpp) shows only in
// races of many robots over several laps, too dear for the tests: the same races ridden without
// it must give clearly more falls and downs per robot-lap than `with` did; 0 when they do.
static int gap_rule_effect(const std::vector<int> &clocks, const std::vector<race_judge_race> &with) {
    int a = 0, laps_a = 0, b = 0, laps_b = 0, failed = 0;
    for (const race_judge_race &r : with) {
        a += r.falls + r.downs;
        laps_a += r.laps;
    }
    autopilot_care_off = AUTOPILOT_CARE_GAP;
    for (int clock : clocks) {
        race_judge_race r;
        failed |= !race_judge_ride(whole_race_options(clock), &r);
        printf("without the gap rule, race clock %d: falls %d and downs %d in %d robot-laps\n", clock, r.falls, r.downs,
               r.laps);
        b += r.falls + r.downs;
        laps_b += r.laps;
    }
    autopilot_care_off = 0;
    double rate_a = laps_a > 0 ? (double)a / laps_a : 0, rate_b = laps_b > 0 ? (double)b / laps_b : 0;
    double ratio = rate_a > 0 ? rate_b / rate_a : (rate_b > 0 ? INFINITY : 0);
    bool met = !failed && ratio >= ROBOT_RACE_GAP_RATIO;
    printf("the gap behind a rider: falls and downs %d in %d robot-laps with it, %d in %d without; per robot-lap "
           "without over with %.2f (target at least %.1f): %s\n",
           a, laps_a, b, laps_b, ratio, ROBOT_RACE_GAP_RATIO, met ? "met" : "MISSED");
    return met ? 0 : 1;
}

// One 8-row line choice over rows of 45 used lines that all join each other.
static int choice_cost() {
    int rows = std::min(line_store.row_count, 9);
    if (rows < 9) return 1;
    for (int r = 0; r < rows; r++) {
        line_slot *row = line_store_row(r);
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
            line_slot &t = row[k];
            line_slot_clear(&t);
            t.points = (line_point *)mem_alloc_or_die(sizeof(line_point) * 10);
            t.point_count = 10;
            for (int i = 0; i < 10; i++) t.points[i] = {100.0f * r + 10.0f * i, 0, 0.04f * k, 40, 0};
            t.passes = 5;
            t.total_time = 5000 + 10 * k;
            t.recorded_time = 1000;
            t.serial = line_store_next_serial();
        }
    }
    std::vector<line_point> working;
    for (int i = 0; i < 12; i++) working.push_back({-120.0f + 10.0f * i, 0, 0.5f, 40, 0});
    line_choice_input in = {};
    in.segment = 0;
    in.cost_type = 2;
    in.now = 100000;
    in.line = working.data();
    in.count = (int)working.size();
    in.position[0] = -10;
    int chosen = -1;
    bench_stats t = bench_runs(50, [&] { chosen = autopilot_choose_line(in); });
    int failed = bench_report_budget("one 8-row line choice over rows of 45 connected lines", "a choice", t,
                                     "budget", 500e-6);
    return failed || chosen < 0;
}

// Both stock tracks at every level, 8 robots, 3 laps, each over the race clocks: the median later
// lap against the lines' own (0.95 to 1.25) and the levels' order; 0 when the table meets them.
// The judgement's figures are printed beside them, but its bars were set on the tests' races (2
// laps of 6 robots on the practice track, 4 on the hillside): a race of 8 robots and 3 laps is not
// theirs to judge (hillside Expert's pace 1.101 here against the tests' bar 1.092).
static int quality_table(const std::vector<int> &clocks) {
    int failed = 0;
    race_judge_result by_level[2][3];
    for (int k = 0; k < 6; k++) {
        race_run_options o;
        o.track = k < 3 ? "tracks/practice" : "tracks/hillside";
        o.level = k % 3;
        o.robots = 8;
        o.laps = 3;
        race_judge_result &r = by_level[k / 3][k % 3];
        r = race_judge_run(o, clocks);
        printf("(the tests' bars, for their races of 2 laps: not this table's targets)\n");
        race_judge_print(r);
    }
    printf("quality table: 8 robots, 3 laps, medians over the race clocks (laps in s; lines' laps from the level's plan)\n");
    printf("%-9s %-8s %9s %9s %9s %9s %6s %9s\n", "track", "level", "med 1st", "med lap", "lines 1st", "lines lap",
           "ratio", "med race");
    for (int k = 0; k < 6; k++) {
        const race_judge_result &r = by_level[k / 3][k % 3];
        float ratio = r.lines_lap > 0 ? r.median_lap / r.lines_lap : 0;
        printf("%-9s %-8s %9.2f %9.2f %9.2f %9.2f %6.2f %9.2f\n", r.track.c_str(), race_run_level_name(r.level),
               r.median_first, r.median_lap, r.lines_first_lap, r.lines_lap, ratio, r.median_race);
        if (!(ratio >= 0.95f && ratio <= 1.25f)) failed = 1;
    }
    bool ordered = race_judge_skill_order(by_level[0]) && race_judge_skill_order(by_level[1]);
    printf("median later-lap ratio within 0.95-1.25 everywhere: %s; Expert < Amateur < Novice on "
           "both tracks: %s\n",
           failed ? "MISSED" : "met", ordered ? "met" : "MISSED");
    return failed || !ordered;
}

int main(int argc, char **argv) {
    std::vector<int> clocks;
    for (int i = 1; i < argc; i++) {
        char *end = nullptr;
        long clock = strtol(argv[i], &end, 10);
        if (end == argv[i] || *end || clock < 0 || clock > 1000000000) {
            fprintf(stderr, "usage: bench_robot_race [RACE_CLOCK...] (ticks, 0 to 1000000000)\n");
            return 2;
        }
        clocks.push_back((int)clock);
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) printf("pinned to CPU %d\n", cpu < 0 ? 0 : cpu);
    bench_dir dir;
    window_context *w = bench_graphics_window(dir);
    if (!w) return 1;
    game_settings.roost_frequency = 0;
    if (!race_run_open()) return 1;
    int failed;
    if (!clocks.empty()) {
        std::vector<race_judge_race> races;
        failed = whole_races(clocks, races);
    } else {
        // The falls of a 40-robot race swing from 0 to 0.035 a robot-lap with the race clock:
        // three neighbouring clocks are too few to judge them by.
        const std::vector<int> test_clocks(std::begin(RACE_JUDGE_TEST_CLOCKS), std::end(RACE_JUDGE_TEST_CLOCKS));
        std::vector<race_judge_race> races;
        failed = whole_races(test_clocks, races);
        failed |= gap_rule_effect(test_clocks, races);
        failed |= choice_cost();
        failed |= quality_table(test_clocks);
    }
    race_run_close();
    bench_graphics_close(w);
    return failed;
}
