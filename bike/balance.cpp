// Balance: the automatic dab, dabbing and the push that holds a slow bike up, the joint-force
// correction, and the rider's foot points.
#include <algorithm>
#include <cmath>

#include "bike/bike_step.h"
#include "bike/contact.h"
#include "bike/riding.h"
#include "core/tick.h"
#include "core/util.h"
#include "terrain/terrain.h"
#include "bike/physics.h"

static const float PI_F = 3.14159265358979f;

// Reads three consecutive row values, at to at + 2, as one vector; rider_update_pose reads the two
// hip points this way, from 566 and 569.
static vec3 row_point(const bike_info *row, int at) {
    return {bike_v(row, at), bike_v(row, at + 1), bike_v(row, at + 2)};
}

// A tyre counts as touching only with a positive contact depth, so a depth of zero is no contact.
static bool both_wheels_touch(const rider_slot *s) {
    return s->front_contact.contact_depth > 0 && s->rear_contact.contact_depth > 0;
}

// The frame's roll rate about its own z axis.
static float roll_rate(dBodyID frame) {
    const dReal *w = dBodyGetAngularVel(frame);
    dVector3 b;
    // Turning the world angular velocity into frame axes makes the z part the spin about the
    // frame's own axis, whatever its heading.
    dBodyVectorFromWorld(frame, w[0], w[1], w[2], b);
    return (float)b[2];
}

// Prepares the dab that rider_balance acts on. It only raises controls.sit_dab, or zeroes it while
// respawning. It holds a stopped bike with both brakes. It needs SETUP_AUTO_DAB and a speed no
// greater than e.
void rider_auto_dab(rider_slot *s) {
    dBodyID frame = bike_frame_body(s);
    if (!frame || !(s->setup_flags & SETUP_AUTO_DAB)) return;
    float e = s->max_dab_speed;
    // A rider_contact_timer at or below -512 lifts the limit to at least 75, the same rule
    // rider_balance applies, so both agree on when a dab may happen.
    if (s->rider_contact_timer <= -512) e = std::max(e, 75.0f);
    vec3 v = physics_vec3(dBodyGetLinearVel(frame));
    float s2 = vec3_length2(v);
    // The test is negated so that a NaN speed returns too.
    if (!(s2 <= e * e)) return;
    float speed = sqrtf(s2);
    // The lean counts at every speed: a slow bike leaning far dabs too.
    float t = bike_body_tilt(frame);
    // Above RIDING_DAB_SPEED the lean needed grows with speed. q goes from 0 to 1 between one and
    // two times that speed. At 1.5 times it, q is 0.5 and the bike must lean PI/8; from twice it
    // on, it must lean PI/4.
    if (s2 > RIDING_DAB_SPEED * RIDING_DAB_SPEED) {
        float q = util_clamp((speed - RIDING_DAB_SPEED) / RIDING_DAB_SPEED, 0, 1);
        if (std::fabs(t) < q * PI_F / 4) return;
    }
    rider_controls &c = s->controls;
    bool slow = s2 < RIDING_LOW_SPEED * RIDING_LOW_SPEED;
    // A dab also needs the drive off (throttle or clutch at 0), a slow bike, or a lean above
    // PI/16, so a bike driven upright keeps riding.
    if (!(c.throttle == 0 || c.clutch == 0 || slow || std::fabs(t) > PI_F / 16)) return;
    // b falls linearly from 1 at a standstill to 0 at e. With e = 10 and speed 4, (4 - 10) / -10
    // gives 0.6. An e of 0 or below adds nothing.
    float b = e > 0 ? util_clamp((speed - e) / (0 - e), 0, 1) : 0.0f;
    // max keeps a larger sit_dab already set, and a respawning rider gets 0.
    c.sit_dab = util_clamp(s->respawn_counter < 1 ? std::max(c.sit_dab, b) : 0, 0, 1);
    // Holding still needs both tyres down and no drive, so a bike on one wheel or under power is
    // not braked.
    if (slow && (c.throttle == 0 || c.clutch == 0) && both_wheels_touch(s)) {
        c.front_brake = 1;
        c.rear_brake = 1;
        bike_pull_horizontal(frame, 1000, {0, 0, 0});
    }
}

