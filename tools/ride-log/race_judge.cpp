// Robot racing judged over many races: each race's figures gathered tick by tick, pooled over
// the race clocks and held to the bars of the track and level.
#include "tools/ride-log/race_judge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bike/physics.h"
#include "bike/rider.h"
#include "core/tick.h"
#include "race/lines.h"
#include "race/race.h"
#include "race/start_gate.h"

// Six race clocks, 4000 ticks apart from 0; six is also the fewest clocks --sample accepts.
const int RACE_JUDGE_TEST_CLOCKS[6] = {0, 4000, 8000, 12000, 16000, 20000};

// at_most picks the sense: falls per lap (at_most 1) pooled at 0.04 meets a bar of 0.05, while a
// share (at_most 0) pooled at 0.94 misses a bar of 0.95.
bool race_judge_figure::pooled_met() const {
    return at_most ? pooled <= bar : pooled >= bar;
}

// Same sense as the pooled test, but for the single worst race against the floor, which the
// default bars set looser (falls: floor 0.2 against bar 0.05).
bool race_judge_figure::worst_met() const {
    return at_most ? worst <= floor : worst >= floor;
}

// Least distance in the x-z plane from the point to the robot's working line, taken segment by
// segment with the projection clamped to the segment; a line of fewer than two points gives 1e9
// and leaves near unset. Example: segment (0,0)-(10,0), point (15,3): u = 1.5 clamps to 1, so d =
// hypot(5,3) ≈ 5.83.
double race_judge_line_distance(const rider_slot *s, double x, double z, double *near) {
    const line_point *p = (const line_point *)s->working_line.items;
    int n = s->working_line.count;
    double best = 1e9;
    for (int i = 0; i + 1 < n; i++) {
        double ax = p[i].x, az = p[i].z, bx = p[i + 1].x - ax, bz = p[i + 1].z - az;
        double len2 = bx * bx + bz * bz;
        // A segment of near-zero length measures to its first point.
        double u = len2 > 1e-9 ? ((x - ax) * bx + (z - az) * bz) / len2 : 0;
        u = u < 0 ? 0 : u > 1 ? 1 : u;
        double d = std::hypot(x - ax - u * bx, z - az - u * bz);
        // On a tie the earlier segment keeps the near point.
        if (d >= best) continue;
        best = d;
        if (near) near[0] = ax + u * bx, near[1] = az + u * bz;
    }
    return best;
}

// Comma-separated decimal clocks from 0 to 1000000000; 0 on any bad piece or an empty or null
// text, with clocks holding whatever was read before it. Each piece must begin with a digit, so
// "0,4000" gives {0, 4000} while "0,,4", "-1" and " 5" fail.
int race_judge_parse_clocks(const char *text, std::vector<int> *clocks) {
    clocks->clear();
    const char *p = text;
    while (p && *p) {
        char *end = nullptr;
        if (!(*p >= '0' && *p <= '9')) return 0;
        long v = strtol(p, &end, 10);
        if (end == p || v < 0 || v > 1000000000 || (*end && *end != ',')) return 0;
        clocks->push_back((int)v);
        p = *end ? end + 1 : end;
        // After a comma p points past it; nothing there means the text ended in a comma.
        if (*end && !*p) return 0;   // a trailing comma
    }
    return !clocks->empty();
}

