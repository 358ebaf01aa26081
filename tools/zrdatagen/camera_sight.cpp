// What stands between a trackside camera and the riders it follows: the solid parts of the
// statues and billboards that can hide a rider, and the sight lines from a camera's eye to a
// rider's body along every stretch the camera shows, checked against them and the ground.
#include <algorithm>
#include <cmath>

#include "tools/zrdatagen/trackgen.h"
#include "tools/zrdatagen/trackside.h"

// A billboard (it turns to face the eye: a disc of half its width), or anything that turns round
// a pole, opaque from bottom to top feet above the ground at its place.
static datagen_sight_screen disc_screen(const datagen_ground &g, const datagen_place &p, double radius,
                                        double bottom, double top, const char *what) {
    const double x = p.x16 / 16.0, z = p.z16 / 16.0, ground = g.height(x, z);
    return {x, z, 0, radius, radius, ground + bottom, ground + top, true, what};
}

// An upright statue's box: half its length along the statue's x, half its depth along its z, from
// bottom to top feet above the ground at its place.
static datagen_sight_screen box_screen(const datagen_ground &g, const datagen_place &p, double half_x,
                                       double half_z, double bottom, double top, const char *what) {
    const double x = p.x16 / 16.0, z = p.z16 / 16.0, ground = g.height(x, z);
    return {x, z, p.yaw, half_x, half_z, ground + bottom, ground + top, false, what};
}

// The bales of a stack, each a box of the stack's bale tilted to the ground as the game tilts the
// statue (its up axis the ground's normal from the heights 1 ft along x and z), bounded by an
// upright box.
static void bale_screens(const datagen_ground &g, const datagen_place &p, std::vector<datagen_sight_screen> *out) {
    const double x = p.x16 / 16.0, z = p.z16 / 16.0, h0 = g.height(x, z);
    double n[3] = {-(g.height(x + 1, z) - h0), 1, -(g.height(x, z + 1) - h0)};
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double &v : n) v /= nl;
    // The statue's axes (right r, up n, forward f) and the upright box's (along its yaw).
    const double r0[3] = {std::cos(p.yaw), 0, -std::sin(p.yaw)}, z0[3] = {std::sin(p.yaw), 0, std::cos(p.yaw)};
    auto cross = [](const double a[3], const double b[3], double o[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
        const double l = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
        for (int i = 0; i < 3; i++) o[i] /= l;
    };
    double f[3], r[3];
    cross(r0, n, f);
    cross(n, f, r);
    const double half[3] = {1.5, DATAGEN_BALE_HEIGHT / 2, 0.8};
    const double *axes[3] = {r, n, f};
    auto extent = [&](const double dir[3]) {
        double e = 0;
        for (int a = 0; a < 3; a++) e += half[a] * std::fabs(axes[a][0] * dir[0] + axes[a][1] * dir[1] + axes[a][2] * dir[2]);
        return e;
    };
    const double up[3] = {0, 1, 0};
    for (int k = 0; k < DATAGEN_BALE_STACK; k++) {
        const double h = DATAGEN_BALE_HEIGHT * (k + 0.5), cy = h0 + h * n[1];
        out->push_back({x + h * n[0], z + h * n[2], p.yaw, extent(r0), extent(z0), cy - extent(up), cy + extent(up), false,
                        "bales"});
    }
}

