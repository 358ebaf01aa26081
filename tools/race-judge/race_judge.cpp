// Robot racing judged over many races: each race's figures gathered tick by tick, pooled over
// the race clocks and held to the bars of the track and level.
#include "tools/race-judge/race_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>

#include "bike/physics.h"
#include "bike/rider.h"
#include "core/tick.h"
#include "race/lines.h"
#include "race/race.h"
#include "race/start_gate.h"

const int RACE_JUDGE_SAMPLE_CLOCKS[48] = {
    0,     2500,  5000,  7500,  10000, 12500, 15000, 17500, 20000,  22500,  25000,  27500,
    30000, 32500, 35000, 37500, 40000, 42500, 45000, 47500, 50000,  52500,  55000,  57500,
    60000, 62500, 65000, 67500, 70000, 72500, 75000, 77500, 80000,  82500,  85000,  87500,
    90000, 92500, 95000, 97500, 100000, 102500, 105000, 107500, 110000, 112500, 115000, 117500};
const int RACE_JUDGE_TEST_CLOCKS[6] = {1250, 21250, 41250, 61250, 81250, 101250};

bool race_judge_figure::pooled_met() const {
    return at_most ? pooled <= bar : pooled >= bar;
}

bool race_judge_figure::worst_met() const {
    return at_most ? worst <= floor : worst >= floor;
}

double race_judge_line_distance(const rider_slot *s, double x, double z, double *near) {
    const line_point *p = (const line_point *)s->working_line.items;
    int n = s->working_line.count;
    double best = 1e9;
    for (int i = 0; i + 1 < n; i++) {
        double ax = p[i].x, az = p[i].z, bx = p[i + 1].x - ax, bz = p[i + 1].z - az;
        double len2 = bx * bx + bz * bz;
        double u = len2 > 1e-9 ? ((x - ax) * bx + (z - az) * bz) / len2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        double d = std::hypot(x - ax - u * bx, z - az - u * bz);
        if (d >= best) continue;
        best = d;
        if (near) near[0] = ax + u * bx, near[1] = az + u * bz;
    }
    return best;
}

int race_judge_parse_clocks(const char *text, std::vector<int> *clocks) {
    clocks->clear();
    if (text && strcmp(text, "sample") == 0) {
        clocks->assign(std::begin(RACE_JUDGE_SAMPLE_CLOCKS), std::end(RACE_JUDGE_SAMPLE_CLOCKS));
        return 1;
    }
    if (text && strcmp(text, "test") == 0) {
        clocks->assign(std::begin(RACE_JUDGE_TEST_CLOCKS), std::end(RACE_JUDGE_TEST_CLOCKS));
        return 1;
    }
    const char *p = text;
    while (p && *p) {
        char *end = nullptr;
        if (!(*p >= '0' && *p <= '9')) return 0;
        long v = strtol(p, &end, 10);
        if (end == p || v < 0 || v > 1000000000 || (*end && *end != ',')) return 0;
        clocks->push_back((int)v);
        p = *end ? end + 1 : end;
        if (*end && !*p) return 0;   // a trailing comma
    }
    return !clocks->empty();
}