namespace {

// What the tick hook follows of each robot.
struct following {
    // The followed slots: those with a bike and rider_status 2, filled by race_judge_ride.
    std::vector<int> slots;
    float yaw = 0;                   // the start gates' facing
    // Each followed robot's frame position at the reset, the origin for moved and along.
    float start[RIDER_SLOTS][3];
    int moved[RIDER_SLOTS];          // the tick it first moved a foot (-1: not yet)
    int early[RIDER_SLOTS];          // ticks moved before its launch
    // Distance ahead of its start along -(sin yaw, cos yaw), sampled at drop + 5 s.
    double along[RIDER_SLOTS];
    // ticks counts robot-ticks of ordinary riding; near counts those within RACE_JUDGE_NEAR of the
    // line.
    long ticks = 0, near = 0;
};

void frame_of(int slot, float p[3]) {
    const dReal *q = dBodyGetPosition(bike_frame_body(&rider_table[slot]));
    for (int i = 0; i < 3; i++) p[i] = (float)q[i];
}

// Run once per tick by race_run_ride with the following as context; returns 1 each time.
int follow_tick(void *context) {
    following &f = *(following *)context;
    int now = race_state.current_tick, drop = race_state.gate_drop_tick;
    for (int slot : f.slots) {
        rider_slot *s = &rider_table[slot];
        float p[3];
        frame_of(slot, p);
        double moved = std::hypot(p[0] - f.start[slot][0], p[2] - f.start[slot][2]);
        // The robot's launch tick from its start timer in seconds. A robot 1 ft or more from its
        // start counts as early on each tick before that launch, or on every such tick when the
        // launch tick falls before the drop.
        double launch = s->robot.start_timer * TICKS_PER_SECOND;
        if ((launch < drop || now < launch) && moved >= 1) f.early[slot]++;
        if (now == drop + 5 * TICKS_PER_SECOND)
            f.along[slot] = -(p[0] - f.start[slot][0]) * std::sin(f.yaw) - (p[2] - f.start[slot][2]) * std::cos(f.yaw);
        // The first tick beyond 1 ft marks when the robot set off; the two seconds after it, and
        // any tick while finished, recovering or respawning, are left out of ticks and near.
        if (f.moved[slot] < 0 && moved > 1) f.moved[slot] = now;
        if (f.moved[slot] < 0 || now < f.moved[slot] + 2 * TICKS_PER_SECOND) continue;
        if (s->finished || s->robot.recovery > 0 || s->respawn_counter > 0) continue;
        f.ticks++;
        f.near += race_judge_line_distance(s, p[0], p[2]) < RACE_JUDGE_NEAR;
    }
    return 1;
}

}  // namespace

// Resets the race at o.start_tick and follows it; 0 when the reset does not return 1, leaving out
// zeroed but for its clock.
int race_judge_ride(const race_run_options &o, race_judge_race *out) {
    *out = {};
    out->clock = o.start_tick;
    if (race_run_reset(o) != 1) return 0;
    following f;
    for (int slot = 0; slot < RIDER_SLOTS; slot++) {
        f.moved[slot] = -1;
        f.early[slot] = 0;
        f.along[slot] = 0;
        // Other slots keep moved -1 and along 0 and are never followed.
        if (!rider_has_bike(slot) || rider_status[slot] != 2) continue;
        f.slots.push_back(slot);
        frame_of(slot, f.start[slot]);
    }
    float place[3];
    // Only the facing is kept: start place 0's yaw, the direction along is measured in.
    race_start_place(0, place, &f.yaw);
    // Solver messages are counted as the rise across this ride alone.
    int messages = physics_message_count;
    race_run_result r = race_run_ride(o, follow_tick, &f);
    out->solver_messages = physics_message_count - messages;
    out->robots = (int)r.robots.size();
    out->finished = r.finished;
    out->normal_ticks = f.ticks;
    out->near_ticks = f.near;
    // Each lap against the best robot's time for that lap of this race.
    std::vector<float> best;
    // The best time for each lap index over all robots; a robot with more laps extends the list.
    // Example: laps {30, 32} and {31} give best {30, 32}.
    for (const race_run_robot &b : r.robots)
        for (size_t l = 0; l < b.laps.size(); l++) {
            if (best.size() <= l) best.push_back(b.laps[l]);
            best[l] = std::fmin(best[l], b.laps[l]);
        }
    // 1e9 so the first robot sets it; 0 when there are no robots.
    out->least_along = r.robots.empty() ? 0 : 1e9f;
    for (const race_run_robot &b : r.robots) {
        // First laps and later laps are pooled apart, since the first lap starts from the gate.
        for (size_t l = 0; l < b.laps.size(); l++) (l ? out->normal_laps : out->first_laps).push_back(b.laps[l]);
        out->totals.push_back(b.finished ? b.total : INFINITY);   // one not finished is the slowest
        for (size_t l = 0; l < b.laps.size(); l++) {
            // A 48 s lap against a best of 30 s gives 1.6, slow when above RACE_JUDGE_SLOW_LAP.
            float ratio = best[l] > 0 ? b.laps[l] / best[l] : 1;
            out->worst_lap = std::fmax(out->worst_lap, ratio);
            out->slow_laps += ratio > RACE_JUDGE_SLOW_LAP;
        }
        out->laps += (int)b.laps.size();
        out->falls += b.falls;
        out->resets += b.resets;
        out->passes += b.passes;
        out->failures += b.failures;
        // Counts robots with any early tick, not the ticks themselves.
        out->early += f.early[b.slot] > 0;
        out->least_along = std::fmin(out->least_along, (float)f.along[b.slot]);
    }
    return 1;
}

