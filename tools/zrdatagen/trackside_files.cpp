// Each stock track's "statues", "billboards", "cameras" and "flaggers", placed from its course:
// stacks of bales outside the main corners, banners and flags along the start straight,
// spectators by the start and the jumps, trees on the grass away from the course, cameras outside
// corners and jumps. Positions are sixteenths of a foot; numbers are written as the game writes
// them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <utility>

#include "tools/zrdatagen/datagen.h"
#include "tools/zrdatagen/trackgen.h"
#include "tools/zrdatagen/trackside.h"

namespace {
// What differs between the tracks.
struct trackside_plan {
    datagen_track_plan plan;
    std::vector<int> bale_corners;
    int bale_reach;                  // course points either side of the corner's apex
    int banners, banner_from, trees, spectators, flags, checkpoints;   // banner_from: points past the start line
    std::vector<int> camera_corners;
    std::vector<int> camera_jumps;   // features
    bool tent, flaggers;
};
}  // namespace

static long wrap(const datagen_track &t, long i) {
    long n = (long)t.course.size();
    return ((i % n) + n) % n;
}

static datagen_course_point at(const datagen_track &t, long i) {
    return t.course[(size_t)wrap(t, i)];
}

// The direction of travel at course point i, in sixteenths of a sample, and its length.
static void direction(const datagen_track &t, long i, long *dx, long *dz, long *length) {
    datagen_course_point a = at(t, i - 3), b = at(t, i + 3);
    *dx = b.x - a.x;
    *dz = b.z - a.z;
    *length = datagen_isqrt((long long)*dx * *dx + (long long)*dz * *dz);
    if (*length == 0) *length = 1;
}

// Course point i moved side feet across the course: positive to the right of travel.
static datagen_place across(const datagen_track &t, long i, long side_feet) {
    long dx, dz, length;
    direction(t, i, &dx, &dz, &length);
    datagen_course_point p = at(t, i);
    datagen_place out;
    out.x16 = p.x * t.spacing - side_feet * 16 * dz / length;
    out.z16 = p.z * t.spacing + side_feet * 16 * dx / length;
    out.yaw = 0;
    return out;
}

// An angle rounded to 1/4096 rad, so libm's last bit never shows.
static double rounded(double a) {
    return std::round(a * 4096) / 4096;
}

// The yaw that turns a statue's front (+z) from place p towards course point i.
static double facing_yaw(const datagen_track &t, long i, const datagen_place &p) {
    datagen_course_point c = at(t, i);
    return rounded(std::atan2((double)(c.x * t.spacing - p.x16), (double)(c.z * t.spacing - p.z16)));
}

// Upright, keeping the turn: the same angle at or below -2 pi.
static double upright(double yaw) {
    return rounded(yaw <= 0 ? yaw - 2 * M_PI : yaw - 4 * M_PI);
}

// +1 when the outside of the turn at i is to the right of travel, else -1.
static long outside_sign(const datagen_track &t, long i) {
    long ax, az, bx, bz, l;
    direction(t, i - 12, &ax, &az, &l);
    direction(t, i + 12, &bx, &bz, &l);
    long long turn = (long long)ax * bz - (long long)az * bx;
    return turn > 0 ? -1 : 1;
}

static long feature_start(const datagen_track &t, const datagen_feature &f) {
    return t.straight_start[(size_t)f.segment] + f.offset;
}

static long feature_end(const datagen_track &t, const datagen_feature &f) {
    return feature_start(t, f) + f.knots.back().first / 16;
}

// The course index of checkpoint j: the first 6 ft behind the start line, the rest spread
// evenly round the course in race direction.
// The two checkpoints of the track's timing gates nearest course index i, along the course.
static std::vector<int> nearest_checkpoints(const datagen_track &t, long i,
                                            const std::vector<datagen_checkpoint> &checkpoints) {
    long n = (long)t.course.size();
    int count = (int)checkpoints.size();
    int best[2] = {-1, -1};
    long best_d[2] = {n, n};
    for (int j = 0; j < count; j++) {
        long d = wrap(t, checkpoints[(size_t)j].course_index - i);
        d = d < n - d ? d : n - d;
        if (d < best_d[0]) {
            best[1] = best[0], best_d[1] = best_d[0];
            best[0] = j, best_d[0] = d;
        } else if (d < best_d[1]) {
            best[1] = j, best_d[1] = d;
        }
    }
    return {best[0] < best[1] ? best[0] : best[1], best[0] < best[1] ? best[1] : best[0]};
}