// NONE means no realignment was tried. BALANCE means the motor runs and the balance push goes on.
// DONE means the wheels were lifted and rider_balance stops for this tick.
enum realign_result { REALIGN_NONE, REALIGN_BALANCE, REALIGN_DONE };

// A stopped bike lying over is turned toward the track: a one-tick motor about the world's up
// axis. Outside the cone ahead the wheels are lifted by the bike's weight and the turn is all
// (REALIGN_DONE); inside it the motor weakens as the bike lines up and the balance follows.
static realign_result rider_realign(rider_slot *s) {
    if (!bike_hooks.realign_allowed || !bike_hooks.realign_allowed(s)) return REALIGN_NONE;
    // A back_up above 0.125 cancels the turn.
    if (!(s->setup_flags & SETUP_AUTO_ALIGN) || !(s->controls.back_up <= 0.125f)) return REALIGN_NONE;
    float target[3];
    if (!bike_hooks.align_target || !bike_hooks.align_target(s, 0, target)) return REALIGN_NONE;
    dBodyID frame = bike_frame_body(s);
    const dReal *R = dBodyGetRotation(frame);
    // R[2] and R[10] are the world x and z parts of the frame's z axis in the row-major rotation,
    // giving that axis flattened onto the ground plane.
    vec3 z = {(float)R[2], 0, (float)R[10]};
    float len2 = vec3_length2(z);
    // A frame whose z axis points nearly straight up or down, with a horizontal part under 1/32,
    // gives no usable heading.
    if (!(len2 > 1.0f / 1024)) return REALIGN_NONE;
    z = z * (1.0f / sqrtf(len2));
    const dReal *p = dBodyGetPosition(frame);
    vec3 d = {target[0] - (float)p[0], target[1] - (float)p[1], target[2] - (float)p[2]};
    // Measured against -z, ahead is the target's distance in front of the frame and side is its
    // signed offset across it.
    float ahead = -vec3_dot(d, z);
    float side = d.x * z.z - d.z * z.x;
    float rate = s->rider_contact_timer < 0 ? PI_F : PI_F / 2;
    float most = 320 * s->total_mass;
    // The cone's half-width is a quarter of the distance ahead, so with ahead 8 the target is
    // inside only while |side| < 2. A NaN ahead counts as outside.
    bool outside = !(ahead > 0) || std::fabs(side) >= 0.25f * ahead;
    // Inside the cone, the torque limit scales with how far off the target is: ahead 8 and side 1
    // give half of most.
    float fmax = outside ? most : std::fabs(side) / (0.25f * ahead) * most;
    // The turn runs at PI rad/s while rider_contact_timer is negative and at PI/2 otherwise, with
    // its sign opposite to side.
    bike_frame_amotor(s, {0, 1, 0}, side >= 0 ? -rate : rate, fmax);
    if (!outside) return REALIGN_BALANCE;
    // Only the tyres in contact are lifted, each by an upward force of 32 times the total mass.
    const float weight = 32 * s->total_mass;
    if (s->front_contact.contact_depth > 0)
        bike_add_force(s, bike_body_of(s, BIKE_BODY_FRONT_WHEEL), {0, weight, 0});
    if (s->rear_contact.contact_depth > 0)
        bike_add_force(s, bike_body_of(s, BIKE_BODY_REAR_WHEEL), {0, weight, 0});
    return REALIGN_DONE;
}

// The lean still allowed before the balance push acts, at frame speed v.
static float allowed_lean(const rider_slot *s, float v) {
    float m = s->max_dab_speed;
    float A;
    // Zero or negative speed allows no lean. At or above max_dab_speed a full turn (2 * PI) is
    // allowed, so the push never acts. Low branch example: v*v/(m*m) = 0.1 gives 1 - 0.9^32, about
    // 0.97 of roll_limit_angle.
    if (v <= 0)
        A = 0;
    else if (v >= m)
        A = 2 * PI_F;
    else if (v <= RIDING_DAB_SPEED)
        A = (1 - powf(1 - util_clamp(v * v / (m * m), 0, 1), 32)) * s->roll_limit_angle;
    else
        A = s->roll_limit_angle + (2 * PI_F - s->roll_limit_angle) *
                                      (v * v - RIDING_DAB_SPEED * RIDING_DAB_SPEED) /
                                      (m * m - RIDING_DAB_SPEED * RIDING_DAB_SPEED);
    // Between RIDING_DAB_SPEED and m the limit rises linearly in v squared, from roll_limit_angle
    // to 2 * PI. The result is then widened by a quarter.
    return 1.25f * A;
}