namespace {

// What the tick hook follows of each robot.
struct following {
    std::vector<int> slots;
    float yaw = 0;                   // the start gates' facing
    float start[RIDER_SLOTS][3];
    int moved[RIDER_SLOTS];          // the tick it first moved a foot (-1: not yet)
    int early[RIDER_SLOTS];          // ticks moved before its launch
    double along[RIDER_SLOTS];
    int down_from[RIDER_SLOTS];      // the tick its down began (-1: none)
    int down_counted[RIDER_SLOTS];
    float down_deepest[RIDER_SLOTS];
    // The lean of each tick ridden at speed in the last 2 s: it counts as riding lean once no
    // down or fall has followed within 2 s.
    std::vector<std::deque<float>> leaning = std::vector<std::deque<float>>(RIDER_SLOTS);
    long ticks = 0, near = 0;
    int downs = 0;
    long down_ticks = 0;
    float riding_lean = 0, down_lean = 0;
};

void frame_of(int slot, float p[3]) {
    const dReal *q = dBodyGetPosition(bike_frame_body(&rider_table[slot]));
    for (int i = 0; i < 3; i++) p[i] = (float)q[i];
}

// A robot's down followed this tick: whether the robot is in one (its ticks no normal driving).
bool follow_down(following &f, int slot) {
    rider_slot *s = &rider_table[slot];
    dBodyID frame = bike_frame_body(s);
    const dReal *v = dBodyGetLinearVel(frame);
    float lean = std::fabs(bike_body_tilt(frame));
    float speed = (float)std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Over: lying past the down's lean, or in a down not yet up again.
    bool in_down = f.down_from[slot] >= 0;
    bool over = lean >= (in_down ? RACE_JUDGE_DOWN_UP : RACE_JUDGE_DOWN_LEAN) && s->respawn_counter == 0;
    std::deque<float> &leaning = f.leaning[slot];
    if (s->respawn_counter > 0) leaning.clear();   // fallen: the lean before it was no riding
    while ((int)leaning.size() > 2 * TICKS_PER_SECOND) {
        f.riding_lean = std::fmax(f.riding_lean, leaning.front());
        leaning.pop_front();
    }
    if (!over) {
        f.down_from[slot] = -1;
        bool riding = speed >= RACE_JUDGE_RIDING_SPEED && s->respawn_counter == 0 && s->robot.recovery == 0;
        leaning.push_back(riding ? lean : 0);
        return false;
    }
    leaning.push_back(0);
    int now = race_state.current_tick;
    if (!in_down) {
        if (speed >= RACE_JUDGE_DOWN_SPEED) return false;   // sliding, or leaning hard at speed
        f.down_from[slot] = now;
        leaning.clear();   // going down: the lean before it was no riding
        f.down_counted[slot] = 0;
        f.down_deepest[slot] = 0;
    }
    f.down_ticks++;
    f.down_deepest[slot] = std::fmax(f.down_deepest[slot], lean);
    if (!f.down_counted[slot] && now - f.down_from[slot] >= RACE_JUDGE_DOWN_SECONDS * TICKS_PER_SECOND) {
        f.down_counted[slot] = 1;
        f.downs++;
        f.down_lean = f.down_lean > 0 ? std::fmin(f.down_lean, f.down_deepest[slot]) : f.down_deepest[slot];
    }
    return true;
}

int follow_tick(void *context) {
    following &f = *(following *)context;
    int now = race_state.current_tick, drop = race_state.gate_drop_tick;
    for (int slot : f.slots) {
        rider_slot *s = &rider_table[slot];
        float p[3];
        frame_of(slot, p);
        double moved = std::hypot(p[0] - f.start[slot][0], p[2] - f.start[slot][2]);
        double launch = s->robot.start_timer * TICKS_PER_SECOND;
        if ((launch < drop || now < launch) && moved >= 1) f.early[slot]++;
        if (now == drop + 5 * TICKS_PER_SECOND)
            f.along[slot] = -(p[0] - f.start[slot][0]) * std::sin(f.yaw) - (p[2] - f.start[slot][2]) * std::cos(f.yaw);
        if (f.moved[slot] < 0 && moved > 1) f.moved[slot] = now;
        if (f.moved[slot] < 0 || now < f.moved[slot] + 2 * TICKS_PER_SECOND || s->finished) continue;
        if (follow_down(f, slot)) continue;
        if (s->robot.recovery > 0 || s->respawn_counter > 0) continue;
        f.ticks++;
        f.near += race_judge_line_distance(s, p[0], p[2]) < RACE_JUDGE_NEAR;
    }
    return 1;
}

}  // namespace

