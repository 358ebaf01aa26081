// Cameras off the bike: the free camera, tracking a rider with limited turn rates and an
// automatic zoom, the ground height under a camera and the view rotations of angles.
#include "present/camera.h"

#include <algorithm>
#include <cmath>

#include "bike/packed_state.h"
#include "core/tick.h"
#include "present/scene.h"
#include "terrain/terrain.h"

// Starts at the origin looking along +z, level and still, at the free field of view, with the
// automatic zoom off.
camera free_camera = {0, 0, 0, 0, 0, 0, 0, CAMERA_FREE_FOV, 0};
int current_camera = -1;
int camera_tracking = 0;

static const float PI_F = 3.14159265358979f;

// A selected index outside the trackside table, or a table whose rows are not cameras, falls back
// to the free camera.
camera *camera_in_use() {
    if (current_camera >= 0 && current_camera < scene_trackside_cameras.count &&
        scene_trackside_cameras.element_size == sizeof(camera))
        return (camera *)scene_trackside_cameras.items + current_camera;
    return &free_camera;
}

// Into (-pi, pi].
static float wrap_angle(float a) {
    // fmod keeps a's sign, so the result lies in (-2pi, 2pi) and one shift either way brings it
    // into range. For example, 4 becomes 4 - 2pi, about -2.28. Non-finite angles become 0.
    if (!std::isfinite(a)) return 0;
    a = std::fmod(a, 2 * PI_F);
    if (a > PI_F) a -= 2 * PI_F;
    if (a <= -PI_F) a += 2 * PI_F;
    return a;
}

