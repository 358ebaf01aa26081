// Normal driving along the working line: each stage below takes what it needs and proposes a
// speed, a lean, a steer or a throttle; autopilot_normal_drive at the end combines them in
// order. The stages of the robots' own care beyond this (the gap kept behind a rider, the foot
// down at walking pace, the lifted front wheel) are in autopilot_care.cpp.
#include <cmath>

#include "core/tick.h"
#include "core/util.h"
#include "race/autopilot.h"
#include "race/lines.h"
#include "race/race.h"
#include "race/start_gate.h"

// Where the robot stands on its working line: the progress and the point at or before it (O).
struct line_place {
    const line_point *line;
    int n;
    double progress;
    long long at;
};

// The first jump ahead: where two points in a row were taken in the air, and the time to it.
struct jump_ahead {
    long long first;     // -1: none within 20 points
    double time;         // s; ROBOT_FAR when there is none
};

// What the look at the riders ahead proposes.
struct room_proposal {
    float speed;
    int unrated;         // the robot had to slow for a rider: this segment is not rated
};

static const line_point &point_of(const line_place &at, long long i) {
    return at.line[i < 0 ? 0 : i >= at.n ? at.n - 1 : i];
}

// The point of the line at a fractional index, clamped to the line.
static line_point point_at(const line_place &at, double index) {
    if (!(index > 0)) return at.line[0];
    if (index >= at.n - 1) return at.line[at.n - 1];
    int i = (int)index;
    float f = (float)(index - i);
    const line_point &a = at.line[i], &b = at.line[i + 1];
    return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z),
            a.speed + f * (b.speed - a.speed), a.tilt + f * (b.tilt - a.tilt)};
}

// Stuck: no progress along the line for 3 s.
static bool stuck(const rider_slot *s, int now) {
    return (long long)now - s->robot.last_advance_tic > 3LL * TICKS_PER_SECOND;
}

static line_place place_on_line(const rider_slot *s, const robot_sense &in) {
    line_place at = {(const line_point *)s->working_line.items, s->working_line.count, 0, 0};
    float forward[3] = {-in.z_axis[0], -in.z_axis[1], -in.z_axis[2]};
    double p = autopilot_line_progress(at.line, at.n, s->target_index, in.position, forward);
    if (!std::isfinite(p)) p = 0;
    at.progress = std::fmin(std::fmax(p, 0.0), (double)(at.n - 1));
    at.at = (long long)std::floor(at.progress);
    return at;
}

// The speed recorded where the robot stands, between point O and the next.
static float line_speed(const line_place &at) {
    float so = std::fabs(point_of(at, at.at).speed), so1 = std::fabs(point_of(at, at.at + 1).speed);
    return so + (float)(at.progress - at.at) * (so1 - so);
}

// The first place within 20 points from O where two points in a row were taken in the air, and
// the time to it: to point O at the present speed, then a quarter second a point.
static jump_ahead find_jump(const line_place &at, const robot_sense &in) {
    jump_ahead j = {-1, ROBOT_FAR};
    for (long long k = at.at; k < at.at + 20 && k + 1 < at.n; k++)
        if (point_of(at, k).speed < 0 && point_of(at, k + 1).speed < 0) {
            j.first = k;
            break;
        }
    if (j.first < 0) return j;
    const line_point &po = point_of(at, at.at);
    double dx = (double)po.x - in.position[0], dy = (double)po.y - in.position[1], dz = (double)po.z - in.position[2];
    j.time = std::sqrt(dx * dx + dy * dy + dz * dz) / std::fmax(in.speed, 1.0f) + 0.25 * (double)(j.first - at.at);
    return j;
}

// How far the take-off has come into the robot's driving: 0 from 3 s before it, 1 from 1 s.
static float takeoff_weight(const jump_ahead &j) {
    return j.time < 3 ? std::fmin((float)(3 - j.time) / 2, 1.0f) : 0.0f;
}

// The speed to take off at: never slower than now, nor than the line's speed at O + 2 ft/s.
static float takeoff_speed(const line_place &at, const robot_sense &in) {
    return std::fmax(in.speed, std::fabs(point_of(at, at.at).speed) + 2);
}