// Applies the balance push, a force high on the frame that drives the roll rate toward a small
// target against the lean. It acts only once sit_dab is non-zero. It raises foot_down whenever the
// speed and lean checks pass.
void rider_balance(rider_slot *s) {
    dBodyID frame = bike_frame_body(s), rider = bike_rider_body(s);
    if (!frame || !rider) return;
    const float h = TICK_SECONDS_F;
    rider_controls &c = s->controls;
    // While respawning only the foot goes down, at 8 per second, so it goes from 0 to 1 in an
    // eighth of a second.
    if (s->respawn_counter > 0) {
        c.foot_down = std::min(1.0f, c.foot_down + 8 * h);
        return;
    }
    if (c.sit_dab == 0) return;
    const bike_info *row = bike_row_of(s);
    // With the front tyre off the ground, the push still acts if a sphere around the rider body
    // touches the terrain. Its radius is row value 184 plus 1. With no terrain there is no push.
    if (s->front_contact.contact_depth <= 0) {
        vec3 p, n;
        float depth;
        if (!terrain_current ||
            !collide_sphere_terrain(terrain_current, physics_vec3(dBodyGetPosition(rider)),
                                    bike_v(row, 184) + 1, &p, &n, &depth))
            return;
    }
    float e = s->max_dab_speed;
    if (s->rider_contact_timer <= -512) e = std::max(e, 75.0f);
    float v = sqrtf(vec3_length2(physics_vec3(dBodyGetLinearVel(frame))));
    if (!(v <= e)) return;
    float t = bike_body_tilt(frame);
    // Above RIDING_DAB_SPEED the push acts only on a bike that is on both tyres and leans at least
    // about 0.59 rad.
    if (v > RIDING_DAB_SPEED && !(both_wheels_touch(s) && std::fabs(t) >= 0.5890486225480862f))
        return;
    c.foot_down = std::min(1.0f, c.foot_down + 8 * h);
    // Arcade slots get the foot down but no push.
    if (s->arcade) return;
    // At or above RIDING_LOW_SPEED a positive rider_contact_timer stops the push. Below that
    // speed, a moderate lean first tries rider_realign, which may end the tick.
    if (v >= RIDING_LOW_SPEED) {
        if (s->rider_contact_timer > 0) return;
    } else if (std::fabs(t) > PI_F / 8 && std::fabs(t) < 1.0995574287564276f) {
        if (rider_realign(s) == REALIGN_DONE) return;
    }

    float z = roll_rate(frame);
    // The wanted roll rate w opposes the lean at PI/8 rad/s. It is tripled for an auto-dab rider
    // with a negative rider_contact_timer. Near upright it is scaled down, so at |t| = PI/32 it is
    // halved.
    float w = t >= 0 ? -PI_F / 8 : PI_F / 8;
    if ((s->setup_flags & SETUP_AUTO_DAB) && s->rider_contact_timer < 0) w *= 3;
    if (std::fabs(t) < PI_F / 16) w *= std::fabs(t) * 16 / PI_F;
    float F = 0;
    // F is all or nothing: 400 in the sense given by w's sign while the roll rate has not reached
    // w, and 0 once it has.
    if (w > 0 && w > z) F = -400;
    else if (w < 0 && w < z) F = 400;
    // Below PI/32 of lean F shrinks linearly to 0, so an upright bike gets no push.
    if (std::fabs(t) < PI_F / 32) F *= std::fabs(t) * 32 / PI_F;
    // Below the allowed lean the push depends on steering. k stays 0 until steer passes 0.5 toward
    // w's side and reaches 1 at full steer, and q ramps in over 0.25 rad past A. Example: q = 0.5
    // with steer 0.75 (k = 0.5) gives 0.75 of F.
    if (c.back_up < 0.125f || v > RIDING_LOW_SPEED) {
        float A = allowed_lean(s, v);
        float steer = w >= 0 ? -c.steer : c.steer;
        float k = util_clamp(2 * (steer - 0.5f), 0, 1);
        float q = util_clamp((std::fabs(t) - A) / 0.25f, 0, 1);
        F *= q + (1 - q) * k;
        // Above RIDING_LOW_SPEED steering_aux scales the push further.
        if (v > RIDING_LOW_SPEED) F *= s->steering_aux;
    }
    if (F == 0) return;
    dVector3 up, side;
    dBodyVectorToWorld(frame, 0, 1, 0, up);
    // Near upright, with frame up within about 45 degrees of world up, the push goes along the
    // frame's x axis, plus an eighth of it upward. Both act 4 units up the frame. Further over,
    // only an upward |F| is applied.
    if (up[1] >= 0.707) {
        bike_add_force_at_rel_pos(s, frame, {0, 0.125f * std::fabs(F), 0}, {0, 4, 0});
        dBodyVectorToWorld(frame, F, 0, 0, side);
        bike_add_force_at_rel_pos(s, frame, physics_vec3(side), {0, 4, 0});
    } else {
        bike_add_force_at_rel_pos(s, frame, {0, std::fabs(F), 0}, {0, 4, 0});
    }
}

