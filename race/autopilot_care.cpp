// What the robots do beyond their basic driving to keep from falling: a gap kept behind a rider
// in the wheel track, a foot put down at walking pace, the throttle closed on a front wheel
// lifted in a growing lean and pulling away gently when driving back to the line. Each was
// measured by the falls per robot-lap of whole races over many race clocks (a race is chaotic:
// one clock proves nothing).
#include <cmath>

#include "race/autopilot.h"

// Behind a rider in its wheel track a robot wants this gap between the frames: 8 ft at rest and
// 0.2 s more of its speed. Riding into the rear wheel of the rider ahead was the commonest fall
// of a pack; with the gap (and the boxes meeting a rider exactly in line) the falls over twelve
// race clocks went from 0.069 to 0.030 per robot-lap. A 6 ft gap or 0.3 s did no better. Left
// out again over four 40-robot Expert hillside races of 5 laps (race clocks 0, 8000, 16000 and
// 25100): 45 falls in 779 robot-laps against 6 in 798, slow laps 23 against 5. One lap of 40
// Expert robots on the hillside from 36 race clocks (0 to 65000 every 2500, then 70000 to
// 110000 every 5000): falls and downs 443 without against 246 with (1.77 over the 23 clocks a
// multiple of 5000, 1.89 over the 13 others), worse without on 26 clocks and better on 9. On the
// practice track it shows less (40 robots one lap, race clocks 0 to 50000 every 5000: 596 against
// 525, better without on 3 of the 11 clocks). Too dear for the tests: bench_robot_race judges it
// over its six 40-robot races of 5 laps (200 falls and downs in 1182 robot-laps without, 79 in
// 1198 with).
static const float GAP_AT_REST = 8;        // ft
static const float GAP_TIME = 0.2f;        // s of the robot's speed
static const float GAP_CLOSING = 2;        // ft/s slower than the rider ahead per ft short of the gap
static const float GAP_TRACK = 3;          // ft to either side of the direction of travel: the wheel track
static const float GAP_SAME_WAY = 0.7f;    // the cosine between the two directions of travel
static const float GAP_MOVING = 5;         // ft/s: a rider slower than this is passed, not followed

// A front wheel up in a lean past this that still grows closes the throttle. About half the
// falls left were lowsides with the front wheel lifted under power in a lean, the rear still
// driving: nothing steers the lean back. Over twelve race clocks (40 Expert robots on the
// hillside) the falls went from 0.021 to 0.013 per robot-lap; thresholds of 0.25 / 0.15 / 0.1
// rad gave 0.018 / 0.013 / 0.010, and closing on every lift in a lean (growing or not) made
// the Experts slower than the Amateurs on the practice track. Left out over eight 40-robot Expert
// hillside races of 5 laps (race clocks 0, 4000, ..., 20000, 25100 and 31700): 38 falls in 1596
// robot-laps against 18 in 1597, slow laps 32 against 10. One lap of 40 Expert robots on the
// hillside from the gap's 36 race clocks: falls and downs 319 without against 246 with (1.38 and
// 1.05 over the gap's two parts), worse without on 22 clocks and better on 13; on the practice
// track from race clocks 0 to 50000 every 5000: 632 against 525, worse without on 10 of the 11
// clocks, which race_robot_care judges.
static const float LIFT_LEAN = 0.2f;       // rad

// Driving back to its line the robot opens the throttle at most this far: from rest at full
// throttle the bike looped or spun out on the way back (falls over twelve race clocks 0.030 ->
// 0.021 per robot-lap with the lifted-wheel rule and the front wheel left to its own steering;
// left out over the eight 40-robot races of the lifted-wheel rule: 24 falls against 18, slow
// laps 7 against 10; one lap of 40 Expert robots on the hillside from the gap's 36 race
// clocks: falls and downs 330 without against 246 with, 1.26 and 1.56 over the gap's two parts,
// worse without on 22 clocks and better on 8; 30 robots on the practice track from race clocks
// 0 to 50000 every 5000: 479 against 360, worse without on 10 of the 11 clocks and as bad on one,
// which race_robot_care judges).
static const float PULL_AWAY_THROTTLE = 0.5f;

int autopilot_care_off = 0;

float autopilot_gap_speed(const robot_sense &in, const float dir[2], const robot_other &o) {
    if (autopilot_care_off & AUTOPILOT_CARE_GAP) return INFINITY;
    float want = GAP_AT_REST + GAP_TIME * in.speed;
    float dx = o.position[0] - in.position[0], dz = o.position[2] - in.position[2];
    float ahead = dx * dir[0] + dz * dir[1], side = dx * dir[1] - dz * dir[0];
    if (!(ahead > 0 && ahead < want && std::fabs(side) < GAP_TRACK)) return INFINITY;
    float along = o.velocity[0] * dir[0] + o.velocity[2] * dir[1];
    if (!(along > GAP_MOVING && o.direction[0] * dir[0] + o.direction[1] * dir[1] > GAP_SAME_WAY)) return INFINITY;
    if (!(dx * o.direction[0] + dz * o.direction[1] > 0)) return INFINITY;   // ahead by its own way too
    return std::fmax(along - GAP_CLOSING * (want - ahead), along / 2);
}

// Below walking pace the robot wants no lean (the basic rules); it also puts a foot down there,
// or a robot held up behind a stopped or fallen rider keeps both feet up and topples as it stops
// (left out over the same four 40-robot races as the gap: 63 falls in 795 robot-laps against 6;
// 20 Expert robots one lap on the practice track, race clocks 0, 4000, 8000, 12000: 111 falls
// and downs against 78, and 87 against 65 from 16000 to 28000, which race_robot_care judges).
int autopilot_foot_down(const robot_sense &in) {
    if (autopilot_care_off & AUTOPILOT_CARE_FOOT_DOWN) return 0;
    return in.speed < ROBOT_WALKING_PACE;
}

float autopilot_lifted_front_throttle(const robot_sense &in, float throttle, int jump_near) {
    if (autopilot_care_off & AUTOPILOT_CARE_LIFTED_FRONT) return throttle;
    bool lifted = in.rear_touch && !in.front_touch;
    bool growing = std::fabs(in.tilt) > LIFT_LEAN && in.tilt * in.roll_rate > 0;
    return lifted && growing && !jump_near ? 0 : throttle;
}

float autopilot_pull_away_throttle(float throttle) {
    if (autopilot_care_off & AUTOPILOT_CARE_PULL_AWAY) return throttle;
    return std::fmin(throttle, PULL_AWAY_THROTTLE);
}
