// The robot's speed controller, shared by every way of driving: throttle, clutch and brakes
// toward a target speed on the ground, and the bike's attitude held with them in the air.
#include <cmath>

#include "core/util.h"
#include "race/autopilot.h"

void autopilot_speed_control(const robot_sense &in, float target, robot_controls *out) {
    float v = in.speed, w = target;
    if (in.rear_touch) {
        out->front_brake = out->rear_brake = 0;
        if (v < w - 1) {
            out->throttle = 1;
        } else if (v < w) {
            out->throttle = w - v;
        } else {
            out->throttle = 0;
            out->front_brake = out->rear_brake = std::fmin(v - w, 1.0f);
        }
        // In first gear the clutch bites as the engine comes up to the downshift speed.
        out->clutch = in.gear >= 1 ? 1 : util_clamp((in.rpm - (in.clutch_rpm - 1000)) / 1000, 0, 1);
        return;
    }
    out->front_brake = out->rear_brake = 0;
    float q = in.pitch_rate;
    if ((in.rear_wheel_y > in.front_wheel_y && q < 0) || q < -ROBOT_PI / 4) {
        out->throttle = 1;   // the spinning wheel lifts the nose
        out->clutch = 0.125f;
    } else {
        out->throttle = 0;
        out->clutch = 0.125f;
        if (in.front_wheel_y > in.rear_wheel_y + 1 && q >= -ROBOT_PI / 8) {
            out->clutch = 0;   // the rear brake brings the nose down
            out->rear_brake = 1;
        }
    }
}
