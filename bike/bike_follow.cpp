// Riders driven from their history: records applied to a ghost's bodies or pulled toward by a
// solid rider's forces, the full-precision snapshot, and the rotation helpers they share.
#include <cmath>
#include <cstring>

#include "bike/packed_state.h"
#include "bike/rider.h"
#include "core/tick.h"
#include "core/util.h"
#include "terrain/terrain.h"

static double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Squared lengths below this, which are lengths under 1e-10, count as zero in the rotation
// helpers.
static const double TINY2 = 1e-20;

// Gives the angle through which v's part across the axis turns when that part moves by d. It
// returns axis times angle, flipping the axis to match d's sense. out stays zero for a tiny axis,
// a v along the axis, or a moved vector of near-zero length. Example: axis (0,0,1), v (1,0,0) and
// d (-1,1,0) give out (0,0,PI/2).
void axis_angle_between(const double axis_in[3], const double v[3], const double d[3], double out[3]) {
    out[0] = out[1] = out[2] = 0;
    double a2 = dot(axis_in, axis_in);
    if (!(a2 >= TINY2)) return;
    double al = std::sqrt(a2), axis[3] = {axis_in[0] / al, axis_in[1] / al, axis_in[2] / al};
    double k = dot(v, axis), p[3] = {v[0] - k * axis[0], v[1] - k * axis[1], v[2] - k * axis[2]};
    double q[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
    double p2 = dot(p, p), q2 = dot(q, q);
    if (!(p2 >= TINY2) || !(q2 >= TINY2)) return;
    double c[3];
    cross(axis, p, c);
    if (dot(c, d) < 0) axis[0] = -axis[0], axis[1] = -axis[1], axis[2] = -axis[2];
    double cosine = dot(p, q) / std::sqrt(p2 * q2);
    // Rounding can push the cosine just past ±1, where acos would give NaN.
    cosine = cosine < -1 ? -1 : cosine > 1 ? 1 : cosine;
    double angle = std::acos(cosine);
    if (!std::isfinite(angle)) return;
    for (int i = 0; i < 3; i++) out[i] = axis[i] * angle;
}

// Gives the angular velocity that turns q0 into q1 in one tick. Column k of each matrix, m[3*i+k],
// is a body axis. Its change is perpendicular to the rotation axis, so crossing two such changes
// points along that axis. out stays zero when no change is measurable.
void angular_velocity_between(const double q0[4], const double q1[4], double out[3]) {
    out[0] = out[1] = out[2] = 0;
    double m0[9], m1[9];
    quat_to_matrix3(q0, m0);
    quat_to_matrix3(q1, m1);
    double axes[3][3], diffs[3][3];
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++) {
            axes[k][i] = m0[3 * i + k];
            diffs[k][i] = m1[3 * i + k] - m0[3 * i + k];
        }
    double candidates[3][3];
    cross(diffs[0], diffs[1], candidates[0]);
    cross(diffs[1], diffs[2], candidates[1]);
    cross(diffs[2], diffs[0], candidates[2]);
    int best = -1;
    double best2 = TINY2;
    // The longest of the three cross products is used as the best conditioned one. If all are
    // under TINY2 there is no rotation.
    for (int c = 0; c < 3; c++) {
        double l2 = dot(candidates[c], candidates[c]);
        if (std::isfinite(l2) && l2 > best2) best = c, best2 = l2;
    }
    if (best < 0) return;
    // The body axis farthest from the rotation axis measures the angle best.
    int k = 0;
    double most = -1;
    for (int j = 0; j < 3; j++) {
        double c[3];
        cross(candidates[best], axes[j], c);
        double l2 = dot(c, c);
        if (l2 > most) most = l2, k = j;
    }
    axis_angle_between(candidates[best], axes[k], diffs[k], out);
    // The result is per tick, so velocities_between divides it by the tick count of a wider pair.
    for (int i = 0; i < 3; i++) out[i] *= TICKS_PER_SECOND;
}