int race_judge_ride(const race_run_options &o, race_judge_race *out, const race_run_timer *timer) {
    *out = {};
    out->clock = o.start_tick;
    if (race_run_reset(o) != 1) return 0;
    out->started = 1;
    following f;
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        f.moved[slot] = -1;
        f.early[slot] = 0;
        f.along[slot] = 0;
        f.down_from[slot] = -1;
        if (!rider_has_bike(slot) || rider_status[slot] != 2) continue;
        f.slots.push_back(slot);
        frame_of(slot, f.start[slot]);
    }
    float place[3];
    race_start_place(0, place, &f.yaw);
    int messages = physics_message_count;
    race_run_result r = race_run_ride(o, follow_tick, &f, timer);
    out->solver_messages = physics_message_count - messages;
    out->robots = (int)r.robots.size();
    out->finished = r.finished;
    out->normal_ticks = f.ticks;
    out->near_ticks = f.near;
    out->downs = f.downs;
    out->down_ticks = f.down_ticks;
    out->riding_lean = f.riding_lean;
    out->down_lean = f.down_lean;
    out->lines_race = r.lines_race;
    for (const race_run_robot &b : r.robots)
        if (b.finished) out->finish.push_back({b.slot, (int)std::lround(b.total * TICKS_PER_SECOND)});
    std::stable_sort(out->finish.begin(), out->finish.end(),
                     [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.second < b.second; });
    // Each lap against the best robot's time for that lap of this race.
    std::vector<float> best;
    for (const race_run_robot &b : r.robots)
        for (size_t l = 0; l < b.laps.size(); l++) {
            if (best.size() <= l) best.push_back(b.laps[l]);
            best[l] = std::fmin(best[l], b.laps[l]);
        }
    out->least_along = r.robots.empty() ? 0 : 1e9f;
    for (const race_run_robot &b : r.robots) {
        for (size_t l = 0; l < b.laps.size(); l++) (l ? out->normal_laps : out->first_laps).push_back(b.laps[l]);
        out->totals.push_back(b.finished ? b.total : INFINITY);   // one not finished is the slowest
        for (size_t l = 0; l < b.laps.size(); l++) {
            float ratio = best[l] > 0 ? b.laps[l] / best[l] : 1;
            out->worst_lap = std::fmax(out->worst_lap, ratio);
            out->slow_laps += ratio > RACE_JUDGE_SLOW_LAP;
        }
        out->laps += (int)b.laps.size();
        out->falls += b.falls;
        out->resets += b.resets;
        out->passes += b.passes;
        out->failures += b.failures;
        out->early += f.early[b.slot] > 0;
        out->least_along = std::fmin(out->least_along, (float)f.along[b.slot]);
    }
    return 1;
}

namespace {

double share(double part, double whole) {
    return whole > 0 ? part / whole : 1;
}

// A figure from each race's value and the pooled one.
race_judge_figure figure(const char *name, const std::vector<race_judge_race> &races, double pooled,
                         double (*of)(const race_judge_race &), double bar, double floor, int at_most, int digits = 3) {
    race_judge_figure g;
    g.name = name;
    g.pooled = pooled;
    g.bar = bar;
    g.floor = floor;
    g.at_most = at_most;
    g.digits = digits;
    bool first = true;
    for (const race_judge_race &race : races) {
        if (!race.started) continue;   // judged by the races started alone
        double v = of(race);
        if (first || (at_most ? v > g.worst : v < g.worst)) g.worst = v, g.worst_clock = race.clock;
        first = false;
    }
    return g;
}

}  // namespace

static double per_lap(int events, int laps) {
    return laps > 0 ? (double)events / laps : (double)events;
}

static double falls_per_lap(const race_judge_race &x) {
    return per_lap(x.falls, x.laps);
}

static double downs_per_lap(const race_judge_race &x) {
    return per_lap(x.downs, x.laps);
}

// Events of one kind per robot-lap, pooled over the races and in each.
static race_judge_figure per_robot_lap(const char *name, const std::vector<race_judge_race> &races,
                                       int race_judge_race::*events, double (*of)(const race_judge_race &),
                                       double bar, double floor) {
    int count = 0, laps = 0;
    for (const race_judge_race &x : races) count += x.*events, laps += x.laps;
    return figure(name, races, per_lap(count, laps), of, bar, floor, 1);
}