// How many points after O lie straight ahead, within a narrow cone (at most 20).
static int straight_run(const line_place &at, const robot_sense &in, const float dir[2]) {
    int run = 0;
    for (long long j = at.at + 1; j < at.n && run < 20; j++) {
        const line_point &q = at.line[j];
        double x = (double)q.x - in.position[0], z = (double)q.z - in.position[2];
        double ahead = x * dir[0] + z * dir[1], side = x * dir[1] - z * dir[0];
        if (!(ahead > 0 && std::fabs(side) <= ahead / 8)) break;
        run++;
    }
    return run;
}

// Long straights are ridden calmly: the lean gains fall to 0 over 3 to 20 points straight ahead.
static float straight_factor(int run) {
    return util_clamp((20.0f - run) / 17, 0, 1);
}

// The look-ahead point, to the robot's left (side) and ahead: 2 points on in a bend or a lean,
// 3 on a straight; less than 2 s before a jump moved toward the take-off's direction from the
// frame, so that the bike lines up with the ramp.
static void look_ahead(const line_place &at, const robot_sense &in, const float dir[2], int run, const jump_ahead &jump,
                       double *side, double *ahead) {
    double look = at.progress + (run < 5 || std::fabs(in.tilt) >= ROBOT_PI / 8 ? 2 : 3);
    line_point t = point_at(at, look);
    if (jump.time < 2 && jump.first >= 0) {
        float w = util_clamp((float)(2 - jump.time) * 2, 0, 1);
        const line_point &take = point_of(at, jump.first), &take3 = point_of(at, jump.first + 3);
        const line_point &o3 = point_of(at, at.at + 3);
        double gx = in.position[0] + ((double)take3.x - take.x), gz = in.position[2] + ((double)take3.z - take.z);
        t.x = (float)(o3.x + w * (gx - o3.x));
        t.z = (float)(o3.z + w * (gz - o3.z));
    }
    double x = (double)t.x - in.position[0], z = (double)t.z - in.position[2];
    *side = x * dir[1] - z * dir[0];
    *ahead = x * dir[0] + z * dir[1];
}

// The load factor: the tyres' load over the weight, less one g, at least 1.
static float load_factor(const robot_sense &in) {
    float k = std::fmax(in.load - 1, 1.0f);
    return std::isfinite(k) ? k : 1.0f;
}

// The lean the turn of that radius needs at this speed.
static float turn_lean(float speed, float radius, float k) {
    double v2 = (double)speed * speed;
    return std::fabs(radius) > 1e-6f ? (float)std::atan(v2 / ((double)radius * 32 * k)) : 0.0f;
}

// The angle of the ground's unit normal under the frame toward the bike's left.
static float bank_under(const robot_sense &in) {
    float grip = 1, normal[3] = {0, 1, 0};
    autopilot_ground_hook(in.position[0], in.position[2], &grip, normal);
    double lx = -in.x_axis[0], lz = -in.x_axis[2];
    double h = std::sqrt(lx * lx + lz * lz);
    if (!(h > 1e-9)) return 0;
    double across = (normal[0] * lx + normal[2] * lz) / h;
    float b = (float)std::atan2(across, (double)normal[1]);
    return std::isfinite(b) ? b : 0.0f;
}

// The leans the ground allows: the least grip under the 5 points from O and where the bike will
// be in a quarter second, placed around the slope across the bike.
static void ground_lean_window(const line_place &at, const robot_sense &in, float *low, float *high) {
    float allowed = ROBOT_LEAN_CAP;
    for (int i = 0; i < 6; i++) {
        float x, z;
        if (i < 5) {
            const line_point &q = point_of(at, at.at + i);
            x = q.x;
            z = q.z;
        } else {
            x = in.position[0] + 0.25f * in.velocity[0];
            z = in.position[2] + 0.25f * in.velocity[2];
        }
        float grip = 1, normal[3];
        autopilot_ground_hook(x, z, &grip, normal);
        allowed = std::fmin(allowed, autopilot_grip_angle(grip));
    }
    autopilot_lean_window(allowed, bank_under(in), low, high);
}

// What the ground makes of the lean a turn needs.
struct lean_proposal {
    float lean;
    float speed;         // the most speed at which the turn needs no more lean (INFINITY: any)
    bool limited;
};

// A lean the ground does not allow is brought into its window, and the speed capped where the
// turn of that radius needs no more than that lean.
static lean_proposal ground_limit(const line_place &at, const robot_sense &in, float lean, float k, float radius) {
    float low, high;
    ground_lean_window(at, in, &low, &high);
    if (!(lean < low || lean > high)) return {lean, INFINITY, false};
    lean = util_clamp(lean, low, high);
    float cap = (float)std::sqrt(std::tan(std::fabs((double)lean)) * k * std::fabs((double)radius) * 32);
    return {lean, std::isfinite(cap) ? cap : INFINITY, true};
}