// A bale's length, and how far outside the course's edge the middle of a row's stacks stands, ft.
constexpr long BALE_LENGTH16 = 47;   // a sixteenth short of 3 ft: neighbours overlap, never part
constexpr long BALE_OFFSET = 5;

// Stacks of bales end to end along the line side feet across the course from course point first
// to last: each spans a chord of the line from where the last one ended, turned along it, so
// nothing passes between two of them. A stack is one statue, DATAGEN_BALE_STACK bales high, so on
// a slope its bales tilt together and each sits square on the one below. The rows stand on the
// outer slope of the corners' banks: a single bale's top there is at a wheel's axle as the bike
// comes off the bank, and its rounded edge lifts the wheel over it; two high, the rider still
// clears the top and the wheels climb the face with the throttle open. Three high, the row meets
// the wheels with its face and the rider's body with its top.
static void bale_row(const datagen_track &t, long first, long last, long side, std::vector<datagen_place> *stacks) {
    std::vector<datagen_place> line;
    for (long i = first; i <= last; i++) line.push_back(across(t, i, side));
    auto distance = [](double x0, double z0, double x1, double z1) { return std::hypot(x1 - x0, z1 - z0); };
    double x = (double)line[0].x16, z = (double)line[0].z16;
    size_t j = 1;
    while (j < line.size()) {
        // The first line point at least a bale's length away, then back along its segment to the
        // point exactly that far (the distance grows along the segment).
        while (j < line.size() && distance(x, z, (double)line[j].x16, (double)line[j].z16) < BALE_LENGTH16) j++;
        if (j == line.size()) break;
        double ax = (double)line[j - 1].x16, az = (double)line[j - 1].z16, bx = (double)line[j].x16,
               bz = (double)line[j].z16, lo = 0, hi = 1;
        for (int step = 0; step < 40; step++) {
            double m = (lo + hi) / 2;
            if (distance(x, z, ax + (bx - ax) * m, az + (bz - az) * m) < BALE_LENGTH16)
                lo = m;
            else
                hi = m;
        }
        double ex = ax + (bx - ax) * hi, ez = az + (bz - az) * hi;
        datagen_place stack;
        stack.x16 = std::lround((x + ex) / 2);
        stack.z16 = std::lround((z + ez) / 2);
        stack.yaw = rounded(std::atan2(-(ez - z), ex - x));
        stacks->push_back(stack);
        x = ex;
        z = ez;
    }
}

static trackside_plan plan_of(bool hillside) {
    if (hillside)
        return {datagen_hillside_plan(), {2, 3, 4, 6, 8, 9}, 11, 8, 110, 150, 12, 10, DATAGEN_HILLSIDE_CHECKPOINTS,
                {1, 3, 4, 6, 8, 11}, {0, 1}, true, true};
    return {datagen_practice_plan(), {1, 2}, 9, 2, 14, 20, 4, 4, DATAGEN_PRACTICE_CHECKPOINTS, {1, 3}, {0}, false, false};
}

// The n-th tree's height: 24 to 39 ft for a broadleaf (kind 1), 6 ft more for a pine (kind 0).
static double tree_size(size_t n, int kind) {
    double size = 24 + (double)(datagen_hash(321, (long)n, 0) % 16);
    return kind ? size : size + 6;
}

// Its width: a broadleaf as wide as high, a pine half as wide.
static double tree_width(size_t n, int kind) {
    return kind ? tree_size(n, kind) : tree_size(n, kind) * 0.5;
}

