// The line store's rows and the line files of the robots' levels.
#include "race/lines.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/console.h"
#include "core/empty_files.h"
#include "core/mem.h"
#include "core/partial_read.h"
#include "core/settings.h"
#include "core/stream.h"
#include "core/vfs.h"
#include "race/standings.h"
#include "race/timing.h"
#include "race/track.h"

int line_store_next_serial() {
    // Pre-increments the shared counter, so each call returns one more than the last.
    return ++line_store.serial_counter;
}

int line_row_used(int row) {
    line_slot *slots = line_store_row(row);
    int n = 0;
    // A null row counts as 0 used slots.
    for (int k = 0; slots && k < LINE_SLOTS_PER_SEGMENT; k++) n += slots[k].point_count >= 1;
    return n;
}

// ---- Reading ----------------------------------------------------------------------------------

// Passes and failures halved (the totals scaled with the passes) until they fit, then capped.
static void rescale_statistics(line_slot *t) {
    // There are at most 16 rounds. Each halves the passes and scales both totals to the new count,
    // dividing first so the product stays small. For example, 100000 passes with total_time_two
    // 300000000 become 50000 and 150000000, then 25000 and 75000000, and the loop stops. With 0 or
    // 1 passes only the failures halve, and the caps below bound what is left.
    for (int pass = 0; pass < 16; pass++) {
        if (!(t->total_time_two > LINE_TIME_MAX || t->passes > LINE_COUNT_MAX ||
              t->failures > LINE_COUNT_MAX))
            break;
        if (t->passes / 2 != 0) {
            t->total_time = t->total_time / t->passes * (t->passes / 2);
            t->total_time_two = t->total_time_two / t->passes * (t->passes / 2);
            t->passes /= 2;
        }
        t->failures /= 2;
    }
    if (t->total_time > LINE_TIME_MAX) t->total_time = LINE_TIME_MAX;
    if (t->total_time_two > LINE_TIME_MAX) t->total_time_two = LINE_TIME_MAX;
    if (t->passes > LINE_COUNT_MAX) t->passes = LINE_COUNT_MAX;
    if (t->failures > LINE_COUNT_MAX) t->failures = LINE_COUNT_MAX;
}

static bool statistics_sound(const line_slot *t) {
    const int times[4] = {t->recorded_time, t->recorded_time_two, t->best_time, t->best_time_two};
    for (int v : times)
        if (v < 0 || v > LINE_TIME_MAX) return false;
    // Passes, failures and totals need only be non-negative here, because rescale_statistics
    // bounds them afterwards.
    return t->passes >= 0 && t->failures >= 0 && t->total_time >= 0 && t->total_time_two >= 0;
}

static bool point_sound(const line_point &p) {
    const float v[5] = {p.x, p.y, p.z, p.speed, p.tilt};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    // Tilt is checked only for being finite.
    return std::fabs(p.x) <= LINE_COORD_MAX && std::fabs(p.y) <= LINE_COORD_MAX &&
           std::fabs(p.z) <= LINE_COORD_MAX && std::fabs(p.speed) <= LINE_SPEED_MAX;
}

// One slot of the file into t (null: read and thrown away): 1, or 0 for a bad record with *stop
// where reading stopped: the start of its statistics or of the point that did not read or check
// out.
static int read_slot(file_stream *s, line_slot *t, int32_t *stop) {
    line_slot v = {};
    *stop = partial_read_mark(s);
    int got = stream_scanf(s, " %d %d %d %d %d %d %d %d %d ", &v.point_count, &v.recorded_time,
                           &v.recorded_time_two, &v.passes, &v.best_time, &v.best_time_two,
                           &v.total_time, &v.total_time_two, &v.failures);
    // The point count is bounded before it sizes the allocation below.
    if (got != 9 || v.point_count < 1 || v.point_count > LINE_POINTS_MAX || !statistics_sound(&v))
        return 0;
    line_point *points = (line_point *)mem_alloc_or_die((size_t)v.point_count * sizeof(line_point));
    for (int i = 0; i < v.point_count; i++) {
        line_point &p = points[i];
        *stop = partial_read_mark(s);
        if (stream_scanf(s, " [ %f %f %f ] %f %f ", &p.x, &p.y, &p.z, &p.speed, &p.tilt) != 5 ||
            !point_sound(p)) {
            mem_free(points);
            return 0;
        }
    }
    // Without a target (slots past the row's room), the points are read only to move the stream
    // past them.
    if (!t) {
        mem_free(points);
        return 1;
    }
    rescale_statistics(&v);
    // The slot is cleared before v overwrites it. last_picked is read from it after the clear, and
    // v gets a fresh serial.
    line_slot_clear(t);
    v.points = points;
    v.last_picked = t->last_picked;
    v.serial = line_store_next_serial();
    *t = v;
    return 1;
}