// Whether two riders' boxes (4 ft wide, from 4 ft behind to 4 + speed ft ahead) meet, touching
// included: they are apart only when the projections on one of the four edge directions are.
static bool boxes_cross(const float pa[3], const float da[2], float sa, const float pb[3], const float db[2], float sb) {
    struct box { double x, z, dx, dz, back, front; };
    const box boxes[2] = {{pa[0], pa[2], da[0], da[1], -4, 4 + (double)sa},
                          {pb[0], pb[2], db[0], db[1], -4, 4 + (double)sb}};
    // The box's extent along the unit axis (ux, uz).
    auto extent = [](const box &b, double ux, double uz, double *lo, double *hi) {
        double centre = b.x * ux + b.z * uz;
        double along = b.dx * ux + b.dz * uz, across = b.dz * ux - b.dx * uz;
        double a0 = b.back * along, a1 = b.front * along;
        double w = 2 * std::fabs(across);
        *lo = centre + std::fmin(a0, a1) - w;
        *hi = centre + std::fmax(a0, a1) + w;
    };
    for (const box &owner : boxes)
        for (int k = 0; k < 2; k++) {
            double ux = k ? owner.dz : owner.dx, uz = k ? -owner.dx : owner.dz;
            double lo0, hi0, lo1, hi1;
            extent(boxes[0], ux, uz, &lo0, &hi0);
            extent(boxes[1], ux, uz, &lo1, &hi1);
            if (!(lo0 <= hi1 && lo1 <= hi0)) return false;
        }
    return true;
}

// Riders ahead whose box crosses this robot's: the nearest of them is made room for (a share of
// its pace when close, braking toward it at 5 ft/s² when farther, the share shrinking from 3 to 5 s
// after the drop and growing back from 20 s to two minutes), and behind any of them in the
// robot's wheel track a gap is kept.
static room_proposal rider_ahead(int slot, const robot_sense &in, const float dir[2], float target, double since_drop) {
    const robot_other *nearest = nullptr;
    double distance = 0;
    float gap = INFINITY;
    for (int i = 0; i < autopilot_other_count; i++) {
        const robot_other &o = autopilot_others[i];
        if (o.slot == slot) continue;
        double dx = (double)o.position[0] - in.position[0], dz = (double)o.position[2] - in.position[2];
        double d = std::sqrt(dx * dx + dz * dz);
        // Boxes of frames farther apart than both their reaches can't meet.
        if (d > 16.0 + in.speed + o.speed || dx * dir[0] + dz * dir[1] <= 0) continue;
        if (!boxes_cross(in.position, dir, in.speed, o.position, o.direction, o.speed)) continue;
        gap = std::fmin(gap, autopilot_gap_speed(in, dir, o));
        if (nearest && d >= distance) continue;
        nearest = &o;
        distance = d;
    }
    room_proposal room = {target, 0};
    if (nearest) {
        double t = since_drop;
        float a = util_clamp((float)(t - 3) / 2, 0, 1) * util_clamp((float)(120 - t) / 100, 0, 1);
        float along = nearest->velocity[0] * dir[0] + nearest->velocity[2] * dir[1];
        float cap = (1 - a / 4) * std::fmax(along, 0.0f);
        float close = 12 + 8 * a;
        if (distance < close) {
            room.speed = std::fmin(target, cap);
        } else if (cap < target) {
            float slowing = (in.speed * in.speed - cap * cap) / 10;
            float w = util_clamp(1 - (float)(distance - close) / std::fmax(slowing, 1.0f), 0, 1);
            if (w > 0) {
                room.unrated = 1;
                room.speed = target + w * (cap - target);
            }
        }
    }
    room.speed = std::fmin(room.speed, gap);
    return room;
}

// Slow riding wants no lean and no grip shaping: the weight of both, 0 below walking pace
// (7.5 ft/s), 1 from 10 ft/s.
static float low_speed_weight(float speed) {
    if (speed < ROBOT_WALKING_PACE) return 0;
    if (speed < 10) return (speed - ROBOT_WALKING_PACE) * 0.4f;
    return 1;
}