// Trees on grass at least 40 ft from every course point, from seeded integer noise; none ahead of
// the start line within 110 ft (70 degrees either side of the straight), so the sky stays open
// above the riders at the gates, and none within reach of a camera or across its view of the
// course it shows (half the course's width, `half`, either side of the centreline).
static void place_trees(const datagen_track &t, int count, double half, datagen_trackside *s) {
    const long n = t.n, q = 1L << t.k, extent16 = (n - 1) * t.spacing * 16;
    const datagen_xz start = datagen_course_feet(t, datagen_start_line_index(t));
    const datagen_xz ahead = datagen_course_tangent(t, datagen_start_line_index(t));
    for (uint32_t k = 0; (int)s->trees.size() < count && k < 200000; k++) {
        long x16 = 64 * 16 + (long)(datagen_hash(301, k, 0) % (uint32_t)(extent16 - 128 * 16));
        long z16 = 64 * 16 + (long)(datagen_hash(301, k, 1) % (uint32_t)(extent16 - 128 * 16));
        long tx = x16 / (16 * t.spacing) / 2, tz = z16 / (16 * t.spacing) / 2;
        if (tx >= q || tz >= q || t.tile_map[(size_t)(tx + q * tz)] != 1) continue;
        bool clear = true;
        for (size_t i = 0; clear && i < t.course.size(); i += 2) {
            long long dx = x16 - t.course[i].x * t.spacing, dz = z16 - t.course[i].z * t.spacing;
            clear = dx * dx + dz * dz >= (long long)(42 * 16) * (42 * 16);
        }
        double sx = x16 / 16.0 - start.x, sz = z16 / 16.0 - start.z;
        double d2 = sx * sx + sz * sz, along = sx * ahead.x + sz * ahead.z;
        bool in_view = d2 < 110.0 * 110 && along > 0 && along * along > d2 * (0.342 * 0.342);
        int kind = (int)(datagen_hash(302, k, 0) % 3 == 0);
        double radius = tree_width(s->trees.size(), kind) / 2;
        for (size_t c = 0; clear && !in_view && c < s->cameras.size(); c++) {
            double cx = x16 / 16.0 - s->cameras[c].x16 / 16.0, cz = z16 / 16.0 - s->cameras[c].z16 / 16.0;
            in_view = cx * cx + cz * cz < DATAGEN_CAMERA_TREE_CLEAR * DATAGEN_CAMERA_TREE_CLEAR ||
                      datagen_camera_view_clearance(t, *s, c, half, x16 / 16.0, z16 / 16.0, radius) < 2;
        }
        if (!clear || in_view) continue;
        s->trees.push_back({x16 & ~15L, z16 & ~15L, 0});
        s->tree_kinds.push_back(kind);
    }
}

// 1 when (x16, z16) lies inside the course's loop: a ray toward +x crosses it an odd number of
// times (integers only).
static bool inside_loop(const datagen_track &t, long x16, long z16) {
    bool inside = false;
    size_t n = t.course.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        long long ax = t.course[i].x * t.spacing, az = t.course[i].z * t.spacing;
        long long bx = t.course[j].x * t.spacing, bz = t.course[j].z * t.spacing;
        if ((az > z16) == (bz > z16)) continue;
        // The crossing's x lies past x16.
        long long lhs = (x16 - ax) * (bz - az), rhs = (z16 - az) * (bx - ax);
        if (bz > az ? rhs > lhs : rhs < lhs) inside = !inside;
    }
    return inside;
}

// The square of the distance from (x16, z16) to the nearest course point, in 1/256 ft^2.
static long long course_distance2(const datagen_track &t, long x16, long z16) {
    long long best = -1;
    for (const datagen_course_point &p : t.course) {
        long long dx = x16 - p.x * t.spacing, dz = z16 - p.z * t.spacing, d = dx * dx + dz * dz;
        if (best < 0 || d < best) best = d;
    }
    return best;
}

namespace {
struct camera_place {
    datagen_place place;
    long at;
};
}  // namespace

// Whether course point i runs along the field's edge: a camera there may stand inside the loop.
static bool along_field_edge(const datagen_track &t, long half, long i) {
    const double extent = (double)(t.n - 1) * t.spacing, room = (double)(half + DATAGEN_CAMERA_OUT + 8);
    datagen_xz by = datagen_course_feet(t, i);
    return by.x < room || by.z < room || by.x > extent - room || by.z > extent - room;
}

