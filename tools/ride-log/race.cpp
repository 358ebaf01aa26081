// ride-log's "race": a race of robots at a level without the frame loop, each robot's laps,
// falls, recoveries and rated lines, then the race's summary.
//
//   ride-log race ... (RIDE_LOG_RACE_USAGE below)
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/folders.h"
#include "core/settings.h"
#include "core/tick.h"
#include "race/standings.h"
#include "tools/race-judge/race_judge.h"
#include "tools/race-judge/race_run.h"
#include "tools/ride-log/race_modes.h"
#include "tools/ride-log/race_shot.h"
#include "tools/ride-log/ride_log.h"
#include "tools/tool_window.h"

const char RIDE_LOG_RACE_USAGE[] =
    "ride-log race [--track TRACK | --all] [--level novice|amateur|expert] [--robots N] [--laps N]\n"
    "                     [--clocks C1,C2,...|sample|test [--sample]] [--watch] [--shot WHEN:FILE ...]\n"
    "                     [--series NAME | --time-trial | --play FILE [--seek TICK:SECONDS]...]\n"
    "                     [--autoplayer] [--record NAME]\n"
    "  WHEN: a tick, finish or results, with an optional +N ticks; with --time-trial, --laps is\n"
    "  the count of timed laps ridden; --clocks judges the races from those race clocks (ticks);\n"
    "  one clock with --record, --watch or --shot rides the race from that clock instead; --sample\n"
    "  prints the bars those races set (six clocks or more)\n";

static int usage() {
    fprintf(stderr, "usage: %s", RIDE_LOG_RACE_USAGE);
    return 2;
}

// A race whose standings or results could not be written has failed, whatever else it did.
static int unwritten_files(int code) {
    if (race_files_unwritten == 0) return code;
    fprintf(stderr, "ride-log: %d file%s could not be written: %s\n", race_files_unwritten,
            race_files_unwritten == 1 ? "" : "s", race_files_unwritten_said);
    return code ? code : 1;
}

static bool read_count(const char *text, int lo, int hi, int *out) {
    char *end = nullptr;
    long v = text ? strtol(text, &end, 10) : 0;
    if (!text || *end || v < lo || v > hi) return false;
    *out = (int)v;
    return true;
}

// The races from each race clock judged: on the track at the level as given, or with --all on
// both stock tracks at every level, then the levels' order on each track over the races; 0 when
// every figure met its bar.
static int judge_races(race_run_options o, bool all, const std::vector<int> &clocks, bool sample,
                       const char *const tracks[2]) {
    int code = 0;
    race_judge_result by_level[2][3];
    for (int k = 0; k < (all ? 6 : 1); k++) {
        race_run_options run = o;
        if (all) run.track = tracks[k / 3], run.level = k % 3;
        race_judge_result r = race_judge_run(run, clocks);
        race_judge_print(r);
        if (sample) race_judge_sample_bars(r, 6, true);
        fflush(stdout);
        if (!r.met) code = 1;
        if (all) by_level[k / 3][k % 3] = r;
    }
    for (int t = 0; all && t < 2; t++) {
        bool ordered = race_judge_skill_order(by_level[t]);
        printf("%s skill order over the races: median finish Expert %.2f < Amateur %.2f < Novice %.2f s: %s\n",
               by_level[t][0].track.c_str(), by_level[t][2].median_race, by_level[t][1].median_race,
               by_level[t][0].median_race, ordered ? "met" : "MISSED");
        if (!ordered) code = 1;
    }
    return code;
}

// The arguments of a race.
struct race_args {
    race_run_options o;
    race_mode_options modes;
    std::string track = "tracks/practice";
    bool all = false;
    std::vector<race_shot> shots;
    std::vector<int> clocks;
    bool sample = false;    // --sample: the bars the judged races set, with their spread
};

// Reads the arguments after "race": false when one is not an option or its value is bad.
static bool read_args(const std::vector<std::string> &args, race_args *r) {
    r->o.laps = -1;
    for (size_t i = 0; i < args.size(); i++) {
        const char *a = args[i].c_str(), *v = i + 1 < args.size() ? args[i + 1].c_str() : nullptr;
        if (strcmp(a, "--all") == 0) {
            r->all = true;
        } else if (strcmp(a, "--sample") == 0) {
            r->sample = true;
        } else if (strcmp(a, "--watch") == 0) {
            r->o.watch = 1;
        } else if (strcmp(a, "--shot") == 0 && v) {
            race_shot shot;
            if (!race_shot_parse(v, &shot)) return false;
            r->shots.push_back(shot);
            i++;
        } else if (strcmp(a, "--track") == 0 && v) {
            r->track = race_run_track_folder(v);
            i++;
        } else if (strcmp(a, "--level") == 0 && v) {
            if ((r->o.level = race_run_level(v)) < 0) return false;
            i++;
        } else if (strcmp(a, "--robots") == 0 && v) {
            if (!read_count(v, 1, 159, &r->o.robots)) return false;
            i++;
        } else if (strcmp(a, "--laps") == 0 && v) {
            if (!read_count(v, 1, 100, &r->o.laps)) return false;
            i++;
        } else if (strcmp(a, "--clocks") == 0 && v) {
            if (!race_judge_parse_clocks(v, &r->clocks)) return false;
            i++;
        } else if (int used = race_mode_option(&r->modes, a, v)) {
            if (used < 0) return false;
            i += (size_t)used - 1;
        } else {
            return false;
        }
    }
    return true;
}