// The throttle's grip factor: less the faster the front wheel's contact slides; 1 in the air.
static float front_grip(const robot_sense &in) {
    return in.front_touch ? util_clamp((16 - in.front_slide) / 16, 0, 1) : 1.0f;
}

// The lean correction toward the wanted lean, limited (twice as far back toward upright).
static float lean_correction(float wanted, const robot_sense &in, float straight, float k) {
    float c = 4 * (wanted - in.tilt) * straight;
    float limit = ROBOT_PI / k;
    if (c * in.tilt < 0) limit *= 2;
    return util_clamp(c, -limit, limit);
}

// The steer that makes the roll rate follow the correction (a dead band of 0.125), given over
// to the bike's own steering as the front wheel slides or leaves the ground.
static float lean_steer(const robot_sense &in, float c) {
    float d = in.roll_rate - c;
    d = std::fabs(d) <= 0.125f ? 0 : d - (d > 0 ? 0.125f : -0.125f);
    return util_clamp(autopilot_front_steer(in, 4 * d), -1, 1);
}

// The throttle approached from the last one: for an eighth of a second after the lean was
// limited it rises by at most 1/32 a tick, otherwise it falls by at most that.
static float shaped_throttle(float throttle, float memory, bool lean_limited_lately) {
    if (lean_limited_lately)
        throttle = std::fmin(throttle, memory + 1.0f / 32);
    else
        throttle = std::fmax(throttle, memory - 1.0f / 32);
    return std::isfinite(throttle) ? throttle : 0.0f;
}

void autopilot_normal_drive(rider_slot *s, const robot_sense &in, robot_controls *out) {
    if (!s->working_line.items || s->working_line.count <= 0) return;
    int now = race_state.current_tick;
    robot_record &r = s->robot;
    if (stuck(s, now)) {
        r.recovery = ROBOT_RECOVERY;
        out->keep = 1;
        return;
    }
    out->sit_dab = 0;

    // The line's speed, and a jump ahead taken straight and upright.
    line_place at = place_on_line(s, in);
    float target = line_speed(at);
    jump_ahead jump = find_jump(at, in);
    float takeoff = takeoff_weight(jump);
    target += takeoff * (takeoff_speed(at, in) - target);
    float grip = front_grip(in);
    grip += takeoff * (1 - grip);
    float most_lean = ROBOT_PI / 2 - ROBOT_JUMP_NARROWING * takeoff;

    // The turn toward the look-ahead point, with the lean the ground allows.
    float dir[2];
    autopilot_travel_direction(in, dir);
    int run = straight_run(at, in, dir);
    double side, ahead;
    look_ahead(at, in, dir, run, jump, &side, &ahead);
    float k = load_factor(in);
    float radius = autopilot_turn_radius((float)side, (float)ahead, autopilot_present_radius(in.speed, in.tilt, k));
    lean_proposal ground = ground_limit(at, in, turn_lean(in.speed, radius, k), k, radius);
    target = std::fmin(target, ground.speed);
    if (ground.limited) r.lean_limit_tic = now;
    float lean = util_clamp(ground.lean, -most_lean, most_lean);

    // Riders ahead.
    room_proposal room = rider_ahead((int)(s - rider_table), in, dir, target,
                                     (now - race_state.gate_drop_tick) * TICK_SECONDS);
    target = room.speed;
    if (room.unrated)
        for (int &serial : s->followed_serials) serial = 0;

    // Slow riding.
    float slow = low_speed_weight(in.speed);
    if (slow < 1) {
        lean *= slow;
        grip = 1 + slow * (grip - 1);
    }
    if (autopilot_foot_down(in)) out->sit_dab = 1;

    // Steering toward the wanted lean.
    float c = lean_correction(lean, in, straight_factor(run), k);
    out->set_limits = 1;
    out->restricted_lock = autopilot_restricted_lock(c);
    out->steer = lean_steer(in, c);

    // Speed, the throttle shaped by the grip and the last lean limit.
    autopilot_speed_control(in, target, out);
    bool limited_lately = (long long)now - r.lean_limit_tic <= TICKS_PER_SECOND / 8;
    float throttle = shaped_throttle(out->throttle * grip, r.throttle_memory, limited_lately);
    throttle = autopilot_lifted_front_throttle(in, throttle, takeoff > 0);
    r.throttle_memory = throttle;
    out->throttle = util_clamp(throttle, 0, 1);
}
