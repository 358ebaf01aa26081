// Robot racing judged over many races: a stock track ridden at a level from each race clock of a
// list, what each race gave, those figures pooled, and each judged against its bar (the pooled
// figure) and its floor (the worst single race). The race is deterministic but chaotic, so a
// figure of one race clock proves nothing; the tests, the benchmark and ride-log judge alike.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/race-judge/race_run.h"

struct rider_slot;

// What one race gave.
struct race_judge_race {
    int clock = 0;                   // the race clock before the reset
    int robots = 0, finished = 0;    // finished: within the runner's bound
    long normal_ticks = 0;           // ticks of normal driving (from 2 s after a robot first moves
                                     // until it finishes, leaving out its falls and recovery)
    long near_ticks = 0;             // of them, the frame within 4 ft of the working line
    int laps = 0, slow_laps = 0;     // laps ridden; of them, slower than 1.5 x the best robot's
    float worst_lap = 0;             // the slowest lap over the best of that lap of the race
    int falls = 0, resets = 0;
    int downs = 0;                   // episodes of a bike lying over with its rider on (see below)
    long down_ticks = 0;             // the ticks of those episodes, left out of normal driving
    float riding_lean = 0;           // rad: the most lean ridden at 15 ft/s or more, no down or
                                     // fall following within 2 s
    float down_lean = 0;             // rad: the least of the counted downs' deepest lean when counted
    int passes = 0, failures = 0;    // rated segments
    int early = 0;                   // robots that moved a foot before their launch
    float least_along = 0;           // ft along the start straight 5 s after the drop, least robot
    int solver_messages = 0;
    std::vector<float> first_laps, normal_laps;   // s: each robot's lap from the gate; its later laps
    std::vector<float> totals;                    // s from the drop to the finish (INFINITY: not finished)
    std::vector<std::pair<int, int>> finish;      // slot and ticks from the drop, in finishing order
    float lines_race = 0;                         // s: the level's plan's own race of these laps
    int started = 0;                              // 0: the race would not start
};

// One figure over the races: pooled and of the worst race, each against its bar.
struct race_judge_figure {
    std::string name;
    double pooled = 0, worst = 0;
    int worst_clock = 0;             // the race clock of the worst race
    double bar = 0, floor = 0;       // the pooled figure must reach the bar, every race the floor
    int at_most = 0;                 // 1: the figure must not exceed them (falls), 0: reach them
    int digits = 3;                  // printed with this many decimals
    bool pooled_met() const;
    bool worst_met() const;
};

// The bars of one stock track at one level.
struct race_judge_bars {
    double pace, pace_floor;         // median finish over the lines' own race
    double near, near_floor;         // share of normal driving within 4 ft of the line
    double downs, downs_floor;       // downs per robot-lap
    double falls, falls_floor;       // falls per robot-lap
    double laps, laps_floor;         // share of laps within 1.5 x the best robot's
    double passed, passed_floor;     // share of the rated segments passed
    double finished, finished_floor; // share of the robots finished within the bound
};

// A track at a level over the race clocks.
struct race_judge_result {
    std::string track;               // its folder's last name
    int level = 0;
    int robots = 0, laps = 0;
    std::vector<race_judge_race> races;
    std::vector<race_judge_figure> figures;
    bool met = false;                // every figure met its bar and floor
    float median_race = 0;           // s: the median finish over every race (a robot not finished the slowest)
    float median_first = 0, median_lap = 0;   // s: the median first lap and later lap over the races
    float lines_first_lap = 0, lines_lap = 0; // s: the level's plan's recorded laps, as the races ride it
};