// The places a camera may stand by course point i, in the order tried: DATAGEN_CAMERA_OUT ft from
// the course's edge, on the field and no nearer any other stretch of the course; outside the
// course's loop (at a corner first on the outside of the turn, unless the corner turns against
// the loop), moved at most 80 ft along the course for room; then, moved up to 120 ft, outside or,
// where the course runs along the field's edge, inside the loop. Each with the course point it
// stands by; when none is, the place outside the turn at i.
static std::vector<camera_place> camera_places(const datagen_track &t, long half, long i) {
    const long extent16 = (t.n - 1) * t.spacing * 16, margin16 = 8 * 16;
    const long long reach = (half + DATAGEN_CAMERA_OUT - 1) * 16;
    std::vector<camera_place> out;
    for (int pass = 0; pass < 2; pass++)
        for (long step = 0; step <= (pass ? 60 : 40); step++) {
            long j = i + (step % 2 ? -(step + 1) : step);   // i, i - 2, i + 2, i - 4, ...
            long first = outside_sign(t, j);
            for (long side : {first, -first}) {
                datagen_place p = across(t, j, side * (half + DATAGEN_CAMERA_OUT));
                bool inside = inside_loop(t, p.x16, p.z16);
                if (pass == 0 ? inside : !inside && step <= 40) continue;   // outside, then what is left
                if (p.x16 < margin16 || p.z16 < margin16 || p.x16 > extent16 - margin16 ||
                    p.z16 > extent16 - margin16 || course_distance2(t, p.x16, p.z16) < reach * reach ||
                    (inside && !along_field_edge(t, half, j)))
                    continue;
                out.push_back({p, wrap(t, j)});
            }
        }
    if (out.empty()) out.push_back({across(t, i, outside_sign(t, i) * (half + DATAGEN_CAMERA_OUT)), wrap(t, i)});
    return out;
}

// The cameras by the given course points, each at the first of its places from which it sees the
// riders along the course either way of it over the ground and clear of the statues and
// billboards, and then along every stretch it is dealt. The stretches each camera shows depend on
// where all stand: a stretch that no camera sees from where it stands moves the camera it went to,
// or else the camera nearest it that can, to its first place that sees both its own stretch and
// that one, and the stretches are dealt again.
static void place_cameras(const datagen_track &t, const datagen_timing &timing, long half,
                          const std::vector<long> &points, datagen_trackside *s) {
    const datagen_ground ground(t);
    const std::vector<datagen_sight_screen> screens = datagen_sight_screens(ground, *s);
    std::vector<std::vector<camera_place>> places;
    for (long i : points) places.push_back(camera_places(t, half, i));
    // What each place of each camera sees, remembered as the stretches are dealt again.
    std::map<std::tuple<size_t, size_t, long, long>, bool> seen;
    auto sees = [&](size_t c, size_t k, const datagen_stretch &st) {
        auto key = std::make_tuple(c, k, st.from, st.to);
        auto known = seen.find(key);
        if (known == seen.end())
            known = seen.emplace(key, datagen_camera_sees_stretch(t, ground, places[c][k].place, (double)half, screens, st))
                        .first;
        return known->second;
    };
    auto own = [&](size_t c, size_t k) {
        return datagen_stretch{places[c][k].at - DATAGEN_CAMERA_WATCH, places[c][k].at + DATAGEN_CAMERA_WATCH};
    };
    std::vector<size_t> chosen(points.size(), 0);
    for (size_t c = 0; c < points.size(); c++)
        for (size_t k = 0; k < places[c].size(); k++)
            if (sees(c, k, own(c, k))) {
                chosen[c] = k;
                break;
            }
    for (int round = 0; round < 64; round++) {
        s->cameras.clear();
        s->camera_course.clear();
        for (size_t c = 0; c < points.size(); c++) {
            s->cameras.push_back(places[c][chosen[c]].place);
            s->camera_course.push_back(places[c][chosen[c]].at);
        }
        datagen_camera_coverage(t, timing, (double)half, DATAGEN_START_SLOTS, s,
                                [&](size_t c, const datagen_stretch &st) { return sees(c, chosen[c], st); });
        // The first stretch a camera does not see.
        size_t holder = points.size();
        datagen_stretch unseen = {0, 0};
        for (size_t c = 0; holder == points.size() && c < points.size(); c++)
            for (const datagen_stretch &st : s->camera_stretches[c])
                if (!sees(c, chosen[c], st)) {
                    holder = c, unseen = st;
                    break;
                }
        if (holder == points.size()) return;
        // The camera holding it, then the others, nearest the stretch first.
        std::vector<std::pair<double, size_t>> order;
        for (size_t c = 0; c < points.size(); c++) {
            const datagen_xz mid = datagen_course_feet(t, (unseen.from + unseen.to) / 2);
            const double d = std::hypot(s->cameras[c].x16 / 16.0 - mid.x, s->cameras[c].z16 / 16.0 - mid.z);
            order.push_back({c == holder ? -1.0 : d, c});
        }
        std::sort(order.begin(), order.end());
        bool moved = false;
        for (size_t o = 0; !moved && o < order.size(); o++) {
            const size_t c = order[o].second;
            for (size_t k = 0; !moved && k < places[c].size(); k++)
                if (k != chosen[c] && sees(c, k, own(c, k)) && sees(c, k, unseen)) chosen[c] = k, moved = true;
        }
        // None can: the self-check names the camera.
        if (!moved) return;
    }
}

