// What each trackside camera follows under automatic tracking: the checkpoints it is picked for
// (the race switches to a checkpoint's camera as a rider heads for it, and keeps the camera
// through checkpoints of none), the stretches of course it then shows and how far they reach, and
// how near something on the ground comes to its sight lines over them.
#include <algorithm>
#include <cmath>

#include "tools/zrdatagen/trackgen.h"
#include "tools/zrdatagen/trackside.h"

static long wrap(const datagen_track &t, long i) {
    long n = (long)t.course.size();
    return ((i % n) + n) % n;
}

// The stretch from course index a forward to b.
static datagen_stretch forward(const datagen_track &t, long a, long b) {
    return {a, a + wrap(t, b - a)};
}

// The mean distance from (x, z) to the points of a stretch, feet.
static double mean_distance(const datagen_track &t, const datagen_stretch &s, double x, double z) {
    double sum = 0;
    for (long i = s.from; i <= s.to; i++) {
        datagen_xz p = datagen_course_feet(t, i);
        sum += std::hypot(p.x - x, p.z - z);
    }
    return sum / (double)(s.to - s.from + 1);
}

// How many course points behind the start line the deepest start place on the course stands
// (the places of the first `slots` riders: gate k mod G, row k div G).
static long grid_depth(const datagen_track &t, const datagen_timing &timing, double half, int slots) {
    const long start = datagen_start_line_index(t), n = (long)t.course.size();
    long deepest = 0;
    for (int k = 0; k < slots; k++) {
        datagen_xz p = datagen_start_place(timing, k);
        long by = 0;
        double nearest = 1e30;
        for (long i = 0; i < n; i++) {
            datagen_xz c = datagen_course_feet(t, i);
            double d = std::hypot(p.x - c.x, p.z - c.z);
            if (d < nearest) nearest = d, by = i;
        }
        long behind = wrap(t, start - by);
        if (nearest <= half && behind < n / 2 && behind > deepest) deepest = behind;
    }
    return deepest;
}

void datagen_camera_coverage(const datagen_track &t, const datagen_timing &timing, double half, int slots,
                             datagen_trackside *s, const datagen_camera_sees &sees) {
    const size_t cameras = s->cameras.size(), lap = timing.lap.size();
    s->camera_gates.assign(cameras, {});
    s->camera_stretches.assign(cameras, {});
    if (cameras == 0) return;
    // Each camera watches its own stretch of course either way.
    for (size_t c = 0; c < cameras; c++)
        s->camera_stretches[c].push_back({s->camera_course[c] - DATAGEN_CAMERA_WATCH,
                                          s->camera_course[c] + DATAGEN_CAMERA_WATCH});
    // Each checkpoint goes to the camera nearest the stretch that leads to it from the one before
    // in the lap, of those that see the riders along it (all, when none does); the first lap's
    // first stretch starts behind the start grid.
    for (size_t p = 0; p < lap; p++) {
        int to = timing.lap[p] % DATAGEN_NO_SEGMENT, from = timing.lap[(p + lap - 1) % lap] % DATAGEN_NO_SEGMENT;
        std::vector<datagen_stretch> stretches = {forward(t, timing.checkpoints[(size_t)from].course_index,
                                                          timing.checkpoints[(size_t)to].course_index)};
        if (p == 0) {
            long back = datagen_start_line_index(t) - grid_depth(t, timing, half, slots);
            stretches.push_back(forward(t, back, timing.checkpoints[(size_t)to].course_index));
        }
        std::vector<std::pair<double, size_t>> nearest;
        for (size_t c = 0; c < cameras; c++)
            nearest.push_back({mean_distance(t, stretches[0], s->cameras[c].x16 / 16.0, s->cameras[c].z16 / 16.0), c});
        std::sort(nearest.begin(), nearest.end());
        size_t best = nearest[0].second;
        for (const auto &[distance, c] : nearest)
            if (!sees || std::all_of(stretches.begin(), stretches.end(),
                                     [&, c = c](const datagen_stretch &st) { return sees(c, st); })) {
                best = c;
                break;
            }
        s->camera_gates[best].push_back(to);
        for (const datagen_stretch &st : stretches) s->camera_stretches[best].push_back(st);
    }
    for (std::vector<int> &gates : s->camera_gates) std::sort(gates.begin(), gates.end());
    s->camera_reach.assign(cameras, 0);
    for (size_t c = 0; c < cameras; c++)
        for (const datagen_stretch &stretch : s->camera_stretches[c])
            for (long i = stretch.from; i <= stretch.to; i++) {
                datagen_xz p = datagen_course_feet(t, i);
                s->camera_reach[c] = std::max(s->camera_reach[c], std::hypot(p.x - s->cameras[c].x16 / 16.0,
                                                                             p.z - s->cameras[c].z16 / 16.0));
            }
}

// The distance from (x, z) to the segment from a to b, feet.
static double segment_distance(double x, double z, datagen_xz a, datagen_xz b) {
    double dx = b.x - a.x, dz = b.z - a.z, l2 = dx * dx + dz * dz;
    double f = l2 > 0 ? ((x - a.x) * dx + (z - a.z) * dz) / l2 : 0;
    f = f < 0 ? 0 : f > 1 ? 1 : f;
    double ex = a.x + f * dx - x, ez = a.z + f * dz - z;
    return std::sqrt(ex * ex + ez * ez);
}

double datagen_camera_view_clearance(const datagen_track &t, const datagen_trackside &s, size_t c, double half,
                                     double x, double z, double radius) {
    datagen_xz eye = {s.cameras[c].x16 / 16.0, s.cameras[c].z16 / 16.0};
    double nearest = 1e30;
    for (const datagen_stretch &stretch : s.camera_stretches[c])
        for (long i = stretch.from; i <= stretch.to; i++) {
            datagen_xz p = datagen_course_feet(t, i), d = datagen_course_tangent(t, i);
            for (double side : {0.0, -half, half}) {
                datagen_xz target = {p.x - d.z * side, p.z + d.x * side};
                nearest = std::min(nearest, segment_distance(x, z, eye, target) - radius);
            }
        }
    return nearest;
}