std::vector<datagen_sight_screen> datagen_sight_screens(const datagen_ground &g, const datagen_trackside &s) {
    std::vector<datagen_sight_screen> out;
    // The banners' cloth between its poles, 6 to 9 ft up; the tent's canopy, 7 to 10 ft; the
    // bales.
    for (const datagen_place &p : s.banners) out.push_back(box_screen(g, p, 5.9, 0.05, 6, 9, "banner"));
    for (const datagen_place &p : s.tents) out.push_back(box_screen(g, p, 5, 5, 7, 10, "tent"));
    for (const datagen_place &p : s.bale_stacks) bale_screens(g, p, &out);
    // The windsock's cone turns with the wind round its pole, 13 to 14.3 ft up.
    out.push_back(disc_screen(g, s.windsock, 5.3, 13, 14.3, "windsock"));
    // The billboards as their pictures fill them (rows counted from the top of 128): a group of
    // spectators and its fence across the whole width up to the highest raised hand (row 25), a
    // flag marshal's body with the arm at its side up to the cap (row 16; the flag arm is thin);
    // the starter at both ends of the walk and between. The start line's flags are left out:
    // they stand 3 ft off the course's edge on both sides of the line, where every place beside
    // the course looks across one of them at some rider on the start straight, and the track's
    // script waves them.
    for (const datagen_place &p : s.spectators) out.push_back(disc_screen(g, p, 6, 0, 6 * (1 - 25 / 128.0), "spectators"));
    if (s.flaggers) {
        const double marshal_radius = 0.75, marshal_top = 7 * (1 - 16 / 128.0);
        for (int k = 0; k <= 4; k++) {
            datagen_place walk = s.start_flagger;
            walk.x16 += (s.start_flagger_end.x16 - s.start_flagger.x16) * k / 4;
            walk.z16 += (s.start_flagger_end.z16 - s.start_flagger.z16) * k / 4;
            out.push_back(disc_screen(g, walk, marshal_radius, 0, marshal_top, "start flagger"));
        }
        out.push_back(disc_screen(g, s.lap_flagger, marshal_radius, 0, marshal_top, "lap flagger"));
        for (const datagen_place &p : s.gate_flaggers)
            out.push_back(disc_screen(g, p, marshal_radius, 0, marshal_top, "flag marshal"));
    }
    return out;
}

// The part [*f0, *f1] of the segment from a to b (a + f (b - a), f in 0..1) over the screen's
// footprint: false when none.
static bool footprint_span(const datagen_sight_screen &w, datagen_xz a, datagen_xz b, double *f0, double *f1) {
    double lo = 0, hi = 1;
    if (w.disc) {
        double dx = b.x - a.x, dz = b.z - a.z, ox = a.x - w.x, oz = a.z - w.z, r = w.half_x;
        double qa = dx * dx + dz * dz, qb = 2 * (ox * dx + oz * dz), qc = ox * ox + oz * oz - r * r;
        double disc = qb * qb - 4 * qa * qc;
        if (!(qa > 0) || disc < 0) return false;
        double root = std::sqrt(disc);
        lo = std::max(lo, (-qb - root) / (2 * qa));
        hi = std::min(hi, (-qb + root) / (2 * qa));
        *f0 = lo;
        *f1 = hi;
        return lo <= hi;
    }
    // Into the statue's axes: its x runs along (cos yaw, -sin yaw), its z along (sin yaw, cos yaw).
    const double c = std::cos(w.yaw), s = std::sin(w.yaw);
    auto local = [&](datagen_xz p) {
        double dx = p.x - w.x, dz = p.z - w.z;
        return datagen_xz{dx * c - dz * s, dx * s + dz * c};
    };
    datagen_xz la = local(a), lb = local(b);
    const double start[2] = {la.x, la.z}, step[2] = {lb.x - la.x, lb.z - la.z};
    const double half[2] = {w.half_x, w.half_z};
    for (int k = 0; k < 2; k++) {
        if (step[k] == 0) {
            if (std::fabs(start[k]) > half[k]) return false;
            continue;
        }
        double e0 = (-half[k] - start[k]) / step[k], e1 = (half[k] - start[k]) / step[k];
        lo = std::max(lo, std::min(e0, e1));
        hi = std::min(hi, std::max(e0, e1));
    }
    *f0 = lo;
    *f1 = hi;
    return lo <= hi;
}

bool datagen_sight_blocked(const datagen_sight_screen &w, const double eye[3], const double target[3]) {
    double f0, f1;
    if (!footprint_span(w, {eye[0], eye[2]}, {target[0], target[2]}, &f0, &f1)) return false;
    const double y0 = eye[1] + f0 * (target[1] - eye[1]), y1 = eye[1] + f1 * (target[1] - eye[1]);
    return std::max(y0, y1) >= w.bottom && std::min(y0, y1) <= w.top;
}

bool datagen_sight_over_ground(const datagen_ground &g, const double eye[3], const double target[3]) {
    const double dx = target[0] - eye[0], dy = target[1] - eye[1], dz = target[2] - eye[2];
    const double length = std::sqrt(dx * dx + dz * dz);
    // Every foot along the line, the last foot before the rider left out (the rider stands there).
    for (double along = 1; along < length - 1; along += 1) {
        const double f = along / length;
        if (g.height(eye[0] + f * dx, eye[2] + f * dz) + DATAGEN_SIGHT_GROUND_CLEAR > eye[1] + f * dy) return false;
    }
    return true;
}