static datagen_trackside trackside_made(const datagen_track &t, bool hillside) {
    trackside_plan p = plan_of(hillside);
    const datagen_timing &timing = hillside ? datagen_hillside_timing() : datagen_practice_timing();
    const long half = p.plan.half_width * t.spacing / 16;   // feet from the centreline to the edge
    const long start = datagen_start_line_index(t);
    datagen_trackside s;
    s.windsock = across(t, start - 25, -(half + 30));
    s.windsock.yaw = -7.5;

    // Banners both sides of the start straight, DATAGEN_BANNER_CLEAR ft outside the edge, facing
    // the course: the start pack spreads wider than the course, and a rider touching a pole falls.
    for (int b = 0; b < p.banners; b++) {
        long i = start + p.banner_from + (b / 2) * 9;
        datagen_place place = across(t, i, (b % 2 ? 1 : -1) * (half + DATAGEN_BANNER_CLEAR));
        place.yaw = upright(facing_yaw(t, i, place));
        s.banners.push_back(place);
    }
    if (p.tent) {
        datagen_place tent = across(t, start - 40, half + 60);
        tent.yaw = upright(facing_yaw(t, start - 40, tent));
        s.tents.push_back(tent);
    }
    // Rows of bale stacks along the outside edge of the corners, tilted to the ground.
    for (int c : p.bale_corners) {
        long a = datagen_course_apex(t, p.plan.corners[(size_t)c]);
        bale_row(t, a - p.bale_reach, a + p.bale_reach, outside_sign(t, a) * (half + BALE_OFFSET), &s.bale_stacks);
    }
    // Flags both sides of the start line; spectators by the start, then by the jumps.
    for (int f = 0; f < p.flags; f++) s.flags.push_back(across(t, start - 6 + (f / 2) * 6, (f % 2 ? 1 : -1) * (half + 3)));
    for (int g = 0; g < p.spectators; g++) {
        long i = start + 4 + g * 5, side = g % 2 ? 1 : -1;
        if (g >= 4) {
            const datagen_feature &f = p.plan.features[(size_t)((g - 4) / 4 % 2)];
            i = (g % 4 < 2 ? feature_start(t, f) : feature_end(t, f)) + (g % 2) * 4;
        }
        s.spectators.push_back(across(t, i, side * (half + 15 + (long)(datagen_hash(311, g, 0) % 11))));
    }
    s.flaggers = p.flaggers;
    if (p.flaggers) {
        // The starter stands beside gate 0's end of the gate row, a little ahead of it, in view of
        // the riders behind it, and walks off back and away from the course; the lap flagger
        // stands at the line on the far side. The flag marshals at the jumps stand on the inside of
        // the course's turn there, across the course from the cameras, which stand outside it: a
        // marshal beside the course on a camera's side stands in its view of the riders.
        s.start_flagger = across(t, start + 3, -(half + 5));
        s.start_flagger_end = across(t, start - 12, -(half + 30));
        s.lap_flagger = across(t, start - 3, half + 5);
        for (int j = 0; j < 2; j++) {
            const datagen_feature &f = p.plan.features[(size_t)j];
            for (long i : {feature_start(t, f) - 4, feature_end(t, f) + 4}) {
                s.gate_flaggers.push_back(across(t, i, -outside_sign(t, i) * (half + 6)));
                s.gate_flagger_checkpoints.push_back(nearest_checkpoints(t, i, timing.checkpoints));
            }
        }
    }
    // Cameras 12 ft up, 40 ft outside the course by corners and jumps, each picked for the
    // checkpoints whose stretches it stands nearest and seeing the riders there clear of the
    // statues and billboards placed above; the trees keep out of their views.
    std::vector<long> camera_points;
    for (int c : p.camera_corners) camera_points.push_back(datagen_course_apex(t, p.plan.corners[(size_t)c]));
    for (int j : p.camera_jumps) camera_points.push_back(feature_start(t, p.plan.features[(size_t)j]) + 10);
    place_cameras(t, timing, half, camera_points, &s);
    place_trees(t, p.trees, (double)half, &s);

    return s;
}