// The rider's feet where the fall begins, with the rider body's velocity there.
static void capture_fall_points(rider_slot *s) {
    // rider_pose_points runs with respawn_counter at 0, as rider_update_pose calls it while the
    // rider is up, and the counter is restored afterward. fall_points are filled in the same
    // layout.
    int counter = s->respawn_counter;
    s->respawn_counter = 0;
    vec3 l, r;
    rider_pose_points(s, &l, &r, nullptr, nullptr);
    s->respawn_counter = counter;
    dVector3 vl, vr;
    dBodyGetPointVel(bike_rider_body(s), l.x, l.y, l.z, vl);
    dBodyGetPointVel(bike_rider_body(s), r.x, r.y, r.z, vr);
    s->fall_points[0] = l;
    s->fall_points[1] = {(float)vl[0], (float)vl[1], (float)vl[2]};
    s->fall_points[2] = r;
    s->fall_points[3] = {(float)vr[0], (float)vr[1], (float)vr[2]};
}

static unsigned char gear_byte_of(const unsigned char *record, int version) {
    // Version 4 records keep the gear byte at 23, all others at 36. The low three bits all set
    // mark a fall, and the 8 bit marks the foot down.
    return record[version == 4 ? 23 : 36];
}

// Neither record of the pair is a fall.
static bool plain_pair(const unsigned char *older, const unsigned char *newer, int version) {
    return (gear_byte_of(older, version) & 7) != 7 && (gear_byte_of(newer, version) & 7) != 7;
}

// Never below the ground: the rear tyre's lowest point is lifted onto it, with every body.
static void lift_onto_ground(rider_slot *s) {
    dVector3 down;
    // The tyre's lowest point is the rear wheel's centre plus ring_radius along the frame's down
    // axis, so a leaning bike is measured along its own tilt.
    dBodyVectorToWorld(bike_frame_body(s), 0, -s->rear_contact.ring_radius, 0, down);
    const dReal *rear = dBodyGetPosition(bike_body_of(s, BIKE_BODY_REAR_WHEEL));
    double px = rear[0] + down[0], py = rear[1] + down[1], pz = rear[2] + down[2];
    double g = physics_ground_height_at(terrain_current, (float)px, (float)pz);
    // Every body rises by the same amount, which keeps the bike's shape. A bike already above the
    // ground is left alone.
    if (g > py)
        for (int b = 0; b < BIKE_BODIES; b++) {
            const dReal *p = dBodyGetPosition(bike_body_of(s, b));
            dBodySetPosition(bike_body_of(s, b), p[0], p[1] + (g - py), p[2]);
        }
}

// A record of a fall or with the foot down puts the foot further down.
static void put_foot_down(rider_slot *s, const unsigned char *record, int version) {
    unsigned char gb = gear_byte_of(record, version);
    if ((gb & 7) == 7 || (gb & 8)) {
        // The foot goes down at 8 per second, as in rider_balance, capped at 1.
        float f = s->controls.foot_down + 8.0f * TICK_SECONDS_F;
        s->controls.foot_down = f > 1 ? 1 : f;
    }
}

// What a slot was last posed between: the velocities from its older to its newer record, and
// the bodies as the newer record puts them, which the next pair's older record mostly is. A
// record's bodies depend on nothing but the record, its version, the bike row and the terrain's
// ranges; what else unpacking leaves (gear, throttle, engine) the current record sets again.
struct follow_memory {
    // pair_known means linear and angular belong to older, newer and n. newer_known means
    // positions and quaternions are the newer record's bodies.
    bool pair_known, newer_known;
    unsigned char older[PACKED_STATE_BYTES], newer[PACKED_STATE_BYTES];
    int n, version, row;
    double extent, min_height;
    double linear[BIKE_BODIES][3], angular[BIKE_BODIES][3];
    double positions[BIKE_BODIES][3], quaternions[BIKE_BODIES][4];   // the newer record's bodies
    // The frame's velocity bike_follow_frame last found, from the two records' position bytes.
    bool skim_known;
    // The skim key is the first 9 bytes of the older record followed by the first 9 of the newer.
    unsigned char skim_places[18];
    int skim_n, skim_version;
    double skim_extent, skim_min_height;
    double skim_linear[3];
};
// There is one memory per rider_table slot, found by the slot's index.
static follow_memory follow_memories[RIDER_SLOTS];

static follow_memory *memory_of(const rider_slot *s) {
    // A slot outside rider_table gets no memory, and every caller then works its values out
    // afresh.
    return s >= rider_table && s < rider_table + RIDER_SLOTS ? &follow_memories[s - rider_table] : nullptr;
}

