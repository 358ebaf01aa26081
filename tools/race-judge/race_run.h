// A race of robots run without the frame loop: the track and level set up, the reset with N
// robots, the ticks until all have finished or the bound has passed, and what each robot did.
// The ride-log tool, the robot race tests and the benchmarks share it (library zr_race_judge).
#pragma once

#include <string>
#include <vector>

// One robot's race.
struct race_run_robot {
    int slot;
    std::string personality, bike;
    std::vector<float> laps;    // s; lap 1 from the gate drop
    float total;                // s from the drop to the last lap line (0: not finished)
    int finished;
    int falls, recoveries, passes, failures, resets;
    int launch_tick;            // the first tick it moved 1 ft from its start (-1: never)
};

struct race_run_options {
    const char *track = "tracks/practice";
    int level = 0;              // -1: no lines
    int robots = 6;
    int laps = 5;
    float extra_seconds = 30;   // the bound: 1.5 x the lines' race time + this
    int watch = 0;              // draw the chase view of the first robot as the race runs
    int start_tick = 0;         // the race clock before the reset
};

// What the race gave.
struct race_run_result {
    std::vector<race_run_robot> robots;
    int finished = 0;
    float lines_first_lap = 0, lines_lap = 0;   // s, the level's plan's recorded times
    float lines_race = 0;                        // the lines' own race: first + (laps - 1) normal
    float bound = 0;                             // s of race clock after the drop
    float median_lap = 0, best_lap = 0, slowest_best = 0;
    float falls_per_lap = 0;
    int ticks = 0;
    int rated = 0;                               // passes + failures the store gained
};

// Called after every tick (null: none); return 0 to stop the race early.
typedef int (*race_run_tick_hook)(void *context);
// Called just before and just after each race tick, with nothing of the ride's own between them:
// a benchmark's clock.
struct race_run_timer {
    void (*before)(void *context);
    void (*after)(void *context);
    void *context;
};

// The race's world as the game opens it (race/race_world.h) and the game's hooks, after the
// window and index are open, with no file yet unwritten: 1 when ready. Closing takes the world
// down.
int race_run_open();
void race_run_close();
// Resets a race on the options' track and level (the clock at the options' start first): 1 when
// it started.
int race_run_reset(const race_run_options &o);
// Ticks the race that race_run_reset started until every robot has finished or the bound has
// passed, and gathers the figures.
race_run_result race_run_ride(const race_run_options &o, race_run_tick_hook hook = nullptr, void *context = nullptr,
                              const race_run_timer *timer = nullptr);
// The lines' first and normal lap of a level's plan (s; 0 where the plan has a gap).
void race_run_plan_laps(int level, float *first, float *normal);
// The median of the values (0 for none).
float race_run_median(std::vector<float> v);
// Prints the per-robot lines and the summary of a race as ride-log does.
void race_run_print(const race_run_options &o, const race_run_result &r);
// The track folder a --track value names: "tracks/NAME" for a bare name ("hillside"), the
// value itself (without a leading '@') for a folder ("tracks/hillside").
std::string race_run_track_folder(const char *given);
// The level's name ("novice", "amateur", "expert"), or -1 / null.
int race_run_level(const char *name);
const char *race_run_level_name(int level);
