// Geometry of learned lines: the circle through three points, the join of one line to the next,
// and a frame's progress along a line.
#include <cmath>
#include <cstdio>

#include "race/lines.h"
#include "race/timing.h"

// The centre is m + t·u, where m is the midpoint of ab and u is ab turned a quarter turn, so it
// lies on ab's perpendicular bisector; t is chosen so that it is also equally far from b and c.
// Example: a=(0,0), b=(2,0), c=(2,2) in x-z give t=-0.5 and centre (1,1), √2 from each point.
line_centre autopilot_circle_through_points(const line_point *a, const line_point *b, const line_point *c) {
    double mx = ((double)a->x + b->x) / 2, mz = ((double)a->z + b->z) / 2;
    double ux = (double)b->z - a->z, uz = (double)a->x - b->x;
    double ex = ((double)c->x - b->x) / 2, ez = ((double)c->z - b->z) / 2;
    double nx = ((double)b->x + c->x) / 2, nz = ((double)b->z + c->z) / 2;
    double eu = ex * ux + ez * uz;
    // When bc is at right angles to u (a, b and c in one line), the division is skipped and t is
    // fixed, which puts the centre far out along the bisector.
    double t = std::fabs(eu) <= 0.000001 ? 1000000.0 : ((ex * nx + ez * nz) - (ex * mx + ez * mz)) / eu;
    return {mx + t * ux, (double)a->y, mz + t * uz};
}

double line_distance_xz(const line_centre &o, const line_point &p) {
    double dx = (double)p.x - o.x, dz = (double)p.z - o.z;
    return std::sqrt(dx * dx + dz * dz);
}

int autopilot_slots_connect(const line_slot *i, const line_slot *j) {
    // The arc needs i's last three points and j's first step needs two, so shorter slots never
    // connect.
    if (i->point_count < 3 || j->point_count < 2) return 0;
    const line_point *e = i->points + i->point_count - 3;
    line_centre o = autopilot_circle_through_points(&e[0], &e[1], &e[2]);
    double r = line_distance_xz(o, e[2]);
    // If i ends at 40 ft/s and j starts at 20, then 20 + 15 < 40 and the join is rejected; a start
    // of 25 passes.
    if (std::fabs((double)j->points[0].speed) + LINE_JOIN_SLOWER < std::fabs((double)e[2].speed)) return 0;
    double d1 = line_distance_xz(o, j->points[0]), d2 = line_distance_xz(o, j->points[1]);
    if (d1 < std::fmax(r - LINE_JOIN_BAND, 0.0) || d1 > r + LINE_JOIN_BAND) return 0;
    // Both of j's first two points must sit at nearly the same radius, so that its first step runs
    // along the arc and not toward or away from the centre.
    return std::fabs(d2 - d1) <= LINE_JOIN_ALONG;
}

// The signed distance of the point ahead of the frame along its forward axis.
static double ahead_of(const line_point &p, const float position[3], const float forward[3]) {
    return ((double)p.x - position[0]) * forward[0] + ((double)p.y - position[1]) * forward[1] +
           ((double)p.z - position[2]) * forward[2];
}

float autopilot_line_progress(const line_point *points, int n, int target, const float position[3],
                              const float forward[3]) {
    if (!points || n <= 0) return 0;
    int start = target - 1;
    if (start > n - 1) start = n - 1;
    if (start < 0) start = 0;
    // The search starts at the point before target, clamped into 0..n-1, and walks back while that
    // point is still ahead of the frame or level with it.
    int k = start;
    while (k > 0 && ahead_of(points[k], position, forward) >= 0) k--;
    double progress = k + 1;
    // A fraction is added only when the walk moved: point k+1 is then ahead, and f places the
    // crossing between k and k+1. For example, da=-1 and db=3 give f=0.25 and progress k+1.25. If
    // the walk stops at point 0 while it is still ahead, f is negative and clamps to 0.
    if (k != start && k + 1 < n) {
        double da = ahead_of(points[k], position, forward), db = ahead_of(points[k + 1], position, forward);
        double span = db - da;
        double f = std::fabs(span) >= 1e-6 ? -da / span : 0;   // points level with each other: 0
        progress += std::fmin(std::fmax(f, 0.0), 1.0);
    }
    return (float)progress;
}

int line_row_after(int row) {
    int f = timing_gates.first_lap_timed, rows = line_store.row_count;
    if (row < 0 || row >= rows) return -1;
    // With first_lap_timed 3 and 10 rows, rows 2 and 9 both lead to row 3. When there is no
    // normal-lap row, the last row wraps to 0.
    if (row == f - 1 || row == rows - 1) return f < rows ? f : 0;
    return row + 1;
}

static int joins_some(const line_slot *from, int row) {
    const line_slot *next = line_store_row(row);
    for (int k = 0; next && k < LINE_SLOTS_PER_SEGMENT; k++)
        if (next[k].point_count > 0 && autopilot_slots_connect(from, &next[k])) return 1;
    return 0;
}

int autopilot_check_joins(char *problem, int size) {
    for (int r = 0; r < line_store.row_count; r++) {
        const line_slot *row = line_store_row(r);
        int next = line_row_after(r);
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
            if (row[k].point_count == 0 || joins_some(&row[k], next)) continue;
            snprintf(problem, (size_t)size, "row %d slot %d joins no slot of row %d", r, k, next);
            return 0;
        }
    }
    // The second pass starts at row 1, so slots of row 0 are never checked for a predecessor.
    for (int r = 1; r < line_store.row_count; r++) {
        const line_slot *row = line_store_row(r);
        for (int k = 0; k < LINE_SLOTS_PER_SEGMENT; k++) {
            if (row[k].point_count == 0) continue;
            bool reached = false;
            // More than one row can lead to r (both lap ends lead to the first normal-lap row), so
            // every row is tested through line_row_after.
            for (int p = 0; p < line_store.row_count && !reached; p++) {
                if (line_row_after(p) != r) continue;
                const line_slot *before = line_store_row(p);
                for (int m = 0; m < LINE_SLOTS_PER_SEGMENT && !reached; m++)
                    reached = before[m].point_count > 0 && autopilot_slots_connect(&before[m], &row[k]);
            }
            if (!reached) {
                snprintf(problem, (size_t)size, "row %d slot %d is reached from no row before it", r, k);
                return 0;
            }
        }
    }
    return 1;
}
