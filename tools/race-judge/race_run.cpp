// A race of robots run without the frame loop, and what each robot did in it.
#include "tools/race-judge/race_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bike/bike_models.h"
#include "bike/physics.h"
#include "core/console.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/tick.h"
#include "game/chase_camera.h"
#include "game/entry.h"
#include "core/widget_data.h"
#include "platform/plyx.h"
#include "present/scene.h"
#include "race/autopilot.h"
#include "race/lines.h"
#include "race/planner.h"
#include "race/race.h"
#include "race/race_world.h"
#include "race/standings.h"
#include "race/start_gate.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/terrain.h"

// The index is the level number (0 novice, 1 amateur, 2 expert); race_run_level and
// race_run_level_name map through this one table in both directions.
static const char *level_names[3] = {"novice", "amateur", "expert"};

int race_run_level(const char *name) {
    // A null name matches nothing and gets -1, the same as an unknown name.
    for (int i = 0; i < 3; i++)
        if (name && strcmp(name, level_names[i]) == 0) return i;
    return -1;
}

const char *race_run_level_name(int level) {
    // Any level outside 0 to 2, including -1 (no lines), prints as "none".
    return level >= 0 && level < 3 ? level_names[level] : "none";
}

std::string race_run_track_folder(const char *given) {
    // Adding the comparison's bool skips one leading '@'. A value without '/' gets "tracks/" in
    // front, so "hillside" becomes "tracks/hillside" and "tracks/hillside" stays as given; given
    // must not be null.
    std::string track = given + (given[0] == '@');
    return track.find('/') == std::string::npos ? "tracks/" + track : track;
}

int race_run_open() {
    startup_install_hooks();
    race_files_unwritten_clear();   // the summary speaks of this run's races
    return race_world_open();
}

void race_run_close() {
    race_world_close();
}

int race_run_reset(const race_run_options &o) {
    static const char *options[1];
    options[0] = o.track;
    race_world_choose_tracks(options, 1);
    // The first o.robots slots get lineup code 2 and the rest 0, so more robots than RIDER_SLOTS
    // are capped at RIDER_SLOTS.
    for (int i = 0; i < RIDER_SLOTS; i++) race_lineup[i] = i < o.robots ? 2 : 0;
    // The clock must be set before race_reset so that the reset starts from o.start_tick; this is
    // what makes each race clock its own repeatable race.
    race_state.current_tick = o.start_tick;   // the same roster rows at every level
    return race_reset(race_lineup, 0, 0, 0, o.laps, o.level);
}

void race_run_plan_laps(int level, float *first, float *normal) {
    *first = *normal = 0;
    line_slot **plan = autopilot_plan_list(level);
    if (!plan) return;
    int f = timing_gates.first_lap_timed, n = timing_gates.lap_timed;
    long long a = 0, b = 0;
    // The first f rows add into a (the first lap) and the next n into b, never past the store's
    // row count; with f 3 and n 4, rows 0 to 2 are the first lap and rows 3 to 6 the normal lap.
    for (int r = 0; r < f + n && r < line_store.row_count; r++) {
        // A gap returns early and leaves both laps at the 0 set above, even if some rows were
        // already summed.
        if (!plan[r]) return;
        (r < f ? a : b) += plan[r]->recorded_time;
    }
    *first = (float)a / TICKS_PER_SECOND;
    *normal = (float)b / TICKS_PER_SECOND;
}