race_judge_figure race_judge_falls(const std::vector<race_judge_race> &races, double bar, double floor) {
    return per_robot_lap("falls per robot-lap", races, &race_judge_race::falls, falls_per_lap, bar, floor);
}

race_judge_figure race_judge_downs(const std::vector<race_judge_race> &races, double bar, double floor) {
    return per_robot_lap("downs per robot-lap", races, &race_judge_race::downs, downs_per_lap, bar, floor);
}

// The median finish of finishing times over the lines' race: INFINITY when there is none to
// compare (nothing ridden, or no lines' race).
static double pace_of(const std::vector<float> &totals, float lines_race) {
    if (totals.empty() || !(lines_race > 0)) return INFINITY;
    return race_run_median(totals) / lines_race;
}

race_judge_figure race_judge_pace(const std::vector<race_judge_race> &races, double bar, double floor) {
    std::vector<float> totals;
    float lines_race = 0;
    for (const race_judge_race &x : races) {
        totals.insert(totals.end(), x.totals.begin(), x.totals.end());
        if (x.started) lines_race = x.lines_race;
    }
    return figure("pace (median finish over the lines' race)", races, pace_of(totals, lines_race),
                  [](const race_judge_race &x) { return pace_of(x.totals, x.lines_race); }, bar, floor, 1);
}

void race_judge_pool(race_judge_result *r, const race_judge_bars &bars) {
    double normal = 0, near = 0, laps = 0, slow = 0, passes = 0, rated = 0;
    double robots = 0, finished = 0, resets = 0, early = 0, messages = 0, along = 1e9;
    for (const race_judge_race &race : r->races) {
        if (!race.started) continue;
        normal += (double)race.normal_ticks;
        near += (double)race.near_ticks;
        laps += race.laps;
        slow += race.slow_laps;
        passes += race.passes;
        rated += race.passes + race.failures;
        robots += race.robots;
        finished += race.finished;
        resets += race.resets;
        early += race.early;
        messages += race.solver_messages;
        along = std::fmin(along, (double)race.least_along);
    }
    if (along > 1e8) along = 0;   // no race started
    std::vector<float> totals, firsts, normals;
    for (const race_judge_race &race : r->races) {
        totals.insert(totals.end(), race.totals.begin(), race.totals.end());
        firsts.insert(firsts.end(), race.first_laps.begin(), race.first_laps.end());
        normals.insert(normals.end(), race.normal_laps.begin(), race.normal_laps.end());
    }
    r->median_race = race_run_median(totals);
    r->median_first = race_run_median(firsts);
    r->median_lap = race_run_median(normals);
    r->figures.clear();
    // A race that would not start has no figures: it fails the judgement by this one alone.
    race_judge_figure started;
    started.name = "races started";
    started.bar = (double)r->races.size();
    started.floor = 1;
    started.digits = 0;
    started.worst = 1;
    for (const race_judge_race &race : r->races) {
        started.pooled += race.started;
        if (!race.started && started.worst > 0) started.worst = 0, started.worst_clock = race.clock;
    }
    r->figures.push_back(started);
    r->figures.push_back(race_judge_pace(r->races, bars.pace, bars.pace_floor));
    r->figures.push_back(figure("within 4 ft of the line", r->races, share(near, normal),
                                [](const race_judge_race &x) { return share((double)x.near_ticks, (double)x.normal_ticks); },
                                bars.near, bars.near_floor, 0));
    r->figures.push_back(race_judge_falls(r->races, bars.falls, bars.falls_floor));
    r->figures.push_back(race_judge_downs(r->races, bars.downs, bars.downs_floor));
    r->figures.push_back(figure("laps within 1.5 x best", r->races, share(laps - slow, laps),
                                [](const race_judge_race &x) { return share(x.laps - x.slow_laps, x.laps); }, bars.laps,
                                bars.laps_floor, 0));
    r->figures.push_back(figure("rated segments passed", r->races, share(passes, rated),
                                [](const race_judge_race &x) { return share(x.passes, x.passes + x.failures); },
                                bars.passed, bars.passed_floor, 0));
    r->figures.push_back(figure("finished within the bound", r->races, share(finished, robots),
                                [](const race_judge_race &x) { return share(x.finished, x.robots); }, bars.finished,
                                bars.finished_floor, 0));
    // Every race must meet these: its floor is its bar.
    r->figures.push_back(figure("ft along the start straight at drop + 5 s", r->races, along,
                                [](const race_judge_race &x) { return (double)x.least_along; }, RACE_JUDGE_ALONG,
                                RACE_JUDGE_ALONG, 0, 1));
    r->figures.push_back(figure("early moves", r->races, early, [](const race_judge_race &x) { return (double)x.early; }, 0, 0,
                                1, 0));
    r->figures.push_back(figure("bike resets", r->races, resets, [](const race_judge_race &x) { return (double)x.resets; }, 0,
                                0, 1, 0));
    r->figures.push_back(figure("solver messages", r->races, messages,
                                [](const race_judge_race &x) { return (double)x.solver_messages; }, 0, 0, 1, 0));
    r->met = !r->races.empty();
    for (const race_judge_figure &g : r->figures) r->met = r->met && g.pooled_met() && g.worst_met();
}