// Placing the cameras tries their places in turn, so each stock track's trackside is made once.
datagen_trackside datagen_trackside_of(const datagen_track &t, bool hillside) {
    if (&t != &datagen_practice_track() && &t != &datagen_hillside_track()) return trackside_made(t, hillside);
    static std::map<std::pair<const datagen_track *, bool>, datagen_trackside> made;
    auto at = made.find({&t, hillside});
    if (at == made.end()) at = made.emplace(std::make_pair(&t, hillside), trackside_made(t, hillside)).first;
    return at->second;
}

// "" or the first banner whose nearest pole stands within DATAGEN_BANNER_CLEAR - 1 ft of the
// course's edge anywhere along the course (the poles stand 6 ft either side of the banner's
// middle, along the course).
static std::string banner_check(const datagen_track &t, bool hillside) {
    const double half = (double)plan_of(hillside).plan.half_width * t.spacing / 16;
    datagen_trackside s = datagen_trackside_of(t, hillside);
    for (size_t b = 0; b < s.banners.size(); b++) {
        const datagen_place &p = s.banners[b];
        for (double side : {-6.0, 6.0}) {
            double x = p.x16 / 16.0 + side * std::cos(p.yaw), z = p.z16 / 16.0 - side * std::sin(p.yaw);
            for (long i = 0; i < (long)t.course.size(); i++) {
                datagen_xz c = datagen_course_feet(t, i);
                if (std::hypot(x - c.x, z - c.z) < half + DATAGEN_BANNER_CLEAR - 1)
                    return std::string(hillside ? "hillside" : "practice") + " banner " + std::to_string(b) +
                           " stands by the course";
            }
        }
    }
    return "";
}