static bool same_sign(float a, float b) {
    // Zero has neither sign, so a zero term never brings in the lead rate below.
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

// The rate moved toward the wanted one by at most pi radians per second each tick.
static float limit_rate(float rate, float wanted) {
    const float step = PI_F * TICK_SECONDS_F;
    // The change per tick is capped at pi * tick seconds, so the rate takes a second to swing by
    // pi.
    return rate + std::clamp(wanted - rate, -step, step);
}

void camera_track_rider(camera *c, const control_record *controls, vec3 rider_position,
                        vec3 rider_velocity, int snap) {
    if (!c) return;
    const float dt = TICK_SECONDS_F;
    float wanted_yaw_rate, wanted_pitch_rate, base_yaw = c->yaw, base_pitch = c->pitch;
    if (!camera_tracking) {
        float steer = controls ? controls->axis[CONTROL_STEER] : 0;
        float shift = controls ? controls->axis[CONTROL_SHIFT] : 0;
        // Non-finite control axes leave the camera untouched.
        if (!std::isfinite(steer) || !std::isfinite(shift)) return;
        // Full steer turns at 3pi/8 rad/s and full shift pitches at pi/4 rad/s; snap is ignored
        // when not tracking.
        wanted_yaw_rate = steer * 1.1780972f;
        wanted_pitch_rate = shift * PI_F / 4;
        snap = 0;
    } else {
        vec3 cam = {c->x, c->y, c->z};
        vec3 d = rider_position - cam;
        // p is the offset one tick ahead at the rider's velocity; the change of its direction from
        // d gives the lead rates.
        vec3 p = rider_position + rider_velocity * dt - cam;
        if (!std::isfinite(d.x + d.y + d.z) || !std::isfinite(p.x + p.y + p.z)) return;
        float A = atan2f(d.x, d.z), P = atan2f(d.y, sqrtf(d.x * d.x + d.z * d.z));
        if (snap) {
            base_yaw = A;
            base_pitch = P;
        }
        // Ly is the yaw rate that follows the rider's motion, clamped to ±2pi rad/s. Ey, the yaw
        // error clamped to ±pi/2, is used directly as a rate. The lead is added only when it turns
        // the same way as the error.
        float Ly = std::clamp(wrap_angle(atan2f(p.x, p.z) - A) / dt, -2 * PI_F, 2 * PI_F);
        float Ey = std::clamp(wrap_angle(A - base_yaw), -PI_F / 2, PI_F / 2);
        wanted_yaw_rate = Ey + (same_sign(Ly, Ey) ? Ly : 0);
        float Lp = std::clamp((atan2f(p.y, sqrtf(p.x * p.x + p.z * p.z)) - P) / dt, -2 * PI_F,
                              2 * PI_F);
        float Ep = P - base_pitch;
        // The pitch error is not clamped, but it is scaled by pi/4 before the lead is added.
        wanted_pitch_rate = Ep * PI_F / 4 + (same_sign(Lp, Ep) ? Lp : 0);
        if (c->autofovsize > 0) {
            // The field of view that spans autofovsize at the rider's distance. For example, a
            // size of 10 ft at 10 ft gives 2 * atan(1) = 90 degrees.
            float Z = 2 * atanf(c->autofovsize / sqrtf(vec3_length2(d))) * 180 / PI_F;
            if (snap) {
                c->fov = Z;
            } else {
                // The fov moves toward Z by dt * (2 * |g| + 1) degrees a tick, which is faster
                // when it is far off. It stops at Z rather than passing it.
                float g = c->fov - Z, step = dt * (2 * std::fabs(g) + 1);
                c->fov = g >= 0 ? Z + std::max(g - step, 0.0f) : Z + std::min(g + step, 0.0f);
            }
        }
    }
    // On snap the rates keep their values without the limit, and the angles start from the
    // direction to the rider.
    if (!snap) {
        c->yaw_rate = limit_rate(c->yaw_rate, wanted_yaw_rate);
        c->pitch_rate = limit_rate(c->pitch_rate, wanted_pitch_rate);
    }
    float yaw = base_yaw + c->yaw_rate * dt;
    // Wraps by one turn back into (-pi, pi]; pitch is clamped instead.
    if (yaw > PI_F) yaw -= 2 * PI_F;
    else if (yaw <= -PI_F) yaw += 2 * PI_F;
    c->yaw = yaw;
    c->pitch = std::clamp(base_pitch + c->pitch_rate * dt, -PI_F / 2, PI_F / 2);
}

// Grid point (i, j) sits at (i * spacing, j * spacing), with heights stored row-major by j. A
// missing terrain, bad spacing or non-finite input gives 0.
float camera_ground_height(float x, float z, float radius) {
    const terrain_field *f = terrain_current;
    if (!f || !f->heights || f->n <= 0 || !(f->spacing > 0)) return 0;
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(radius)) return 0;
    float c = f->spacing, r = std::max(radius, 0.0f);
    // The columns and rows in reach, bounded to one past the grid on each side (points beyond
    // take the edge heights and only add cost).
    auto index = [&](float v) { return (int)std::clamp(v, -1.0f, (float)f->n); };
    int i0 = index(std::floor((x - r) / c)), i1 = index(std::ceil((x + r) / c));
    int j0 = index(std::floor((z - r) / c)), j1 = index(std::ceil((z + r) / c));
    auto height = [&](int i, int j) {
        i = std::clamp(i, 0, f->n - 1);
        j = std::clamp(j, 0, f->n - 1);
        return f->heights[(size_t)j * f->n + i];
    };
    double sum = 0, weights = 0;
    for (int j = j0; j <= j1; j++)
        for (int i = i0; i <= i1; i++) {
            float dx = i * c - x, dz = j * c - z, s = dx * dx + dz * dz;
            // Weight 1 inside r, then linear down to 0 at r + spacing. For example, with r = 0 and
            // spacing 2, a point 1 away weighs (2 - 1) / 2 = 0.5.
            float w = s < r * r ? 1.0f : s < (r + c) * (r + c) ? ((r + c) - sqrtf(s)) / c : 0.0f;
            if (w <= 0) continue;
            sum += (double)w * height(i, j);
            weights += w;
        }
    // Far outside the grid, no point may be in reach; then the clamped height at the first corner
    // is returned.
    if (!(weights > 0)) return height(i0, j0);
    return (float)(sum / weights);
}

// The matrix is row-major, so column 2 (m[2], m[5], m[8]) is the backward axis that billboard_sort
// reads. At yaw and pitch 0 that axis is (0, 0, -1), with right (-1, 0, 0) and up (0, 1, 0).
void camera_matrix_from_angles(float m[9], float pitch, float yaw) {
    float cy = cosf(yaw), sy = sinf(yaw), cp = cosf(pitch), sp = sinf(pitch);
    const float rows[9] = {-cy, -sp * sy, -sy * cp, 0, cp, -sp, sy, -sp * cy, -cp * cy};
    for (int i = 0; i < 9; i++) m[i] = rows[i];
}

// Passes the quaternion to quat_to_matrix3 as {w, x, y, z}.
void camera_matrix_from_quat(float m[9], float w, float x, float y, float z) {
    const float q[4] = {w, x, y, z};
    quat_to_matrix3(q, m);
}