// Sums the forces and torques that every joint applies to its two bodies, with moments taken about
// the frame's position. It applies the negated totals to the frame, so the joints together add no
// net push or turn.
void bike_joint_force_correction(rider_slot *s) {
    dBodyID frame = bike_frame_body(s);
    if (!frame || s->respawn_counter > 0) return;
    // Before tick 2 the joint feedback is not used.
    if (bike_current_tick() < 2) return;
    const dReal *p = dBodyGetPosition(frame);
    double F[3] = {0, 0, 0}, T[3] = {0, 0, 0};
    for (int k = 0; k < BIKE_JOINTS; k++) {
        dJointID j = bike_joint_of(s, BIKE_JOINT_FRONT_AXLE + k);
        dBodyID b1 = dJointGetBody(j, 0), b2 = dJointGetBody(j, 1);
        // A joint missing either body aborts the whole correction, so no partial sum is applied.
        if (!b1 || !b2) return;
        const dJointFeedback &f = s->joint_feedback[k];
        const dReal *c1 = dBodyGetPosition(b1), *c2 = dBodyGetPosition(b2);
        double r1[3] = {c1[0] - p[0], c1[1] - p[1], c1[2] - p[2]};
        double r2[3] = {c2[0] - p[0], c2[1] - p[1], c2[2] - p[2]};
        for (int i = 0; i < 3; i++) {
            int a = (i + 1) % 3, b = (i + 2) % 3;
            F[i] += f.f1[i] + f.f2[i];
            // With a = i+1 and b = i+2 (mod 3), the bracketed terms are component i of r cross f,
            // the moment of each joint force about the frame's position.
            T[i] += f.t1[i] + f.t2[i] + (r1[a] * f.f1[b] - r1[b] * f.f1[a]) +
                    (r2[a] * f.f2[b] - r2[b] * f.f2[a]);
        }
    }
    bike_add_force(s, frame, {(float)-F[0], (float)-F[1], (float)-F[2]});
    bike_add_torque(s, frame, {(float)-T[0], (float)-T[1], (float)-T[2]});
}

