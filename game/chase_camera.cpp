// The chase camera that follows the viewed rider from behind (or orbits another rider), and the
// controls of the camera view: the orbit, the free camera's flight and the tracking switch.
#include "game/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "bike/rider.h"
#include "core/settings.h"
#include "core/tick.h"
#include "game/frame_loop.h"
#include "present/camera.h"
#include "present/scene.h"
#include "race/flaggers.h"
#include "race/race.h"
#include "race/timing.h"
#include "bike/physics.h"

static const float PI_F = 3.14159265358979f;

// chase_camera_reset sets these same values in the same order, so a field added to the state must
// go in both.
chase_camera_state chase_camera = {0, 10, 5, {0, 0, 1}, 0, {0, 0, 0},
                                   {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0};

void chase_camera_reset() {
    chase_camera = {0, 10, 5, {0, 0, 1}, 0, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0};
}

// A vector that is NaN or infinite is kept out of the camera state.
static bool finite3(vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The rotation looking from the eye at the target with the world's up: columns right, up and
// backward.
static void look_at(vec3 eye, vec3 target, float m[9]) {
    // Normalising divides by the length of back, so eye and target must differ; chase_camera_view
    // checks this before calling.
    vec3 back = eye - target;
    back = back * (1.0f / sqrtf(vec3_length2(back)));
    // right is level. When back points straight up or down it has no length, and the x axis stands
    // in for it.
    vec3 right = {back.z, 0, -back.x};   // (0, 1, 0) x back
    float r = sqrtf(vec3_length2(right));
    right = r > 1e-6f ? right * (1.0f / r) : vec3{1, 0, 0};
    // up is back × right, and it has unit length because both are unit vectors and perpendicular
    // to each other.
    vec3 up = {back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
               back.x * right.y - back.y * right.x};
    const vec3 cols[3] = {right, up, back};
    // The matrix is stored by rows (m[row*3+col]), so column c holds the vector cols[c].
    for (int c = 0; c < 3; c++) {
        m[c] = cols[c].x;
        m[3 + c] = cols[c].y;
        m[6 + c] = cols[c].z;
    }
}

// The output is always copied from the state through keep: 0 when the slot has no bike, otherwise
// 1. A step that fails repeats the last good view.
int chase_camera_view(int slot, int player_view, float eye[3], float rotation[9]) {
    chase_camera_state &cc = chase_camera;
    auto keep = [&]() {
        for (int i = 0; i < 3; i++) eye[i] = cc.eye[i];
        for (int i = 0; i < 9; i++) rotation[i] = cc.rotation[i];
    };
    if (!rider_has_bike(slot)) {
        keep();
        return 0;
    }
    dBodyID frame = bike_frame_body(&rider_table[slot]);
    const float *cc_point = run_options.chase_center;
    dVector3 pw;
    // chase_center is a point in the frame's own coordinates, turned here into a world point.
    dBodyGetRelPointPos(frame, cc_point[0], cc_point[1], cc_point[2], pw);
    vec3 P = physics_vec3(pw);
    vec3 d;
    float distance, height;
    if (player_view) {
        const dReal *R = dBodyGetRotation(frame);
        // F is the frame's local −z axis laid flat, and V is the velocity laid flat.
        vec3 F = {(float)-R[2], 0, (float)-R[10]};
        const dReal *lv = dBodyGetLinearVel(frame);
        vec3 V = {(float)lv[0], 0, (float)lv[2]};
        // 900 is 30 squared. At speed 10 and below, w is 0 and the camera follows F; at 20, w is
        // 0.5; at 30 and above it follows V.
        if (settings.rigid_camera.current == 1) {
            d = F;
        } else if (vec3_length2(V) >= 900) {
            d = V;
        } else {
            float w = std::clamp((sqrtf(vec3_length2(V)) - 10) * 0.05f, 0.0f, 1.0f);
            d = F + (V - F) * w;
        }
        // Flipped so that d points from the bike to the eye behind it.
        d = d * -1.0f;
        distance = (float)settings.third_person_distance.value;
        height = (float)settings.third_person_height.value;
    } else {
        d = {sinf(cc.yaw), 0, cosf(cc.yaw)};
        distance = cc.distance;
        height = cc.height;
    }
    // A frame pointing straight up, or a blend that cancels, gives no direction: keep the last.
    float len2 = vec3_length2(d);
    // Written with ! so that a NaN length also falls back to the last direction.
    if (!(len2 >= 1e-6f) || !finite3(d))
        d = cc.direction;
    else
        cc.direction = d = d * (1.0f / sqrtf(len2));
    vec3 E = P + d * distance;
    // The eye sits at the higher of P.y+height and the ground under it plus 5: with P.y 3, height
    // 5 and ground 6, E.y is 11.
    E.y = std::max(camera_ground_height(E.x, E.z, 10) + 5, P.y + height);
    vec3 off = E - P;
    // A zero offset would make look_at divide by zero.
    if (!finite3(off) || !finite3(E) || !(vec3_length2(off) > 1e-12f)) {
        keep();
        return 1;
    }
    cc.eye[0] = E.x;
    cc.eye[1] = E.y;
    cc.eye[2] = E.z;
    look_at(E, P, cc.rotation);
    cc.has_view = 1;
    keep();
    return 1;
}

void camera_draw_chase(int slot, float fov_degrees) {
    float eye[3], rotation[9];
    chase_camera_view(slot, frame_player_view(), eye, rotation);
    scene_draw(eye, rotation, fov_degrees, -1);
    // The listener moves with the bike it follows.
    vec3 v = {0, 0, 0};
    if (rider_has_bike(slot)) v = physics_vec3(dBodyGetLinearVel(bike_frame_body(&rider_table[slot])));
    // A NaN from the physics would otherwise reach the listener.
    if (!finite3(v)) v = {0, 0, 0};
    scene_viewer.velocity[0] = v.x;
    scene_viewer.velocity[1] = v.y;
    scene_viewer.velocity[2] = v.z;
}

// The orbit of the chase view around another rider.
static void orbit_tick(const control_record *axes) {
    chase_camera_state &cc = chase_camera;
    const float *a = axes->axis;
    // A full steer turns PI/512 per tick, so one full circle takes 1024 ticks; the yaw is wrapped
    // back into about −π to π.
    float yaw = cc.yaw + a[CONTROL_STEER] * PI_F / 512;
    if (yaw > PI_F) yaw -= 2 * PI_F;
    if (yaw < -PI_F) yaw += 2 * PI_F;
    if (std::isfinite(yaw)) cc.yaw = yaw;
    // Throttle moves the camera closer by 1/64 per tick, down to 0.25; the front brake moves it
    // away with no upper bound.
    if (a[CONTROL_THROTTLE] > 0.5f) cc.distance = std::max(0.25f, cc.distance - 1.0f / 64);
    if (a[CONTROL_FRONT_BRAKE] > 0.5f) cc.distance += 1.0f / 64;
    // The lean axis moves the height at its own value in units per second.
    float height = cc.height + a[CONTROL_LEAN] * TICK_SECONDS_F;
    if (std::isfinite(height)) cc.height = height;
}

// Returns 1 only when the viewed rider's lap position names a gate camera other than the current
// one. It returns 0 when tracking is off, no camera is in use, or there are no gates.
int camera_switch_by_timing(int slot) {
    if (!camera_tracking || current_camera == -1 || timing_gates.count <= 0) return 0;
    rider_slot *s = rider_slot_at(slot);
    if (!s) return 0;
    int position = timing_lap_position(s->timing_count);
    if (position < 0 || position >= timing_gates.lap_list.count) return 0;
    int entry = ((const int *)timing_gates.lap_list.items)[position];
    // Entries at or above TIMING_NO_SEGMENT carry that offset, and it is removed to get the gate
    // index.
    if (entry >= TIMING_NO_SEGMENT) entry -= TIMING_NO_SEGMENT;
    if (entry < 0 || entry >= TIMING_CHECKPOINTS_MAX) return 0;
    int number = gate_camera[entry];
    if (number == -1 || number == current_camera) return 0;
    current_camera = number;
    return 1;
}

// The camera view: the tracking switch, the camera in use turned toward the viewed rider or by
// the axes, and the free camera's flight.
static void camera_view_tick(const control_record *axes) {
    chase_camera_state &cc = chase_camera;
    const float *a = axes->axis;
    float dab = a[CONTROL_SIT_DAB];
    // The toggle happens only on the tick the axis rises through 0.5, so holding it down does not
    // flip tracking every tick.
    if (dab >= 0.5f && !(cc.previous_sit_dab >= 0.5f)) camera_tracking = !camera_tracking;
    cc.previous_sit_dab = dab;
    int switched = camera_switch_by_timing(viewed_slot);

    camera *c = camera_in_use();
    // With no bike, the camera tracks its own position with zero velocity; when paused, velocity
    // stays zero.
    vec3 position = {c->x, c->y, c->z}, velocity = {0, 0, 0};
    int slot = viewed_slot;
    if (rider_has_bike(slot)) {
        dBodyID frame = bike_frame_body(&rider_table[slot]);
        position = physics_vec3(dBodyGetPosition(frame));
        if (!frame_loop.paused) velocity = physics_vec3(dBodyGetLinearVel(frame));
    }
    camera_track_rider(c, axes, position, velocity, switched);

    float speed = cc.free_speed;
    // Throttle adds 80/s up to 100, the brake takes away 80/s down to −100, and drag takes 60/s
    // toward zero without crossing it. Holding throttle gains a net 20/s.
    if (a[CONTROL_THROTTLE] > 0.5f) speed = std::min(100.0f, speed + 80 * TICK_SECONDS_F);
    if (a[CONTROL_FRONT_BRAKE] > 0.5f) speed = std::max(-100.0f, speed - 80 * TICK_SECONDS_F);
    float drag = 60 * TICK_SECONDS_F;
    speed = speed > 0 ? std::max(0.0f, speed - drag) : std::min(0.0f, speed + drag);
    cc.free_speed = speed;
    camera &f = free_camera;
    if (std::fabs(speed) > 0.0001f) {
        float cp = cosf(f.pitch), step = speed * TICK_SECONDS_F;
        f.x += step * sinf(f.yaw) * cp;
        f.y += step * sinf(f.pitch);
        f.z += step * cosf(f.yaw) * cp;
        // The free camera is kept at least 2 above the ground.
        f.y = std::max(f.y, camera_ground_height(f.x, f.z, 10) + 2);
    }
    f.fov = (float)settings.fov.value;
}

// Mode 3 orbits, mode 4 runs the camera view, and any other mode or null axes leaves the camera
// alone.
void camera_controls_tick(const control_record *axes, int view_mode) {
    if (!axes) return;
    if (view_mode == 3)
        orbit_tick(axes);
    else if (view_mode == 4)
        camera_view_tick(axes);
}