// v is taken by value, so sorting leaves the caller's vector unchanged; for {3, 1, 2, 4} m is 2,
// the count is even, and the median is (2 + 3) / 2 = 2.5.
float race_run_median(std::vector<float> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Sums passes or failures over every slot of every stored segment; race_run_ride takes differences
// of these totals around each tick and over the whole race.
static long long store_total(int failures) {
    long long t = 0;
    for (int i = 0; i < line_store.row_count * LINE_SLOTS_PER_SEGMENT; i++)
        t += failures ? line_store.slots[i].failures : line_store.slots[i].passes;
    return t;
}

// Counts this slot's reset messages in the console, which race_run_ride clears before the first
// tick so that only this race's messages are counted.
static int resets_in_console(int slot) {
    char text[80];
    snprintf(text, sizeof text, "bike in slot %d reset after a non-finite value", slot);
    int n = 0;
    for (int i = 0; i < CONSOLE_LINES; i++) n += strstr(console_log.lines[i], text) != nullptr;
    return n;
}

// Draws only when a game window exists and a frame surface is given; otherwise the race runs
// undrawn.
static void draw_watch(int slot) {
    if (!game_window) return;
    plyx_surface *surface = plyx_gl_begin_frame(game_window);
    if (!surface) return;
    float fov = (float)settings.fov.value;
    scene_set_projection((float)surface->width, (float)surface->height, fov);
    view_state.width = surface->width;
    view_state.height = surface->height;
    camera_draw_chase(slot, fov);
    plyx_gl_end_frame(game_window);
}

race_run_result race_run_ride(const race_run_options &o, race_run_tick_hook hook, void *context,
                              const race_run_timer *timer) {
    race_run_result r;
    race_run_plan_laps(o.level, &r.lines_first_lap, &r.lines_lap);
    // With a first lap of 40 s, a lap of 30 s and 5 laps: lines_race = 40 + 4 × 30 = 160 s, and
    // bound = 1.5 × 160 + 30 = 270 s.
    r.lines_race = r.lines_first_lap + (o.laps - 1) * r.lines_lap;
    r.bound = 1.5f * r.lines_race + o.extra_seconds;
    std::vector<int> slots;
    // Start positions by slot, taken before the first tick, against which the launch (1 ft moved)
    // is found.
    float start[RIDER_SLOTS][3] = {};
    for (int i = 0; i < RIDER_SLOTS; i++) {
        if (!rider_has_bike(i) || rider_status[i] != 2) continue;
        slots.push_back(i);
        const dReal *p = dBodyGetPosition(bike_frame_body(&rider_table[i]));
        for (int k = 0; k < 3; k++) start[i][k] = (float)p[k];
        race_run_robot b = {};
        b.slot = i;
        int pi = rider_table[i].autopilot_personality;
        b.personality = pi >= 0 && pi < AUTOPILOT_PERSONALITIES ? autopilot_personalities[pi].name : "?";
        const char *model = bike_model_name(&rider_table[i]);
        b.bike = model ? model : "?";
        b.launch_tick = -1;
        r.robots.push_back(b);
    }
    console_clear();
    long long passes0 = store_total(0), failures0 = store_total(1);
    // The bound counts from the gate drop and not from the current tick, so the wait before the
    // drop does not use it up.
    int end_tick = race_state.gate_drop_tick + (int)(r.bound * TICKS_PER_SECOND);
    int recovering[RIDER_SLOTS] = {};
    for (;;) {
        bool all = true;
        for (int s : slots) all = all && rider_table[s].finished;
        // With no robots the loop runs to end_tick, unless the hook stops it first.
        if ((all && !slots.empty()) || race_state.current_tick >= end_tick) break;
        // Totals, timing counts and down flags are taken before the tick so that this tick's gain
        // can be credited to a robot afterwards.
        long long p0 = store_total(0), f0 = store_total(1);
        int counts[RIDER_SLOTS], downs[RIDER_SLOTS];
        for (int s : slots) {
            counts[s] = rider_table[s].timing_count;
            downs[s] = rider_table[s].down_flag;
        }
        if (timer) timer->before(timer->context);
        race_tick();
        if (timer) timer->after(timer->context);
        r.ticks++;
        long long dp = store_total(0) - p0, df = store_total(1) - f0;
        for (race_run_robot &b : r.robots) {
            rider_slot &s = rider_table[b.slot];
            // Counts only rising edges, so a recovery that lasts many ticks counts once.
            if (s.robot.recovery > 0 && !recovering[b.slot]) b.recoveries++;
            recovering[b.slot] = s.robot.recovery > 0;
            if (b.launch_tick < 0) {
                const dReal *p = dBodyGetPosition(bike_frame_body(&s));
                double dx = p[0] - start[b.slot][0], dz = p[2] - start[b.slot][2];
                // A squared distance over 1 means more than 1 ft moved in x and z; height is
                // ignored.
                if (dx * dx + dz * dz > 1) b.launch_tick = race_state.current_tick;
            }
            // What the store gained goes to the robot that passed a point or fell this tick.
            if ((dp || df) && (s.timing_count != counts[b.slot] || s.down_flag != downs[b.slot])) {
                // The whole gain goes to the first robot in slot order whose count or flag
                // changed; zeroing dp and df stops a second robot from being credited with the
                // same gain.
                b.passes += (int)dp;
                b.failures += (int)df;
                dp = df = 0;
            }
        }
        // Draws every fourth tick, always following the first slot.
        if (o.watch && r.ticks % 4 == 0 && !slots.empty()) draw_watch(slots[0]);
        // A hook returning 0 ends the race early, and the figures are then gathered just as at the
        // bound.
        if (hook && !hook(context)) break;
    }
    // The store's whole gain over the race, which includes any gain not credited to a robot.
    r.rated = (int)(store_total(0) - passes0 + store_total(1) - failures0);
    std::vector<float> medians;
    int laps_done = 0, falls = 0;
    for (race_run_robot &b : r.robots) {
        rider_slot &s = rider_table[b.slot];
        int laps = 0, index = 0;
        rider_lap_progress(b.slot, &laps, &index);
        for (int l = 1; l <= laps; l++) b.laps.push_back(rider_lap_time(b.slot, l));
        b.finished = s.finished;
        b.falls = s.fall_count;
        b.resets = resets_in_console(b.slot);
        // Resets after a non-finite value are counted as falls.
        b.falls += b.resets;
        int end = rider_timing_tic(b.slot, rider_timing_count(b.slot) - 1);
        // The total runs from the drop to the robot's last timing entry, and is 0 when the robot
        // did not finish or has no entry.
        b.total = b.finished && end >= 0 ? (float)(end - race_state.gate_drop_tick) / TICKS_PER_SECOND : 0;
        r.finished += b.finished;
        laps_done += laps;
        falls += b.falls;
        // Each robot gets the median of its later laps, or its only lap; with medians 30, 33 and
        // 45, slowest_best is 45 / 30 = 1.5.
        if (b.laps.size() > 1)
            medians.push_back(race_run_median(std::vector<float>(b.laps.begin() + 1, b.laps.end())));
        else if (!b.laps.empty())
            medians.push_back(b.laps[0]);
    }
    std::vector<float> normal_laps;
    for (const race_run_robot &b : r.robots)
        for (size_t l = 1; l < b.laps.size(); l++) normal_laps.push_back(b.laps[l]);
    r.median_lap = race_run_median(normal_laps);
    // The best lap comes from later laps only; first laps, which start from the gate, are left
    // out.
    r.best_lap = normal_laps.empty() ? 0 : *std::min_element(normal_laps.begin(), normal_laps.end());
    if (!medians.empty()) {
        float lo = *std::min_element(medians.begin(), medians.end());
        float hi = *std::max_element(medians.begin(), medians.end());
        r.slowest_best = lo > 0 ? hi / lo : 0;
    }
    // With no laps done, the raw fall count is used, so falls are not hidden by a division by
    // zero.
    r.falls_per_lap = laps_done > 0 ? (float)falls / laps_done : (float)falls;
    return r;
}

void race_run_print(const race_run_options &o, const race_run_result &r) {
    for (const race_run_robot &b : r.robots) {
        std::string laps;
        for (size_t i = 0; i < b.laps.size(); i++) {
            char t[32];
            snprintf(t, sizeof t, "%s%.2f", i ? " " : "", b.laps[i]);
            laps += t;
        }
        // Laps are joined by single spaces with two decimals each; a robot with no laps shows "-".
        if (laps.empty()) laps = "-";
        printf("slot %d %s %s %s laps %s total %.2f falls %d recoveries %d passes %d failures %d\n", b.slot,
               b.personality.c_str(), b.bike.c_str(), b.finished ? "finished" : "out", laps.c_str(), b.total,
               b.falls, b.recoveries, b.passes, b.failures);
    }
    // Only the part of the track path after the last '/' is printed.
    const char *track = strrchr(o.track, '/') ? strrchr(o.track, '/') + 1 : o.track;
    printf("%s %s: %d of %d finished, median lap %.2f s, best lap %.2f s, slowest/best %.2f, lines' lap %.2f s, "
           "falls per robot-lap %.2f\n",
           track, race_run_level_name(o.level), r.finished, (int)r.robots.size(), r.median_lap, r.best_lap,
           r.slowest_best, r.lines_lap, r.falls_per_lap);
}