// "" or the first camera off the field, inside the course's loop, nearer the course's edge than
// DATAGEN_CAMERA_OUT - 1 ft, or with a tree near it or across its view of what it shows.
static std::string camera_check(const datagen_track &t, bool hillside) {
    const double half = (double)plan_of(hillside).plan.half_width * t.spacing / 16;
    const double extent = (double)(t.n - 1) * t.spacing;
    datagen_trackside s = datagen_trackside_of(t, hillside);
    const datagen_ground ground(t);
    const std::vector<datagen_sight_screen> screens = datagen_sight_screens(ground, s);
    for (size_t c = 0; c < s.cameras.size(); c++) {
        std::string name = std::string(hillside ? "hillside" : "practice") + " camera " + std::to_string(c + 1);
        const datagen_place &p = s.cameras[c];
        double x = p.x16 / 16.0, z = p.z16 / 16.0;
        if (x < 0 || z < 0 || x > extent || z > extent) return name + " stands off the field";
        // Inside the course's loop only where the course runs along the field's edge.
        if (inside_loop(t, p.x16, p.z16) && !along_field_edge(t, (long)half, s.camera_course[c]))
            return name + " stands inside the course";
        for (long i = 0; i < (long)t.course.size(); i++) {
            datagen_xz q = datagen_course_feet(t, i);
            if (std::hypot(x - q.x, z - q.z) < half + DATAGEN_CAMERA_OUT - 1) return name + " stands by the course";
        }
        long hidden;
        size_t screen;
        if (!datagen_camera_sees_riders(t, ground, s, c, half, screens, &hidden, &screen))
            return name + "'s view of course point " + std::to_string(hidden) + " is hidden by " +
                   (screen == screens.size() ? std::string("the ground")
                                             : std::string(screens[screen].what) + " at " +
                                                   std::to_string(screens[screen].x) + " " +
                                                   std::to_string(screens[screen].z));
        for (size_t k = 0; k < s.trees.size(); k++) {
            double tx = s.trees[k].x16 / 16.0, tz = s.trees[k].z16 / 16.0;
            if (std::hypot(tx - x, tz - z) < DATAGEN_CAMERA_TREE_CLEAR ||
                datagen_camera_view_clearance(t, s, c, half, tx, tz, datagen_tree_width(s, k) / 2) < 1)
                return name + " looks into tree " + std::to_string(k);
        }
    }
    return "";
}

std::string datagen_trackside_self_check() {
    for (bool hillside : {false, true}) {
        const datagen_track &t = hillside ? datagen_hillside_track() : datagen_practice_track();
        std::string e = banner_check(t, hillside);
        if (e.empty()) e = camera_check(t, hillside);
        if (!e.empty()) return e;
    }
    return "";
}

// ---- Writers --------------------------------------------------------------------------------

// A position as the game writes it: "%f" of the float.
static std::string number(double v) {
    char text[64];
    snprintf(text, sizeof text, "%f", (double)(float)v);
    return text;
}

static std::string feet(long sixteenths) {
    return number((double)sixteenths / 16.0);
}

static std::string statue_line(const datagen_place &p, const char *model, const char *texture, const char *shape) {
    return "[" + feet(p.x16) + " 0.000000 " + feet(p.z16) + "] " + number(p.yaw) + " " + model + " " + texture + " " +
           shape + "\n";
}

std::string datagen_trackside_statues(const datagen_trackside &s, bool hillside) {
    (void)hillside;
    std::string out = statue_line(s.windsock, "@windsock.jm", "@windsock.png", "null");
    // The banners in pairs across the straight, "ZR SIMULATOR" and "MX" by turns; written by
    // picture, so drawing binds each picture once.
    for (int mx = 0; mx < 2; mx++)
        for (size_t i = 0; i < s.banners.size(); i++)
            if ((i % 4 >= 2) == (mx == 1))
                out += statue_line(s.banners[i], "@banner.jm", mx ? "@banner-mx.png" : "@banner-zr.png",
                                   "@banner.shp");
    for (const datagen_place &p : s.tents) out += statue_line(p, "@tent.jm", "@tent.png", "@tent.shp");
    for (const datagen_place &p : s.bale_stacks)
        out += statue_line(p, "@haybale-stack.jm", "@haybale.png", "@haybale-stack.shp");
    return out;
}

static std::string billboard_line(const datagen_place &p, double size, double aspect, const std::string &texture) {
    return "[" + feet(p.x16) + " 0.000000 " + feet(p.z16) + "] " + number(size) + " " + number(aspect) + " " +
           texture + "\n";
}

double datagen_tree_width(const datagen_trackside &s, size_t i) {
    return tree_width(i, s.tree_kinds[i]);
}