// Whether the memory's newer record is this record, unpacked under the same conditions.
static bool same_newer(const follow_memory &m, const unsigned char *record, int version, int row,
                       const packed_ranges &r) {
    // The ranges are compared exactly, so any change of version, bike row or ranges misses the
    // cache.
    return m.newer_known && m.version == version && m.row == row && m.extent == r.extent &&
           m.min_height == r.min_height && memcmp(m.newer, record, PACKED_STATE_BYTES) == 0;
}

static void read_bodies(rider_slot *s, double positions[BIKE_BODIES][3], double quaternions[BIKE_BODIES][4]) {
    for (int b = 0; b < BIKE_BODIES; b++) {
        dBodyID body = bike_body_of(s, b);
        memcpy(positions[b], dBodyGetPosition(body), sizeof positions[b]);
        for (int i = 0; i < 4; i++) quaternions[b][i] = dBodyGetQuaternion(body)[i];
    }
}

// The velocities that take the bodies from the older record to the newer, n ticks later; the
// bodies are left as the newer record puts them. Remembered in m when plain.
static void velocities_between(rider_slot *s, follow_memory *m, bool plain, const unsigned char *older,
                               const unsigned char *newer, int n, int version, int row,
                               const packed_ranges &r, double linear[BIKE_BODIES][3],
                               double angular[BIKE_BODIES][3]) {
    double positions[BIKE_BODIES][3], quaternions[BIKE_BODIES][4];
    // Consecutive pairs share a record. When the last pair's newer record is this pair's older
    // one, its bodies are reused instead of unpacking again.
    if (plain && m && same_newer(*m, older, version, row, r)) {
        memcpy(positions, m->positions, sizeof positions);
        memcpy(quaternions, m->quaternions, sizeof quaternions);
    } else {
        bike_unpack_state(s, older, version);
        read_bodies(s, positions, quaternions);
    }
    bike_unpack_state(s, newer, version);
    double now_positions[BIKE_BODIES][3], now_quaternions[BIKE_BODIES][4];
    read_bodies(s, now_positions, now_quaternions);
    // An n below 1 counts as one tick. Example: n = 4 and a frame moving 2 units in x give 2 / (4
    // * TICK_SECONDS).
    double c = n > 1 ? n : 1;
    for (int b = 0; b < BIKE_BODIES; b++) {
        const double *p = now_positions[b];
        double seconds = c * TICK_SECONDS;
        for (int i = 0; i < 3; i++) linear[b][i] = (p[i] - positions[b][i]) / seconds;
        double w[3];
        angular_velocity_between(quaternions[b], now_quaternions[b], w);
        // angular_velocity_between assumes a single tick, so its result is divided by n as well.
        for (int i = 0; i < 3; i++) angular[b][i] = w[i] / c;
    }
    if (!m) return;
    // Only a plain pair's unpacking is free of re-seating, which moves the rider's bodies.
    m->pair_known = m->newer_known = plain;
    // A pair that is not plain leaves both caches invalid and stores nothing.
    if (!plain) return;
    memcpy(m->older, older, PACKED_STATE_BYTES);
    memcpy(m->newer, newer, PACKED_STATE_BYTES);
    m->n = n, m->version = version, m->row = row;
    m->extent = r.extent, m->min_height = r.min_height;
    memcpy(m->linear, linear, sizeof m->linear);
    memcpy(m->angular, angular, sizeof m->angular);
    memcpy(m->positions, now_positions, sizeof m->positions);
    memcpy(m->quaternions, now_quaternions, sizeof m->quaternions);
}

