// Suspension and rider springs: the rider's seat springs and hinge-2 suspension, the fork and
// the shock as joint motors, and their read-outs.
#pragma once

#include "bike/rider.h"

// The stroke of the rear linkage at the swingarm's travel r (0..1) and its slope dS/dr.
struct linkage_point {
    float stroke, slope;
};

// One of the rider's seat springs: made or not, the unit normal the rider is pushed along,
// the depth, spring and damping.
struct seat_spring {
    bool made;
    vec3 normal;
    float depth, kp, kd;
};

// The fore-aft (0) and vertical (1) seat springs of this tick; 0 for a slot without a bike.
int bike_seat_spring_values(const rider_slot *s, seat_spring out[2]);
// One tick: seat springs, the rider joint's suspension, fork and shock forces.
void bike_suspension_step(rider_slot *s);
// The rider's seat springs and the rider joint's suspension.
void bike_seat_springs(rider_slot *s);
// The rider joint's suspension CFM: a damper of RIDER_SUSPENSION_FIRMNESS x (30 x forward
// damping + 5) x mf (the mass factor), 0 for a rider without mass.
double bike_rider_suspension_cfm(float mf, float forward_damping);
// The fork's spring force on its slider for position x and rate u (before the fade).
float bike_fork_force(const rider_slot *s, float x, float u);
// The shock's torque on the swingarm hinge for angle a and rate w.
float bike_shock_torque(const rider_slot *s, float a, float w);
// The two-stage damper: a force against u, eight times steeper at low speed until it meets
// the high-speed line raised by the slow value; never along u.
float suspension_damper(float u, float c, float slow);
// The rear linkage curve of the row at r.
linkage_point bike_linkage(const bike_info *row, float r);
// Read-outs: compression, speed and damping of the fork and of the shock.
void bike_front_suspension(const rider_slot *s, float *compression, float *speed, float *damping);
void bike_rear_suspension(const rider_slot *s, float *compression, float *speed, float *damping);
// The read-outs' damping for a speed and its pair of constants (compression a, b; rebound c, d).
float suspension_readout_damping(float u, float a, float b, float c, float d);

constexpr float SEAT_STIFF = 2500.0f;
constexpr float RIDER_MASS_FACTOR = 0.21333333333333335f;
// The fork's and the shock's top-out stops lie this far (ft, rad) past full extension, where the
// rest pose puts them. A bike just placed is then off both stops: its first steps, with nothing
// moving yet against anything else, would otherwise hold two stop rows exactly at their bound
// with exactly zero relative acceleration, and the exact solver takes the seat spring's first
// push into such a stop as a zero-length pivot and fails ("LCP internal error, s <= 0").
constexpr double SUSPENSION_TOP_OUT_MARGIN = 1e-6;
// The setting's damper line taken ten times firmer. The solver does not need it (its failures
// were the top-out stops above; a light rider with soft forward damping rides without one on the
// line as it is), but the robot riders were tuned on the firmer joint: with the line as it is
// (5 to 35 x mf) the rider's body rides looser on the bike, and a robot carried out of a pit fell
// twice and took 16 s instead of 6.5 s, and four Expert robots fell twice in 8 laps of the
// hillside against none. Ten times keeps the setting's proportions.
constexpr double RIDER_SUSPENSION_FIRMNESS = 10.0;
constexpr float FORK_AIR_CONSTANT = 82.46169281005859375f;
constexpr float FORK_AIR_EXPONENT = 1.39999997615814208984375f;