std::string datagen_trackside_billboards(const datagen_trackside &s) {
    static const char *const tags[4] = {"#d02020#", "#2050d0#", "#e0c020#", "#20a040#"};
    std::string out;
    for (size_t i = 0; i < s.flags.size(); i++)
        out += billboard_line(s.flags[i], 10, 0.5, std::string(tags[i % 4]) + "@flag.png");
    for (const datagen_place &p : s.spectators) out += billboard_line(p, 6, 2, "@spectators.png");
    for (size_t i = 0; i < s.trees.size(); i++) {
        double size = tree_size(i, s.tree_kinds[i]);
        out += s.tree_kinds[i] ? billboard_line(s.trees[i], size, 1, "@tree-broadleaf.png")
                               : billboard_line(s.trees[i], size, 0.5, "@tree-pine.png");
    }
    return out;
}

std::string datagen_trackside_cameras(const datagen_trackside &s) {
    std::string out;
    for (size_t i = 0; i < s.cameras.size(); i++) {
        if (!s.camera_gates[i].empty()) {
            out += "gate";
            for (int g : s.camera_gates[i]) out += " " + std::to_string(g);
            out += "\n";
        }
        // Every other camera zooms on the rider it follows, and so does every camera that shows
        // the course farther than a fixed field of view makes out a rider.
        out += i % 2 || s.camera_reach[i] > DATAGEN_CAMERA_FIXED_REACH ? "autofovsize 12\n" : "fov 50\n";
        out += "addcamera " + feet(s.cameras[i].x16) + " " + number(DATAGEN_CAMERA_HEIGHT) + " " + feet(s.cameras[i].z16) +
               "\n";
    }
    return out;
}

std::string datagen_trackside_flaggers(const datagen_trackside &s) {
    if (!s.flaggers) return "";
    const datagen_place &a = s.start_flagger, &b = s.start_flagger_end, &l = s.lap_flagger;
    std::string out = "[ " + feet(a.x16) + " 0.000000 " + feet(a.z16) + " ] [ " + feet(b.x16) + " 0.000000 " +
                      feet(b.z16) + " ] 7.000000 0.500000 2.000000\n";
    out += "@flagger-start-1.png @flagger-start-2.png @flagger-start-3.png @flagger-start-4.png @flagger-start-5.png\n";
    out += "[ " + feet(l.x16) + " 0.000000 " + feet(l.z16) + " ] 7.000000 0.500000\n";
    out += "@flagger-lap-green.png @flagger-lap-halfway.png @flagger-lap-white.png @flagger-lap-chequered.png\n";
    for (size_t i = 0; i < s.gate_flaggers.size(); i++) {
        const datagen_place &g = s.gate_flaggers[i];
        out += "[ " + feet(g.x16) + " 0.000000 " + feet(g.z16) + " ] 7.000000 0.500000";
        for (int c : s.gate_flagger_checkpoints[i]) out += " " + std::to_string(c);
        out += " -1 -1 @flagger-yellow.png @flagger-yellow-wave.png\n";
    }
    return out;
}

std::string datagen_trackside_lighting(bool hillside) {
    std::string out = "near_plane 0.250000\n";
    out += hillside ? "far_plane 6000.000000\n" : "far_plane 2000.000000\n";
    if (!hillside) return out;
    out += "sky_n @sky-n.ppm\nsky_e @sky-e.ppm\nsky_s @sky-s.ppm\nsky_w @sky-w.ppm\nsky_u @sky-u.ppm\n"
           "sky_env @sky-env.ppm\n";
    // The lens flare is the start tower's (datagen_hillside_tower_flare).
    return out;
}

std::string datagen_practice_statues() {
    return datagen_trackside_statues(datagen_trackside_of(datagen_practice_track(), false), false);
}
std::string datagen_practice_cameras() {
    return datagen_trackside_cameras(datagen_trackside_of(datagen_practice_track(), false));
}
// The hillside's trackside statues, the windsock first (its script moves statue 0), then the start
// tower.
std::string datagen_hillside_statues() {
    return datagen_trackside_statues(datagen_trackside_of(datagen_hillside_track(), true), true) +
           datagen_hillside_tower_statue();
}
std::string datagen_hillside_cameras() {
    return datagen_trackside_cameras(datagen_trackside_of(datagen_hillside_track(), true));
}
std::string datagen_hillside_flaggers() {
    return datagen_trackside_flaggers(datagen_trackside_of(datagen_hillside_track(), true));
}