int lines_read(file_stream *s, const char *name) {
    // The store is emptied first, so a header that does not match leaves it empty.
    line_store_clear();
    partial_read_begin(name);
    int rows = 0;
    if (stream_scanf(s, "ct03 %d ", &rows) != 1 || rows != line_store.row_count) {
        // Lines of other timing gates (or no line file at all): nothing of it is used, and it is
        // not written over either.
        if (partial_read_note(s, name, 0) > 0)
            console_printf("Warning: '%.900s' does not fit the track's timing gates; it is not used\n", name);
        return 0;
    }
    for (int r = 0; r < rows; r++) {
        int32_t mark = partial_read_mark(s);
        int n = 0;
        // A missing or negative slot count stops reading at the row's start; the rows before it
        // stay in the store.
        if (stream_scanf(s, " %d ", &n) != 1 || n < 0) {
            partial_read_stop(s, name, mark);
            break;
        }
        if (game_settings.debug_level) plyx_log("%d: %d\n", r, n);
        line_slot *row = line_store_row(r);
        bool bad = false;
        int32_t stop = 0;
        for (int k = 0; k < n && !bad; k++) {
            mark = partial_read_mark(s);
            bad = !read_slot(s, k < LINE_SLOTS_PER_SEGMENT ? &row[k] : nullptr, &stop);
            // Slots beyond the row's room are read past: the file holds more than is kept.
            if (!bad && k == LINE_SLOTS_PER_SEGMENT) partial_read_note(s, name, mark);
        }
        if (bad) {
            // Both the bad slot's start and the spot that failed are passed on. This row's slots
            // read before it stay in the store, and the function still returns 1 because the
            // header matched.
            partial_read_stop_at(s, name, mark, stop);
            break;
        }
    }
    return 1;
}

// ---- Writing ----------------------------------------------------------------------------------

int lines_write(file_stream *s) {
    // A failed write clears good, but writing goes on to the end.
    int good = stream_printf(s, "ct03 %d\n", line_store.row_count) >= 0;
    for (int r = 0; r < line_store.row_count; r++) {
        const line_slot *row = line_store_row(r);
        // The count comes from line_row_used, which applies the same point_count >= 1 test the
        // loop below uses to skip slots, so it matches the records that follow.
        if (stream_printf(s, "%d\n", line_row_used(r)) < 0) good = 0;
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
            const line_slot &t = row[k];
            if (t.point_count < 1) continue;
            if (stream_printf(s, "%d %d %d %d %d %d %d %d %d\n", t.point_count, t.recorded_time,
                              t.recorded_time_two, t.passes, t.best_time, t.best_time_two,
                              t.total_time, t.total_time_two, t.failures) < 0)
                good = 0;
            for (int i = 0; i < t.point_count; i++) {
                const line_point &p = t.points[i];
                // Points are written as "[x y z] speed tilt", which read_slot's " [ %f %f %f ] %f
                // %f " reads back; %f keeps six decimals.
                if (stream_printf(s, "[%f %f %f] %f %f\n", (double)p.x, (double)p.y, (double)p.z,
                                  (double)p.speed, (double)p.tilt) < 0)
                    good = 0;
            }
        }
    }
    return good;
}

const char *lines_file_name(int level) {
    static const char *const names[3] = {"lines_novice", "lines_amateur", "lines_expert"};
    return level >= 0 && level <= 2 ? names[level] : nullptr;
}

int autopilot_read_lines(int level) {
    line_store_clear();
    const char *file = lines_file_name(level);
    // The store is cleared before any check, so an unknown level, no track or no rows all leave it
    // empty.
    if (!file || !track_name || line_store.row_count <= 0) return 0;
    std::string name = std::string("@") + track_name + "/" + file;
    partial_read_begin(name.c_str());
    // An empty file in the home (a save cut short) must not hide the track's own lines.
    file_stream *s = stream_open_unless_empty(name.c_str());
    if (!s) return 0;
    int matched = lines_read(s, name.c_str());
    stream_close(s);
    return matched;
}

void autopilot_write_lines(int level) {
    const char *file = lines_file_name(level);
    // Saving happens only while learning is on and the track has timing gates and rows.
    if (!game_settings.autopilot_learning || !file || !track_name || timing_gates.count <= 0 ||
        line_store.row_count <= 0)
        return;
    std::string name = std::string("@") + track_name + "/" + file;
    // The lambda captures nothing and gets a null context; race_write_file's result is not used.
    race_write_file(name.c_str(), [](file_stream *s, void *) { return lines_write(s); }, nullptr);
}

void autopilot_load_lines(int level) {
    // Pruning runs whether or not the file matched; an empty store has no row with enough used
    // slots to prune.
    autopilot_read_lines(level);
    autopilot_prune_lines();
}

// ---- Worst line, crossing and pruning ----------------------------------------------------------