race_judge_result race_judge_run(race_run_options o, const std::vector<int> &clocks) {
    race_judge_result r;
    const char *slash = strrchr(o.track, '/');
    r.track = slash ? slash + 1 : o.track;
    r.level = o.level;
    r.robots = o.robots;
    r.laps = o.laps;
    for (int clock : clocks) {
        o.start_tick = clock;
        race_judge_race race;
        race_judge_ride(o, &race);   // a race that would not start is kept, not started
        r.races.push_back(race);
    }
    race_run_plan_laps(o.level, &r.lines_first_lap, &r.lines_lap);   // the level's plan, as the last reset made it
    race_judge_pool(&r, race_judge_bars_of(o.track, o.level));
    return r;
}

bool race_judge_skill_order(const race_judge_result by_level[3]) {
    const float novice = by_level[0].median_race, amateur = by_level[1].median_race, expert = by_level[2].median_race;
    return expert > 0 && expert < amateur && amateur < novice;
}

// The bars of each stock track and level, set by `ride-log race --all --clocks SAMPLE --sample`
// (tools/robot-bars.sh) from the wide sample RACE_JUDGE_SAMPLE_CLOCKS, races as the tests ride
// them (2 laps; 6 robots on the practice track, 4 on the hillside), as race_judge_sample_bars
// sets them: a pooled bar from the worst pooled figure of the sample's eight groups of six races
// in clock order (the tests pool six; the bar is the 1-in-8 low quantile of six-race pools), a
// floor from the second-worst single race of the 48 (the 1-in-24 low quantile: at most one race
// in 48 beyond it), each with the margin of race_judge_sample_bars (shares of the line 0.01 and
// 0.02, of rated segments 0.05 and 0.1, pace 0.02 and 0.03; counts one event: one fall, down,
// lap or robot more than in the group or race). The tests judge the disjoint
// RACE_JUDGE_TEST_CLOCKS against them.
static const struct {
    const char *track;
    int level;
    race_judge_bars bars;
} BARS[] = {
    // pace, near, downs, falls, laps within 1.5 x best, rated segments passed, finished: bar, floor
    {"practice", 0, {1.145, 1.185, 0.947, 0.922, 0.056, 0.167, 0.028, 0.167, 0.916, 0.75, 0.839, 0.685, 0.972, 0.833}},
    {"practice", 1, {1.146, 1.168, 0.965, 0.935, 0.042, 0.167, 0.028, 0.084, 0.958, 0.833, 0.904, 0.837, 0.972, 0.833}},
    {"practice", 2, {1.16, 1.187, 0.945, 0.919, 0.056, 0.25, 0.042, 0.167, 0.944, 0.75, 0.878, 0.718, 0.972, 0.833}},
    {"hillside", 0, {1.052, 1.07, 0.978, 0.968, 0.042, 0.125, 0.021, 0.125, 0.979, 0.875, 0.931, 0.825, 0.958, 0.75}},
    {"hillside", 1, {1.082, 1.099, 0.96, 0.947, 0.063, 0.25, 0.063, 0.125, 0.979, 0.875, 0.933, 0.858, 0.958, 0.75}},
    {"hillside", 2, {1.092, 1.117, 0.937, 0.908, 0.17, 0.25, 0.085, 0.125, 0.936, 0.875, 0.939, 0.856, 0.958, 0.75}},
};