// For a ghost, puts the bodies at the current record's pose, with velocities from the older to the
// newer record n ticks apart. A rider above ghost presence is pulled by forces instead.
// pose_skimmed goes back to 0.
void bike_apply_packed_states(rider_slot *s, const unsigned char *current, const unsigned char *older,
                              const unsigned char *newer, int n, int version) {
    if (!bike_frame_body(s) || !current || !older || !newer) return;
    s->pose_skimmed = 0;
    if (s->rider_presence > RIDER_PRESENCE_GHOST) {
        bike_pull_to_states(s, current, older, newer, n);
        return;
    }
    // This is read before any unpacking, since unpacking can start a respawn.
    bool was_riding = s->respawn_counter == 0;
    // Plain: nobody respawning, so unpacking the older and newer records changes nothing that
    // unpacking the current one does not set again; their velocities can be remembered.
    bool plain = was_riding && plain_pair(older, newer, version);
    follow_memory *m = memory_of(s);
    int row = bike_info_index(bike_row_of(s));
    packed_ranges r = bike_packed_ranges(s);
    double linear[BIKE_BODIES][3], angular[BIKE_BODIES][3];
    // A full cache hit needs the same n, the same newer record under the same conditions, and the
    // same older bytes. No record is unpacked then.
    if (plain && m && m->pair_known && m->n == n && same_newer(*m, newer, version, row, r) &&
        memcmp(m->older, older, PACKED_STATE_BYTES) == 0) {
        memcpy(linear, m->linear, sizeof linear);
        memcpy(angular, m->angular, sizeof angular);
    } else {
        velocities_between(s, m, plain, older, newer, n, version, row, r, linear, angular);
    }
    // Velocities are set before the current record is unpacked, because working them out unpacked
    // the older and newer records over the bodies.
    for (int b = 0; b < BIKE_BODIES; b++) {
        dBodyID body = bike_body_of(s, b);
        dBodySetLinearVel(body, linear[b][0], linear[b][1], linear[b][2]);
        dBodySetAngularVel(body, angular[b][0], angular[b][1], angular[b][2]);
    }
    bike_unpack_state(s, current, version);
    lift_onto_ground(s);
    // A respawn that began with this record captures the feet once, at the tick it starts.
    if (was_riding && s->respawn_counter > 0) capture_fall_points(s);
    put_foot_down(s, current, version);
}

// A cheaper path that moves only the frame. It returns 0 and changes nothing for a solid rider, a
// respawning one, or a fall in any of the three records. Other bodies keep their velocities, and
// pose_skimmed is set to 1.
int bike_follow_frame(rider_slot *s, const unsigned char *current, const unsigned char *older,
                      const unsigned char *newer, int n, int version) {
    dBodyID frame = bike_frame_body(s);
    if (!frame || !current || !older || !newer || s->rider_presence > RIDER_PRESENCE_GHOST) return 0;
    if (s->respawn_counter != 0 || !plain_pair(older, newer, version) || (gear_byte_of(current, version) & 7) == 7)
        return 0;
    // The frame's velocity as velocities_between finds it: from its place as each record puts it.
    follow_memory *m = memory_of(s);
    int row = bike_info_index(bike_row_of(s));
    packed_ranges r = bike_packed_ranges(s);
    double linear[3];
    if (m && m->pair_known && m->n == n && same_newer(*m, newer, version, row, r) &&
        memcmp(m->older, older, PACKED_STATE_BYTES) == 0) {
        memcpy(linear, m->linear[BIKE_BODY_FRAME], sizeof linear);
    } else if (m && m->skim_known && m->skim_n == n && m->skim_version == version && m->skim_extent == r.extent &&
               m->skim_min_height == r.min_height && memcmp(m->skim_places, older, 9) == 0 &&
               memcmp(m->skim_places + 9, newer, 9) == 0) {
        // The skim key holds no bike row, since the frame decode takes only the version and
        // ranges.
        memcpy(linear, m->skim_linear, sizeof linear);
    } else {
        // Positions pass through dReal so the velocity matches one worked out from positions read
        // back from a body.
        packed_values o = packed_state_decode_frame(older, version, r), w = packed_state_decode_frame(newer, version, r);
        double seconds = (n > 1 ? n : 1) * TICK_SECONDS;
        for (int i = 0; i < 3; i++)
            linear[i] = ((double)(dReal)w.frame_position[i] - (dReal)o.frame_position[i]) / seconds;
        if (m) {
            m->skim_known = true;
            m->skim_n = n, m->skim_version = version;
            m->skim_extent = r.extent, m->skim_min_height = r.min_height;
            memcpy(m->skim_places, older, 9);
            memcpy(m->skim_places + 9, newer, 9);
            memcpy(m->skim_linear, linear, sizeof linear);
        }
    }
    dBodySetLinearVel(frame, linear[0], linear[1], linear[2]);
    bike_unpack_frame(s, current, version);
    lift_onto_ground(s);
    put_foot_down(s, current, version);
    s->pose_skimmed = 1;
    return 1;
}

