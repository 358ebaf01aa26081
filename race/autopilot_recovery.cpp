// Recovery driving: a robot stuck or off its line drives back toward its target point, is
// carried there at walking pace when it can't, and starts again from another point of its line
// when even that fails. Each stage proposes; autopilot_recovery_drive combines them in order.
#include <cmath>

#include "core/tick.h"
#include "core/util.h"
#include "race/autopilot.h"
#include "race/race.h"

// How the robot manoeuvres back: the target speed, the most it aims to the side, and whether it
// sits with a foot down.
struct recovery_pace {
    float speed, gain;
    int sit;
};

// Stuck for good (40 s without progress): the target jumps to another point of the line.
static void start_again(rider_slot *s, int now) {
    int n = s->working_line.count;
    s->target_index = (int)((unsigned)now % (unsigned)n);
    s->robot.recovery = ROBOT_RECOVERY;
    s->robot.last_advance_tic = now;
}

// Carried toward the target at walking pace (5 ft/s), half its weight lifted, the bars centred.
static void carry(const robot_sense &in, const line_point &target, robot_controls *out) {
    double dx = (double)target.x - in.position[0], dz = (double)target.z - in.position[2];
    double d = std::sqrt(dx * dx + dz * dz);
    out->carry = 1;
    out->carry_velocity[0] = d > 1e-6 ? (float)(5 * dx / d) : 0;
    out->carry_velocity[1] = 0;
    out->carry_velocity[2] = d > 1e-6 ? (float)(5 * dz / d) : 0;
    out->steer = util_clamp(-(in.steer_angle + in.steer_rate) / 4, -1, 1);
    out->sit_dab = 1;
    out->throttle = out->clutch = out->front_brake = out->rear_brake = 0;
}

// At 10 ft/s or more: 15 ft/s, aiming up to a third of the way at 10 ft/s and all the way at
// 20 ft/s (halved). Slower: sitting, aiming a sixth, at 5 ft/s while leaning past 1/6 rad.
static recovery_pace pace_of(const robot_sense &in) {
    float v = in.speed;
    if (v >= 10) return {15, (1.0f / 3 + 2.0f / 3 * util_clamp((v - 10) / 10, 0, 1)) / 2, 0};
    return {std::fabs(in.tilt) > 1.0f / 6 ? 5.0f : 15.0f, 1.0f / 6, 1};
}

// The target in the frame's own coordinates: to the left and ahead.
static void frame_offset(const robot_sense &in, const line_point &p, double *side, double *ahead) {
    double d[3] = {(double)p.x - in.position[0], (double)p.y - in.position[1], (double)p.z - in.position[2]};
    *side = -(d[0] * in.x_axis[0] + d[1] * in.x_axis[1] + d[2] * in.x_axis[2]);
    *ahead = -(d[0] * in.z_axis[0] + d[1] * in.z_axis[1] + d[2] * in.z_axis[2]);
}

// The lean to aim at: all the gain toward the target's side while it lies more to the side than
// ahead, else half its sideways over ahead within the gain.
static float aim_at(double side, double ahead, float gain) {
    if (ahead > std::fabs(side)) return util_clamp((float)(0.5 * side / ahead), -gain, gain);
    return side >= 0 ? gain : -gain;
}

// An airborne stretch of the line begins within 8 points after the target.
static bool jump_near_target(const line_point *line, int n, int t) {
    for (int k = t; k <= t + 8 && k < n; k++)
        if (line[k].speed < 0) return true;
    return false;
}

// The steer of the lean-rate law: the roll rate toward 4 x the lean still wanted (at most 4).
static float lean_rate_steer(const robot_sense &in, float aim) {
    float rate = util_clamp(4 * (aim - in.tilt), -4, 4);
    return 2 * (in.roll_rate - rate);
}

void autopilot_recovery_drive(rider_slot *s, const robot_sense &in, robot_controls *out) {
    const line_point *line = (const line_point *)s->working_line.items;
    int n = s->working_line.count;
    if (!line || n <= 0) return;
    int now = race_state.current_tick;
    robot_record &r = s->robot;
    const long long second = TICKS_PER_SECOND;
    if ((long long)now - r.last_advance_tic > ROBOT_START_AGAIN_SECONDS * second) start_again(s, now);
    int t = s->target_index < 0 ? 0 : s->target_index >= n ? n - 1 : s->target_index;
    const line_point &target = line[t];
    if ((long long)now - r.last_advance_tic > ROBOT_CARRY_SECONDS * second) {
        carry(in, target, out);
        return;
    }
    recovery_pace pace = pace_of(in);
    out->sit_dab = (float)pace.sit;
    double side, ahead;
    frame_offset(in, target, &side, &ahead);
    // It stays in recovery until the target lies well ahead, away from a jump.
    bool jump = jump_near_target(line, n, t);
    if (!(ahead >= 4 * std::fabs(side)) || jump) r.recovery = ROBOT_RECOVERY;
    out->steer = util_clamp(autopilot_front_steer(in, lean_rate_steer(in, aim_at(side, ahead, pace.gain))), -1, 1);
    autopilot_speed_control(in, pace.speed, out);
    out->throttle = autopilot_pull_away_throttle(out->throttle);
    out->throttle = autopilot_lifted_front_throttle(in, out->throttle, jump);
}