// A lying rider's foot: falls free, stops on the ground, and stays within reach of its hip
// and below it.
static void free_foot(rider_slot *s, vec3 *pos, vec3 *vel, vec3 hip_local, float leg) {
    const float h = TICK_SECONDS_F;
    dBodyID rider = bike_rider_body(s);
    *pos = *pos + *vel * h;
    // The position moves with the previous velocity before gravity (32 per second squared) is
    // added, a plain forward step.
    vel->y -= 32 * h;
    // The foot rests 0.25 above the terrain and loses all speed on landing; its velocity then
    // keeps 0.9375 of itself each tick.
    float ground = physics_ground_height_at(terrain_current, pos->x, pos->z) + 0.25f;
    if (pos->y < ground) {
        pos->y = ground;
        *vel = {0, 0, 0};
    }
    *vel = *vel * 0.9375f;
    // Hip position, hip velocity and the rider's down axis are taken after the foot has moved, so
    // the limits below correct this tick's step.
    dVector3 hw, hv, down;
    dBodyGetRelPointPos(rider, hip_local.x, hip_local.y, hip_local.z, hw);
    dBodyGetRelPointVel(rider, hip_local.x, hip_local.y, hip_local.z, hv);
    dBodyVectorToWorld(rider, 0, -1, 0, down);
    vec3 hip = physics_vec3(hw), hip_v = physics_vec3(hv), dn = physics_vec3(down);
    vec3 r = *pos - hip;
    float len = sqrtf(vec3_length2(r));
    // Past leg length the foot goes back onto the reach sphere, and its outward speed is replaced
    // by the hip's, so it is dragged along rather than flung away.
    if (len > leg && len > 0) {
        vec3 u = r * (1.0f / len);
        *pos = hip + u * leg;
        *vel = *vel - u * vec3_dot(*vel, u) + u * vec3_dot(hip_v, u);
    }
    float below = vec3_dot(*pos - hip, dn);
    // The foot is kept at least 1 unit below the hip along the rider's down axis, and its speed
    // along that axis matches the rider body's.
    if (below < 1) {
        *pos = *pos + dn * (1 - below);
        vec3 body_v = physics_vec3(dBodyGetLinearVel(rider));
        *vel = *vel - dn * vec3_dot(*vel, dn) + dn * vec3_dot(body_v, dn);
        // Pushed down, the foot may have left the leg's reach: keep the depth below the hip
        // and shorten the sideways part.
        vec3 q = *pos - hip;
        float depth = std::max(1.0f, vec3_dot(q, dn));
        vec3 side = q - dn * depth;
        float s2 = vec3_length2(side), room = leg * leg - depth * depth;
        // Shortening applies only when the foot is out of reach, the leg is at least as long as
        // the depth, and there is a sideways part to scale. With room = 0 the foot ends straight
        // below.
        if (depth * depth + s2 > leg * leg && room >= 0 && s2 > 0)
            *pos = hip + dn * depth + side * sqrtf(room / s2);
    }
    // Any non-finite value puts the foot 1 unit straight below the hip, at rest.
    if (!std::isfinite(pos->x) || !std::isfinite(pos->y) || !std::isfinite(pos->z) ||
        !std::isfinite(vel->x) || !std::isfinite(vel->y) || !std::isfinite(vel->z)) {
        *pos = hip + dn;
        *vel = {0, 0, 0};
    }
}

void rider_lift_foot(rider_slot *s) {
    // Lowers foot_down at 4 per second against the 8 per second of rider_balance and
    // put_foot_down. A tick that runs both still pushes the foot down by a net 4 per second.
    if (bike_rider_body(s)) s->controls.foot_down = std::max(0.0f, s->controls.foot_down - 4 * TICK_SECONDS_F);
}

// Keeps fall_points as two position and velocity pairs: the left foot at 0 and 1, the right at 2
// and 3. While riding they follow the rider pose; while respawning free_foot moves each one on
// from where it was.
void rider_update_pose(rider_slot *s) {
    dBodyID rider = bike_rider_body(s);
    if (!rider) return;
    rider_lift_foot(s);
    if (s->respawn_counter < 1) {
        vec3 left, right;
        rider_pose_points(s, &left, &right, nullptr, nullptr);
        dVector3 v;
        s->fall_points[0] = left;
        dBodyGetPointVel(rider, left.x, left.y, left.z, v);
        s->fall_points[1] = physics_vec3(v);
        s->fall_points[2] = right;
        dBodyGetPointVel(rider, right.x, right.y, right.z, v);
        s->fall_points[3] = physics_vec3(v);
        return;
    }
    const bike_info *row = bike_row_of(s);
    // The leg's reach is row value 586 plus row value 587.
    float leg = bike_v(row, 586) + bike_v(row, 587);
    free_foot(s, &s->fall_points[0], &s->fall_points[1], row_point(row, 566), leg);
    free_foot(s, &s->fall_points[2], &s->fall_points[3], row_point(row, 569), leg);
}