// Resets and rides one race of the options (their start_tick the race clock) and gathers its
// figures; 0 when the race would not start.
int race_judge_ride(const race_run_options &o, race_judge_race *out, const race_run_timer *timer = nullptr);
// The options' track and level ridden from each race clock, the figures pooled and judged
// against the bars of that track and level.
race_judge_result race_judge_run(race_run_options o, const std::vector<int> &clocks);
// Pools races and judges them (race_judge_run's second half; the benchmark's races too).
void race_judge_pool(race_judge_result *r, const race_judge_bars &bars);
// Whether the levels order the riders on a track: the median finish over the races shortest
// at Expert, longest at Novice (results of levels 0, 1, 2).
bool race_judge_skill_order(const race_judge_result by_level[3]);
// The bars of a track folder ("tracks/practice") at a level.
race_judge_bars race_judge_bars_of(const char *track, int level);
// The bars a wide sample of races sets (race_judge_run's result over the sample clocks): each
// pooled bar from the worst pooled figure of the groups of `group` races in clock order, each
// floor from the second-worst race, with the margins of race_judge.cpp; printed with the spread
// (and the row of the bars' table) when asked.
race_judge_bars race_judge_sample_bars(const race_judge_result &r, int group, bool print);
// Prints each figure with its bar and "met" or "MISSED", and its worst race with the floor.
void race_judge_print(const race_judge_result &r);
void race_judge_print_figure(const race_judge_figure &g);
// The falls per robot-lap of races (only their falls and laps read), pooled and of the worst race;
// the downs alike.
race_judge_figure race_judge_falls(const std::vector<race_judge_race> &races, double bar, double floor);
race_judge_figure race_judge_downs(const std::vector<race_judge_race> &races, double bar, double floor);
// The pace of races: the median finish over the lines' own race (a robot not finished the slowest),
// pooled over every robot of the races and of the worst race.
race_judge_figure race_judge_pace(const std::vector<race_judge_race> &races, double bar, double floor);
// The horizontal distance from (x, z) to the rider's working line; the line's nearest point in
// near[0], near[1] when asked.
double race_judge_line_distance(const rider_slot *s, double x, double z, double *near = nullptr);
// Race clocks written "C1,C2,...", or "sample" or "test" for the fixed sets below: 0 on anything
// else (a clock is 0 to 1000000000 ticks).
int race_judge_parse_clocks(const char *text, std::vector<int> *clocks);

// The race clocks the bars are set from (48: 0 to 117500 ticks, 2500 apart) and the disjoint
// ones the tests judge over (1250, then every 20000 ticks), both fixed before measuring.
extern const int RACE_JUDGE_SAMPLE_CLOCKS[48];
extern const int RACE_JUDGE_TEST_CLOCKS[6];
constexpr float RACE_JUDGE_NEAR = 4.0f;         // ft: the frame this close to its line
constexpr float RACE_JUDGE_SLOW_LAP = 1.5f;     // a lap this many times the best is slow
constexpr float RACE_JUDGE_ALONG = 30.0f;       // ft down the start straight 5 s after the drop
// A down: the bike lies over at DOWN_LEAN or more below walking pace (the bike's own low speed)
// with its rider still on (no fall counted), and stays over for DOWN_SECONDS: one episode,
// counted once, from the tick it slowed until it is up again (under DOWN_UP: a bike rocking on
// its side about DOWN_LEAN is one down) or its rider is off. Riding robots
// lean up to 0.90 rad in the hardest bends, but only at speed (measured at 15 ft/s or more with
// no down or fall within 2 s); below walking pace that lean would ask a turn of 0.6 ft radius,
// so a bike there is lying, not leaning. The bikes lying in the bends (practice Amateur clock
// 2750, Novice 61300 and 100000, Expert 128900) lie at 1.19 to 1.52 rad.
constexpr float RACE_JUDGE_DOWN_LEAN = 0.9f;    // rad
constexpr float RACE_JUDGE_DOWN_UP = 0.6f;      // rad
constexpr float RACE_JUDGE_DOWN_SPEED = 5.0f;   // ft/s
constexpr float RACE_JUDGE_DOWN_SECONDS = 0.5f;
constexpr float RACE_JUDGE_RIDING_SPEED = 15.0f;   // ft/s: the riding lean is measured at or above it