long long line_slot_score(const line_slot *t) {
    // With passes, the score is the mean total_time_two per pass plus the failures' share of
    // LINE_FAILURE_PENALTY: 12000 over 4 passes with 1 failure gives 3000 + 640/5 = 3128. Without
    // passes it is 5/4 of recorded_time_two, plus the whole penalty after any failure, so 3000
    // gives 3750.
    if (t->passes > 0)
        return (long long)t->total_time_two / t->passes +
               (long long)t->failures * LINE_FAILURE_PENALTY / ((long long)t->passes + t->failures);
    return 5LL * t->recorded_time_two / 4 + (t->failures > 0 ? LINE_FAILURE_PENALTY : 0);
}

int line_worst_slot(int row) {
    line_slot *slots = line_store_row(row);
    if (!slots) return -1;
    // Good slots are used ones with more passes than failures; while there are at most
    // LINE_GOOD_KEEP of them, none can be chosen.
    int good = 0;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++)
        good += slots[k].point_count >= 1 && slots[k].passes > slots[k].failures;
    int worst = -1;
    long long worst_score = 0;
    for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
        const line_slot &t = slots[k];
        if (t.point_count < 1) continue;
        if (good <= LINE_GOOD_KEEP && t.passes > t.failures) continue;
        long long score = line_slot_score(&t);
        bool lone = true;
        // A slot is lone when no other used slot's first point lies within 2 of its own (squared
        // distance under 4). Lone slots keep three quarters of their score, so they go less
        // readily.
        for (int m = 0; m < LINE_SLOTS_PER_SEGMENT && lone; m++) {
            const line_slot &o = slots[m];
            if (m == k || o.point_count < 1) continue;
            double dx = (double)o.points[0].x - t.points[0].x, dy = (double)o.points[0].y - t.points[0].y,
                   dz = (double)o.points[0].z - t.points[0].z;
            lone = dx * dx + dy * dy + dz * dz >= 4;
        }
        if (lone) score = score * 3 / 4;
        // The highest score wins; on a tie the lower index stays, and -1 means no slot qualified.
        if (worst < 0 || score > worst_score) {
            worst = k;
            worst_score = score;
        }
    }
    return worst;
}

static double side_of(const line_point *a, const line_point *b, const line_point *p,
                      const line_point *at) {
    // (a.z - b.z, b.x - a.x) is ab's normal in x-z, so the sign tells which side of line ab the
    // point p lies on, measured from at.
    return ((double)a->z - b->z) * ((double)p->x - at->x) + ((double)b->x - a->x) * ((double)p->z - at->z);
}

int autopilot_crosses_segment(const line_point *a, const line_point *b, const line_point *c,
                              const line_point *d) {
    bool c_positive = side_of(a, b, c, a) >= 0;
    // d is measured from b rather than a; both lie on the line, so the sign comes out the same.
    bool d_positive = side_of(a, b, d, b) >= 0;
    return c_positive != d_positive;
}

// The first victim's tie rule: 1 when slot b replaces slot a on an equal count.
static bool prune_prefers(const line_slot &a, const line_slot &b) {
    // A slot with passes replaces one without. Between two with passes, the lower mean
    // total_time_two replaces; between two without, the lower recorded_time_two does. Otherwise
    // the current victim stays.
    if (b.passes > 0 && a.passes <= 0) return true;
    if (b.passes > 0 && a.passes > 0) return b.total_time_two / b.passes < a.total_time_two / a.passes;
    if (b.passes <= 0 && a.passes <= 0) return b.recorded_time_two < a.recorded_time_two;
    return false;
}

void autopilot_prune_lines() {
    // Only first-lap rows, those below first_lap_timed, are pruned.
    for (int r = 0; r < timing_gates.first_lap_timed && r < line_store.row_count; r++) {
        line_slot *slots = line_store_row(r);
        int used = line_row_used(r);
        if (used < LINE_PRUNE_FROM) continue;
        // Clearing slots changes no other slot's points: the crossings are found once.
        uint64_t crossing[LINE_SLOTS_PER_SEGMENT];
        autopilot_crossing_matrix(r, crossing);
        // Each round clears up to two slots and lowers the tally by two without recounting. For
        // example, 46 used slots with LINE_PRUNE_FROM 44 give two rounds.
        for (; used >= LINE_PRUNE_FROM; used -= 2) {
            uint64_t lines = 0;
            // The mask is rebuilt each round, so cleared slots stop counting as crossings.
            for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++)
                if (slots[k].point_count >= 2) lines |= 1ULL << k;
            int victim = -1, victim_count = 0;
            for (int m = 0; m < LINE_SLOTS_PER_SEGMENT; m++) {
                if (slots[m].point_count < 2) continue;
                int count = std::popcount(crossing[m] & lines);
                // A slot that crosses no present line is never the first victim.
                if (count == 0) continue;
                if (victim < 0 || count > victim_count ||
                    (count == victim_count && prune_prefers(slots[victim], slots[m]))) {
                    victim = m;
                    victim_count = count;
                }
            }
            if (victim >= 0) line_slot_clear(&slots[victim]);
            // The second removal is the row's worst slot, chosen with the first victim already
            // cleared.
            int second = line_worst_slot(r);
            if (second >= 0) line_slot_clear(&slots[second]);
        }
    }
}