namespace {

// An empty whole counts as a full share, so a race with no rated segments or no counted ticks
// scores 1.
double share(double part, double whole) {
    return whole > 0 ? part / whole : 1;
}

// A figure from each race's value and the pooled one.
race_judge_figure figure(const char *name, const std::vector<race_judge_race> &races, double pooled,
                         double (*of)(const race_judge_race &), double bar, double floor, int at_most, int digits = 3) {
    // worst is the largest per-race value when at_most and the smallest otherwise, with that
    // race's clock; ties keep the earlier race, and with no races it keeps its default.
    race_judge_figure g;
    g.name = name;
    g.pooled = pooled;
    g.bar = bar;
    g.floor = floor;
    g.at_most = at_most;
    g.digits = digits;
    bool first = true;
    for (const race_judge_race &race : races) {
        double v = of(race);
        if (first || (at_most ? v > g.worst : v < g.worst)) g.worst = v, g.worst_clock = race.clock;
        first = false;
    }
    return g;
}

}  // namespace

// With no laps the raw fall count stands in, so falls without a lap still weigh.
static double falls_per_lap(const race_judge_race &x) {
    return x.laps > 0 ? (double)x.falls / x.laps : (double)x.falls;
}

race_judge_figure race_judge_falls(const std::vector<race_judge_race> &races, double bar, double floor) {
    double falls = 0, laps = 0;
    for (const race_judge_race &x : races) falls += x.falls, laps += x.laps;
    return figure("falls per robot-lap", races, laps > 0 ? falls / laps : falls, falls_per_lap, bar, floor, 1);
}

// Sums every race's counts, takes medians over the pooled times, builds each figure, and sets met
// only when there are races and every figure meets both bar and floor.
void race_judge_pool(race_judge_result *r, const race_judge_bars &bars) {
    double normal = 0, near = 0, laps = 0, slow = 0, passes = 0, rated = 0;
    double robots = 0, finished = 0, resets = 0, early = 0, messages = 0, along = 1e9;
    for (const race_judge_race &race : r->races) {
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
    // With no races the least along would stay 1e9; 0 is used instead.
    if (r->races.empty()) along = 0;
    std::vector<float> totals, firsts, normals;
    for (const race_judge_race &race : r->races) {
        totals.insert(totals.end(), race.totals.begin(), race.totals.end());
        firsts.insert(firsts.end(), race.first_laps.begin(), race.first_laps.end());
        normals.insert(normals.end(), race.normal_laps.begin(), race.normal_laps.end());
    }
    // Totals hold INFINITY for robots that did not finish, which sorts them last in the median.
    r->median_race = race_run_median(totals);
    r->median_first = race_run_median(firsts);
    r->median_lap = race_run_median(normals);
    r->figures.clear();
    r->figures.push_back(figure("within 4 ft of the line", r->races, share(near, normal),
                                [](const race_judge_race &x) { return share((double)x.near_ticks, (double)x.normal_ticks); },
                                bars.near, bars.near_floor, 0));
    r->figures.push_back(race_judge_falls(r->races, bars.falls, bars.falls_floor));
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
    // For early moves, resets and solver messages the pooled value is the sum over the races, and
    // bar and floor are 0 at most, so one event in any race misses.
    r->figures.push_back(figure("early moves", r->races, early, [](const race_judge_race &x) { return (double)x.early; }, 0, 0,
                                1, 0));
    r->figures.push_back(figure("bike resets", r->races, resets, [](const race_judge_race &x) { return (double)x.resets; }, 0,
                                0, 1, 0));
    r->figures.push_back(figure("solver messages", r->races, messages,
                                [](const race_judge_race &x) { return (double)x.solver_messages; }, 0, 0, 1, 0));
    r->met = !r->races.empty();
    for (const race_judge_figure &g : r->figures) r->met = r->met && g.pooled_met() && g.worst_met();
}

// One race per clock with the same options but start_tick; the track is named by the part after
// its last slash.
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
        // A race that could not start still counts: robots is set so its finished share reads 0 of
        // that many.
        if (!race_judge_ride(o, &race)) race.robots = o.robots;   // nobody finished
        r.races.push_back(race);
    }
    race_run_plan_laps(o.level, &r.lines_first_lap, &r.lines_lap);   // the level's plan, as the last reset made it
    race_judge_pool(&r, race_judge_bars_of(o.track, o.level));
    return r;
}

