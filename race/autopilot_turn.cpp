// The geometry a robot steers by: its direction of travel, the radius of the turn it makes now
// and of the turn that reaches its look-ahead point, the lean its ground allows, and how the
// steering follows a lean correction.
#include <cmath>

#include "core/util.h"
#include "race/autopilot.h"

// Below this horizontal speed (ft/s) the velocity's direction is noise: the bike's own forward
// axis is its direction of travel.
static const double TRAVEL_SPEED = 1;

void autopilot_travel_direction(const robot_sense &in, float direction[2]) {
    double vx = in.velocity[0], vz = in.velocity[2];
    double h = std::sqrt(vx * vx + vz * vz);
    if (!(h >= TRAVEL_SPEED)) {
        vx = -in.z_axis[0];
        vz = -in.z_axis[2];
        h = std::sqrt(vx * vx + vz * vz);
    }
    if (!(h > 1e-9)) {
        direction[0] = 0;
        direction[1] = -1;
        return;
    }
    direction[0] = (float)(vx / h);
    direction[1] = (float)(vz / h);
}

float autopilot_present_radius(float speed, float tilt, float k) {
    double t = std::tan((double)tilt);
    double e = (double)speed * speed / (32.0 * k * t);
    if (!std::isfinite(e) || std::fabs(e) > ROBOT_FAR) e = t < 0 ? -ROBOT_FAR : ROBOT_FAR;
    return (float)e;
}

float autopilot_turn_radius(float side, float ahead, float present) {
    if (!(ahead > 0)) return side < 0 ? -10.0f : 10.0f;
    // P: the point of the present path (the circle of radius |E| about (E, 0)) toward T.
    double e = present, r = std::fabs(e);
    double tx = side - e, ty = ahead;
    double len = std::sqrt(tx * tx + ty * ty);
    double px = e, py = 0;
    if (len > 1e-9) {
        px = e + r * tx / len;
        py = r * ty / len;
    }
    double k = side + 2 * (side - px), l = ahead + 2 * (ahead - py);
    if (std::fabs(k) < 0.000001) k = k < 0 ? -0.000001 : 0.000001;
    double radius = (k * k + l * l) / (2 * k);
    if (!std::isfinite(radius)) radius = k < 0 ? -ROBOT_FAR : ROBOT_FAR;
    return (float)radius;
}

float autopilot_grip_angle(float grip) {
    float a = std::atan(std::isfinite(grip) ? std::fmax(grip, 0.0f) : 1.0f);
    return std::fmin(a, ROBOT_LEAN_CAP);
}

void autopilot_lean_window(float allowed, float bank, float *low, float *high) {
    *low = bank - allowed;
    *high = bank + allowed;
}

float autopilot_front_steer(const robot_sense &in, float wanted) {
    if (!in.front_touch) return in.steering_response;
    float w = util_clamp((4 - in.front_slide) / 4, 0, 1);
    return in.steering_response + w * (wanted - in.steering_response);
}

float autopilot_restricted_lock(float c) {
    float share = std::fmin(std::fabs(c) / ROBOT_PI, 1.0f);
    if (!std::isfinite(share)) share = 1;
    return std::fmin((1 + 4 * share) * ROBOT_PI / 180, ROBOT_PI / 4);
}