// Whether the eye sees the riders along one stretch; else the first course point hidden and the
// screen that hides it (the screens' count for the ground).
static bool sees_stretch(const datagen_track &t, const datagen_ground &g, const double eye[3], double half,
                         const std::vector<datagen_sight_screen> &screens, const datagen_stretch &stretch,
                         long *hidden_point, size_t *screen) {
    const double ex = eye[0], ez = eye[2];
    // How far from its place any part of each screen, or a rider's side past it, reaches.
    std::vector<double> reach;
    for (const datagen_sight_screen &w : screens) reach.push_back(std::hypot(w.half_x, w.half_z) + DATAGEN_RIDER_HALF_WIDTH);
    for (long i = stretch.from; i <= stretch.to; i++) {
        datagen_xz p = datagen_course_feet(t, i), d = datagen_course_tangent(t, i);
        for (double side : {0.0, -half, half}) {
            const double x = p.x - d.z * side, z = p.z + d.x * side, ground = g.height(x, z);
            // The rider's middle and its two sides, square to the sight line.
            const double dx = x - ex, dz = z - ez, length = std::sqrt(dx * dx + dz * dz);
            const double ax = -dz / length * DATAGEN_RIDER_HALF_WIDTH, az = dx / length * DATAGEN_RIDER_HALF_WIDTH;
            // The ground: a sight line over a hill to the chest passes over it to the helmet.
            for (double across : {-1.0, 0.0, 1.0}) {
                const double target[3] = {x + across * ax, ground + DATAGEN_RIDER_BODY_LOW, z + across * az};
                if (datagen_sight_over_ground(g, eye, target)) continue;
                if (hidden_point) *hidden_point = i;
                if (screen) *screen = screens.size();
                return false;
            }
            for (size_t k = 0; k < screens.size(); k++) {
                const datagen_sight_screen &w = screens[k];
                // Screens behind the eye or beyond the rider, or off the sight line farther than
                // any part of them reaches, are passed over at once (distances along and across
                // the line, times its length).
                const double along = (w.x - ex) * dx + (w.z - ez) * dz, room = reach[k] * length;
                if (along < -room || along > length * length + room) continue;
                if (std::fabs((w.x - ex) * dz - (w.z - ez) * dx) > room) continue;
                for (double body : {DATAGEN_RIDER_BODY_LOW, DATAGEN_RIDER_BODY_HIGH})
                    for (double across : {-1.0, 0.0, 1.0}) {
                        const double target[3] = {x + across * ax, ground + body, z + across * az};
                        if (!datagen_sight_blocked(w, eye, target)) continue;
                        if (hidden_point) *hidden_point = i;
                        if (screen) *screen = k;
                        return false;
                    }
            }
        }
    }
    return true;
}

bool datagen_camera_sees_stretch(const datagen_track &t, const datagen_ground &g, const datagen_place &camera,
                                 double half, const std::vector<datagen_sight_screen> &screens,
                                 const datagen_stretch &stretch) {
    const double ex = camera.x16 / 16.0, ez = camera.z16 / 16.0;
    const double eye[3] = {ex, g.height(ex, ez) + DATAGEN_CAMERA_HEIGHT, ez};
    return sees_stretch(t, g, eye, half, screens, stretch, nullptr, nullptr);
}

bool datagen_camera_sees_riders(const datagen_track &t, const datagen_ground &g, const datagen_trackside &s,
                                size_t c, double half, const std::vector<datagen_sight_screen> &screens,
                                long *hidden_point, size_t *screen) {
    const double ex = s.cameras[c].x16 / 16.0, ez = s.cameras[c].z16 / 16.0;
    const double eye[3] = {ex, g.height(ex, ez) + DATAGEN_CAMERA_HEIGHT, ez};
    for (const datagen_stretch &stretch : s.camera_stretches[c])
        if (!sees_stretch(t, g, eye, half, screens, stretch, hidden_point, screen)) return false;
    return true;
}