// Index 0 is Novice, 1 Amateur, 2 Expert; for example medians 350, 320, 300 keep the order, and an
// Expert median of 0 fails.
bool race_judge_skill_order(const race_judge_result by_level[3]) {
    const float novice = by_level[0].median_race, amateur = by_level[1].median_race, expert = by_level[2].median_race;
    return expert > 0 && expert < amateur && amateur < novice;
}

// The bars, set from the spread measured over the race clocks 0 to 23000 (24 races of each
// track and level): a pooled bar below the least pooled figure of any six of those races, a floor
// below the worst race. The line's share differs by track and level; the rest are alike.
static const struct {
    const char *track;
    // One value per level, indexed by the level number.
    double near[3], near_floor[3];   // Novice, Amateur, Expert
} NEAR_BARS[] = {
    {"practice", {0.95, 0.95, 0.945}, {0.93, 0.92, 0.92}},
    {"hillside", {0.975, 0.96, 0.935}, {0.97, 0.955, 0.915}},
};

// The shared defaults, then the line's bars from the row whose name appears in the track path
// ("tracks/hillside" matches "hillside"); a level outside 0 to 2 or an unlisted track keeps the
// defaults.
race_judge_bars race_judge_bars_of(const char *track, int level) {
    // near, falls, laps within 1.5 x best, rated segments passed, finished: each bar, then floor
    race_judge_bars b = {0.95, 0.92, 0.05, 0.2, 0.95, 0.8, 0.8, 0.5, 0.97, 0.75};
    for (const auto &row : NEAR_BARS)
        if (strstr(track, row.track) && level >= 0 && level < 3) {
            b.near = row.near[level];
            b.near_floor = row.near_floor[level];
        }
    return b;
}

// The heading with the clocks, one line per race, the medians, then each figure with its verdicts.
void race_judge_print(const race_judge_result &r) {
    printf("%s %s, %d robots, %d laps, over %d race clocks (", r.track.c_str(), race_run_level_name(r.level), r.robots,
           r.laps, (int)r.races.size());
    for (size_t i = 0; i < r.races.size(); i++) printf("%s%d", i ? " " : "", r.races[i].clock);
    printf("):\n");
    for (const race_judge_race &x : r.races)
        printf("  race clock %d: %d of %d finished, within 4 ft %.3f, falls %d in %d laps, slow laps %d (slowest %.2f x "
               "best), passed %d of %d rated, least along %.1f ft, early %d, resets %d, solver messages %d\n",
               x.clock, x.finished, x.robots, share((double)x.near_ticks, (double)x.normal_ticks), x.falls, x.laps,
               x.slow_laps, x.worst_lap, x.passes, x.passes + x.failures, x.least_along, x.early, x.resets,
               x.solver_messages);
    printf("  median finish %.2f s, median first lap %.2f s, median later lap %.2f s\n", r.median_race, r.median_first,
           r.median_lap);
    for (const race_judge_figure &g : r.figures) race_judge_print_figure(g);
}

// digits sets the decimals of the pooled value, bar, worst and floor alike.
void race_judge_print_figure(const race_judge_figure &g) {
    const char *sense = g.at_most ? "at most" : "at least";
    printf("  %s %.*f (bar %s %.*f): %s; worst race %.*f at %d (floor %.*f): %s\n", g.name.c_str(), g.digits, g.pooled,
           sense, g.digits, g.bar, g.pooled_met() ? "met" : "MISSED", g.digits, g.worst, g.worst_clock, g.digits, g.floor,
           g.worst_met() ? "met" : "MISSED");
}