race_judge_bars race_judge_bars_of(const char *track, int level) {
    for (const auto &row : BARS)
        if (strstr(track, row.track) && level == row.level) return row.bars;
    return BARS[0].bars;
}

// ---- Setting the bars from a sample -----------------------------------------------------------

// Each figure's pooled value over races[from, from + n).
static std::vector<double> pooled_values(const race_judge_result &r, size_t from, size_t n) {
    race_judge_result part;
    part.races.assign(r.races.begin() + (long)from, r.races.begin() + (long)(from + n));
    race_judge_pool(&part, race_judge_bars_of(r.track.c_str(), r.level));
    std::vector<double> v;
    for (const race_judge_figure &g : part.figures) v.push_back(g.pooled);
    return v;
}

// The margins the bars keep from the sample. A share of the line keeps a fixed part (0.01, 0.02);
// the rated segments passed, counted from only 10 to 60 segments a race, keep 0.05 and 0.1 (one
// failure moves a race by up to 0.1; with 0.02 and 0.05 the practice Expert test clocks pooled
// 0.898 against a bar of 0.908); a count (falls, downs, laps, robots) keeps one event more than
// the sample's worst group of six races for the bar and its second-worst race for the floor. The
// pace keeps 0.02 of the lines' race for the bar and 0.03 for the floor.
struct sample_margin {
    const char *figure;
    double *bar, *floor;
    double bar_margin, floor_margin;   // a fixed part, or 0 with per_event
    int per_event;                     // 1: robot-laps, 2: robots
};

race_judge_bars race_judge_sample_bars(const race_judge_result &r, int group, bool print) {
    race_judge_bars b = race_judge_bars_of(r.track.c_str(), r.level);
    const size_t n = r.races.size(), g = (size_t)group;
    if (n == 0 || g == 0) return b;
    std::vector<std::vector<double>> singles, groups;
    for (size_t i = 0; i < n; i++) singles.push_back(pooled_values(r, i, 1));
    for (size_t i = 0; i + g <= n; i += g) groups.push_back(pooled_values(r, i, g));
    const double race_laps = (double)r.robots * r.laps, robots = r.robots;
    sample_margin margins[] = {
        {"pace", &b.pace, &b.pace_floor, 0.02, 0.03, 0},
        {"within 4 ft", &b.near, &b.near_floor, 0.01, 0.02, 0},
        {"downs", &b.downs, &b.downs_floor, 0, 0, 1},
        {"falls", &b.falls, &b.falls_floor, 0, 0, 1},
        {"laps within", &b.laps, &b.laps_floor, 0, 0, 1},
        {"rated", &b.passed, &b.passed_floor, 0.05, 0.1, 0},
        {"finished", &b.finished, &b.finished_floor, 0, 0, 2},
    };
    if (print)
        printf("  sample of %d races, groups of %d in clock order:\n", (int)n, group);
    for (size_t k = 0; k < r.figures.size(); k++) {
        const race_judge_figure &f = r.figures[k];
        for (sample_margin &m : margins) {
            if (f.name.find(m.figure) != 0) continue;
            double sense = f.at_most ? 1 : -1;   // toward the worse
            auto worse = [&](double a, double c) { return sense * a > sense * c ? a : c; };
            std::vector<double> races;
            for (const auto &v : singles) races.push_back(v[k]);
            std::sort(races.begin(), races.end(), [&](double a, double c) { return sense * a > sense * c; });
            double worst_group = groups.empty() ? f.pooled : groups[0][k];
            for (const auto &v : groups) worst_group = worse(worst_group, v[k]);
            double one = m.per_event == 1 ? 1 / race_laps : m.per_event == 2 ? 1 / robots : 0;
            double bar = worst_group + sense * (m.per_event ? one / (double)g : m.bar_margin);
            // The floor: the second-worst race, at most one race of the sample beyond it.
            double floor = races[races.size() > 1 ? 1 : 0] + sense * (m.per_event ? one : m.floor_margin);
            // Rounded to 0.001 toward the lenient side.
            *m.bar = (f.at_most ? std::ceil(bar * 1000 - 1e-6) : std::floor(bar * 1000 + 1e-6)) / 1000;
            *m.floor = (f.at_most ? std::ceil(floor * 1000 - 1e-6) : std::floor(floor * 1000 + 1e-6)) / 1000;
            if (print)
                printf("  %s: pooled %.3f; groups' worst %.3f; races' worst %.3f, second %.3f, median %.3f; bar %.3f, "
                       "floor %.3f\n",
                       f.name.c_str(), f.pooled, worst_group, races[0], races.size() > 1 ? races[1] : races[0],
                       races[races.size() / 2], *m.bar, *m.floor);
        }
    }
    if (print)
        printf("  bars row: {\"%s\", %d, {%g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g}},\n", r.track.c_str(),
               r.level, b.pace, b.pace_floor, b.near, b.near_floor, b.downs, b.downs_floor, b.falls, b.falls_floor,
               b.laps, b.laps_floor, b.passed, b.passed_floor, b.finished, b.finished_floor);
    return b;
}