// Scales v down to the limit while keeping its direction, and a non-finite length zeroes it.
// Example: (3000, 4000, 0) with limit 2500 becomes (1500, 2000, 0).
static void limit_length(double v[3], double limit) {
    double l2 = dot(v, v);
    if (!std::isfinite(l2)) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    if (l2 > limit * limit) {
        double k = limit / std::sqrt(l2);
        for (int i = 0; i < 3; i++) v[i] *= k;
    }
}

// Pulls a solid rider's frame toward the current record with a spring and damper that grow
// stronger as rider_presence falls. Steering, gear, dab, lean and engine speed come from the
// record. Records are always decoded as version 5.
void bike_pull_to_states(rider_slot *s, const unsigned char *cur, const unsigned char *older,
                         const unsigned char *newer, int n) {
    dBodyID frame = bike_frame_body(s);
    if (!frame || !cur || !older || !newer) return;
    packed_ranges r = bike_packed_ranges(s);
    packed_values c = packed_state_decode(cur, 5, r), o = packed_state_decode(older, 5, r),
                  w = packed_state_decode(newer, 5, r);
    float P = s->rider_presence;
    double K = 0, D = 0;
    // Above 0.75 presence there is no pull. From 0.75 to 0.5 both gains ramp in, so 0.625 gives K
    // 2500 and D -250. Below 0.5 the spring stiffens to 50000 at presence 0 while the damping
    // stays at -500.
    if (P > 0.75f) {
    } else if (P > 0.5f) {
        double k = util_clamp((0.75f - P) * 4, 0, 1);
        K = 5000 * k, D = -500 * k;
    } else {
        double k = util_clamp((0.5f - P) * 2, 0, 1);
        K = 5000 + 45000 * k, D = -500;
    }
    double ticks = (n > 1 ? n : 1) * TICK_SECONDS;
    if (K != 0 || D != 0) {
        const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame), *av = dBodyGetAngularVel(frame);
        double F[3], T[3], q[4], spin[3];
        for (int i = 0; i < 3; i++) {
            double target_v = (w.frame_position[i] - o.frame_position[i]) / ticks;
            // The spring pulls toward the current record's position, and the damper (D negative)
            // pulls toward the velocity that the older and newer records imply.
            F[i] = D * (v[i] - target_v) + K * (c.frame_position[i] - p[i]);
        }
        limit_length(F, 2500);
        dBodyAddForce(frame, F[0], F[1], F[2]);
        for (int i = 0; i < 4; i++) q[i] = dBodyGetQuaternion(frame)[i];
        angular_velocity_between(q, c.frame_quaternion, spin);
        // spin times the tick is the rotation still needed, so K acts on an angle. The damping
        // here pulls the spin toward zero, not toward the record's spin.
        for (int i = 0; i < 3; i++) T[i] = K * spin[i] * TICK_SECONDS + D * av[i];
        limit_length(T, 2500);
        dBodyAddTorque(frame, T[0], T[1], T[2]);
    }
    dJointID steering = bike_joint_of(s, BIKE_JOINT_STEERING);
    double a = dJointGetHingeAngle(steering), rate = dJointGetHingeAngleRate(steering);
    // A proportional steer toward the record's steering angle, damped by the hinge rate: target
    // 0.6, angle 0.2 and rate 0 give 0.1.
    s->controls.steer = util_clamp((float)(0.25 * (c.steering - a - rate)), -1, 1);
    unsigned char g = c.gear_flags;
    // Fall points are captured before bike_apply_gear_flags, while respawn_counter is still 0.
    if ((g & 7) == 7 && s->respawn_counter == 0) capture_fall_points(s);
    bike_apply_gear_flags(s, g);
    s->controls.sit_dab = s->respawn_counter > 0 ? 0.0f : (g & 8 ? 1.0f : 0.0f);
    if (s->respawn_counter > 0) {
        s->controls.lean = 0;
    } else {
        double m[9];
        double qn[4];
        double ql = std::sqrt(dot(c.frame_quaternion, c.frame_quaternion) + c.frame_quaternion[3] * c.frame_quaternion[3]);
        // A zero-length record quaternion falls back to the identity (1, 0, 0, 0).
        for (int i = 0; i < 4; i++) qn[i] = ql > 1e-12 ? c.frame_quaternion[i] / ql : (i == 0);
        quat_to_matrix3(qn, m);
        const bike_info *row = bike_row_of(s);
        // ey and ez are the frame's y and z axes in the record. Y and Z are the rider offset along
        // them, less the row's rest offsets.
        double ey[3] = {m[1], m[4], m[7]}, ez[3] = {m[2], m[5], m[8]};
        double Y = dot(c.rider_offset, ey) - (bike_v(row, 184) - bike_v(row, 17));
        double Z = dot(c.rider_offset, ez) - (bike_v(row, 185) - bike_v(row, 18));
        // Y counts half while seated and fully with the foot down (sit_dab 1).
        s->controls.lean = util_clamp((float)(Z - Y * (0.5 + 0.5 * s->controls.sit_dab)), -1, 1);
    }
    // The record's rpm becomes engine_speed by the same factor that bike_snapshot_read applies to
    // value 50.
    s->engine_speed = (float)(c.rpm * 0.10471975511965977);
}