// Whether the options go together. One race clock with --record, --watch or --shot rides that
// one race to be recorded or seen (its start_tick the clock); more clocks are only judged.
static bool args_agree(race_args *r) {
    const race_mode_options &m = r->modes;
    bool seen = !m.record.empty() || r->o.watch || !r->shots.empty();
    if ((r->all && race_mode_wanted(m)) || (r->sample && (r->clocks.size() < 6 || seen))) return false;
    if (r->clocks.empty() || !seen) return r->clocks.empty() || !race_mode_wanted(m);
    bool other_mode = !m.series.empty() || m.time_trial || m.autoplayer || !m.play.empty() || !m.seeks.empty();
    if (r->clocks.size() != 1 || r->all || other_mode) return false;
    r->o.start_tick = r->clocks[0];
    r->clocks.clear();
    return true;
}

// Plain races of robots, each printed with its results: on the track, or with --all on both
// stock tracks at every level with the levels' order; 0 when every robot finished (and the
// order is kept).
static int plain_races(race_run_options o, race_args &a, const char *const tracks[2]) {
    o.extra_seconds = 300;   // slow robots finish too: the race completes and its results are written
    int code = 0;
    float median[2][3] = {};
    for (int k = 0; k < (a.all ? 6 : 1); k++) {
        race_run_options run = o;
        run.track = a.all ? tracks[k / 3] : a.track.c_str();
        if (a.all) run.level = k % 3;
        if (!race_run_reset(run)) {
            fprintf(stderr, "ride-log: can't start a race on %s\n", run.track);
            return 1;
        }
        race_shot_reset();
        for (race_shot &shot : a.shots) shot.done = 0;
        race_run_result r = a.shots.empty() ? race_run_ride(run) : race_run_ride(run, race_shot_hook, &a.shots);
        race_run_print(run, r);
        if (!a.all) race_mode_print_results();
        fflush(stdout);
        if (!a.shots.empty() && !race_shot_finish(a.shots, 120 * TICKS_PER_SECOND)) code = 1;
        std::vector<float> totals;
        for (const race_run_robot &b : r.robots)
            if (b.finished) totals.push_back(b.total);
        if (a.all) median[k / 3][k % 3] = r.finished == (int)r.robots.size() ? race_run_median(totals) : 0;
        if (r.finished < (int)r.robots.size()) code = 1;
    }
    if (!a.all || code) return code;
    bool ordered = true;
    for (auto &m : median) ordered = ordered && m[2] > 0 && m[2] < m[1] && m[1] < m[0];
    if (ordered) {
        printf("skill order: Expert < Amateur < Novice on both tracks\n");
        return 0;
    }
    printf("skill order: not kept (median race times practice %.2f %.2f %.2f, hillside %.2f %.2f %.2f)\n", median[0][2],
           median[0][1], median[0][0], median[1][2], median[1][1], median[1][0]);
    return 1;
}

int ride_log_race(const std::vector<std::string> &args) {
    race_args a;
    if (!read_args(args, &a) || !args_agree(&a)) return usage();
    race_run_options &o = a.o;
    // Pictures at 1024 x 768; the watched race alone at 640 x 480.
    window_context *w = a.shots.empty() ? tool_window_open("ride-log", 640, 480) : tool_window_open("ride-log", 1024, 768);
    if (!w) return 1;
    // Pictures are read from a mapped window.
    if (o.watch || !a.shots.empty()) SDL_ShowWindow(w->window);
    if (o.laps < 0) o.laps = (int)settings.laps.value;
    game_settings.roost_frequency = 0;
    if (!race_run_open()) {
        fprintf(stderr, "ride-log: no physics world\n");
        tool_window_close(w);
        return 1;
    }
    static const char *tracks[2] = {"tracks/practice", "tracks/hillside"};
    o.track = a.track.c_str();
    int code = race_mode_wanted(a.modes) ? race_mode_run(o, a.modes)
               : !a.clocks.empty()       ? judge_races(o, a.all, a.clocks, a.sample, tracks)
                                         : plain_races(o, a, tracks);
    race_run_close();
    tool_window_close(w);
    return unwritten_files(code);
}