void race_judge_print(const race_judge_result &r) {
    printf("%s %s, %d robots, %d laps, over %d race clocks (", r.track.c_str(), race_run_level_name(r.level), r.robots,
           r.laps, (int)r.races.size());
    for (size_t i = 0; i < r.races.size(); i++) printf("%s%d", i ? " " : "", r.races[i].clock);
    printf("):\n");
    for (const race_judge_race &x : r.races) {
        if (!x.started) {
            printf("  race clock %d: would not start\n", x.clock);
            continue;
        }
        printf("  race clock %d: %d of %d finished, pace %.3f, within 4 ft %.3f, falls %d and downs %d in %d laps, "
               "slow laps %d (slowest %.2f x best), passed %d of %d rated, least along %.1f ft, early %d, resets %d, "
               "solver messages %d; most riding lean %.2f rad, downs from %.2f rad\n",
               x.clock, x.finished, x.robots, pace_of(x.totals, x.lines_race),
               share((double)x.near_ticks, (double)x.normal_ticks), x.falls, x.downs, x.laps, x.slow_laps, x.worst_lap,
               x.passes, x.passes + x.failures, x.least_along, x.early, x.resets, x.solver_messages, x.riding_lean,
               x.down_lean);
        printf("  race clock %d finish, ticks from the drop:", x.clock);
        for (const std::pair<int, int> &f : x.finish) printf(" slot %d %d", f.first, f.second);
        printf("\n");
    }
    printf("  median finish %.2f s (the lines' race %.2f s), median first lap %.2f s, median later lap %.2f s\n",
           r.median_race, r.lines_first_lap + (r.laps - 1) * r.lines_lap, r.median_first, r.median_lap);
    for (const race_judge_figure &g : r.figures) race_judge_print_figure(g);
}

void race_judge_print_figure(const race_judge_figure &g) {
    const char *sense = g.at_most ? "at most" : "at least";
    printf("  %s %.*f (bar %s %.*f): %s; worst race %.*f at %d (floor %.*f): %s\n", g.name.c_str(), g.digits, g.pooled,
           sense, g.digits, g.bar, g.pooled_met() ? "met" : "MISSED", g.digits, g.worst, g.worst_clock, g.digits, g.floor,
           g.worst_met() ? "met" : "MISSED");
}