// Flattens a bike into out. Each body takes seven values from index 0, position then quaternion,
// with throttle at 49 and engine rpm at 50. No frame leaves all zeros.
void bike_snapshot_write(rider_slot *s, float out[51]) {
    for (int i = 0; i < BIKE_SNAPSHOT_VALUES; i++) out[i] = 0;
    if (!bike_frame_body(s)) return;
    for (int b = 0; b < BIKE_BODIES; b++) {
        const dReal *p = dBodyGetPosition(bike_body_of(s, b)), *q = dBodyGetQuaternion(bike_body_of(s, b));
        for (int i = 0; i < 3; i++) out[7 * b + i] = (float)p[i];
        for (int i = 0; i < 4; i++) out[7 * b + 3 + i] = (float)q[i];
    }
    out[49] = s->controls.throttle;
    out[50] = s->engine_speed * RIDER_RPM_PER_RAD_S;
}

void bike_snapshot_read(rider_slot *s, const float in[51]) {
    if (!bike_frame_body(s)) return;
    // Every value, and each quaternion's length, is checked before anything is written, so a bad
    // snapshot changes nothing.
    for (int i = 0; i < BIKE_SNAPSHOT_VALUES; i++)
        if (!std::isfinite(in[i])) return;
    for (int b = 0; b < BIKE_BODIES; b++) {
        const float *q = in + 7 * b + 3;
        if (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] < 1e-12f) return;
    }
    int tick = bike_hooks.current_tick ? bike_hooks.current_tick() : 0;
    for (int b = 0; b < BIKE_BODIES; b++) {
        dBodyID body = bike_body_of(s, b);
        const float *p = in + 7 * b, *q = in + 7 * b + 3;
        double ql = std::sqrt((double)q[0] * q[0] + (double)q[1] * q[1] + (double)q[2] * q[2] + (double)q[3] * q[3]);
        double qn[4] = {q[0] / ql, q[1] / ql, q[2] / ql, q[3] / ql};
        // After the first tick each body gets the velocity that carries it from its present pose
        // to the snapshot in one tick, so the jump shows as motion. At tick 0 the velocities are
        // kept.
        if (tick > 0) {
            const dReal *now = dBodyGetPosition(body);
            dBodySetLinearVel(body, (p[0] - now[0]) * TICKS_PER_SECOND, (p[1] - now[1]) * TICKS_PER_SECOND,
                            (p[2] - now[2]) * TICKS_PER_SECOND);
            double q0[4] = {dBodyGetQuaternion(body)[0], dBodyGetQuaternion(body)[1],
                            dBodyGetQuaternion(body)[2], dBodyGetQuaternion(body)[3]};
            double w[3];
            angular_velocity_between(q0, qn, w);
            dBodySetAngularVel(body, w[0], w[1], w[2]);
        }
        dBodySetPosition(body, p[0], p[1], p[2]);
        dQuaternion dq = {qn[0], qn[1], qn[2], qn[3]};
        dBodySetQuaternion(body, dq);
    }
    // A respawning rider's throttle is forced to 0, and otherwise it is clamped to 0 to 1.
    s->controls.throttle = s->respawn_counter > 0 ? 0.0f : util_clamp(in[49], 0, 1);
    s->engine_speed = (float)(in[50] * 0.10471975511965977);
}
