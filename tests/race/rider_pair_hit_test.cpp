// Two bikes ridden into each other at 10 mph on the practice track's start straight, head-on and
// into the side: the race tick's rider contacts (every part of both bikes, joints each tick)
// keep them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bike/bike_step.h"
#include "bike/rider.h"
#include "race/race.h"
#include "race/tick_steps.h"
#include "race/timing.h"
#include "tests/race/practice_race.h"

namespace {

// Contact joints between bodies of slot 0's bike and slot 1's, counted where the world step
// begins (the rider contacts of this tick made, none consumed yet).
int pair_joints = 0;

bool of_slot(dBodyID b, int slot) {
    for (int k = 0; k < BIKE_BODIES; k++)
        if (b && bike_body_of(rider_slot_at(slot), k) == b) return true;
    return false;
}

void count_pair_joints(int step, int) {
    if (step != TICK_STEP_WORLD) return;
    for (int k = 0; k < BIKE_BODIES; k++) {
        dBodyID b = bike_body_of(rider_slot_at(0), k);
        for (int j = 0; j < dBodyGetNumJoints(b); j++) {
            dJointID joint = dBodyGetJoint(b, j);
            if (dJointGetType(joint) != dJointTypeContact) continue;
            if (of_slot(dJointGetBody(joint, 0), 1) || of_slot(dJointGetBody(joint, 1), 1)) pair_joints++;
        }
    }
}

// The bike set down at (x, z) heading along (dx, dz), every body moving at speed that way and
// the wheels rolling.
void send_off(int slot, float x, float z, float dx, float dz, float speed) {
    ASSERT_EQ(bike_drop_to_ground(slot, x, z, std::atan2(-dx, -dz)), 1);
    rider_slot *s = rider_slot_at(slot);
    float v[3] = {speed * dx, 0, speed * dz};
    for (int k = 0; k < BIKE_BODIES; k++) {
        dBodySetLinearVel(bike_body_of(s, k), v[0], v[1], v[2]);
        dBodySetAngularVel(bike_body_of(s, k), 0, 0, 0);
    }
    for (int k : {BIKE_BODY_FRONT_WHEEL, BIKE_BODY_REAR_WHEEL}) {
        wheel_contact &w = k == BIKE_BODY_FRONT_WHEEL ? s->front_contact : s->rear_contact;
        dVector3 axle;
        dBodyVectorToWorld(bike_body_of(s, k), 1, 0, 0, axle);
        float spin = speed / (w.ring_radius + w.section_radius);
        dBodySetAngularVel(bike_body_of(s, k), spin * axle[0], spin * axle[1], spin * axle[2]);
    }
    for (vec3 &r : s->rider_velocity_ring) r = {v[0], v[1], v[2]};
}

float frame_distance() {
    const dReal *a = dBodyGetPosition(bike_frame_body(rider_slot_at(0)));
    const dReal *b = dBodyGetPosition(bike_frame_body(rider_slot_at(1)));
    return (float)std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                            (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

// Judged by how near their frames come (head-on the two front wheels and forks stand between
// them, side-on the front wheel and the other bike's side) and by the contact joints made
// between the two bikes.
TEST(race_rider_pair_hit, BikesRiddenIntoEachOtherStayApart) {
    practice_race_fixture f;
    ASSERT_NE(f.window.w, nullptr);
    ASSERT_EQ(f.physics, 1);
    // The race's clock as the game hands it to the bikes: without it every rider contact after
    // the first reads as a second one in the same tick and makes weak penalty forces.
    bike_hooks.current_tick = [] { return race_state.current_tick; };
    bike_hooks.gate_drop_tick = [] { return race_state.gate_drop_tick; };
    const float speed = 14.6667f;   // 10 mph
    const struct {
        const char *name;
        float side;        // slot 1 comes from the side (1) or straight ahead (0)
        float bound;       // ft the frames keep between them
    } cases[] = {{"head-on", 0, 5.0f}, {"side-on", 1, 2.5f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        static int roles[RIDER_SLOTS];
        memset(roles, 0, sizeof roles);
        roles[0] = 1;
        roles[1] = 2;
        ASSERT_EQ(race_reset(roles, 0, 0, 0, 3, 0), 1);
        rider_status[1] = 0;   // simulated, driven by no one: both coast
        race_state.current_tick = race_state.gate_drop_tick + 20 * 128;
        const starting_gate &g = starting_gates[0];
        float fx = -std::sin(g.angle), fz = -std::cos(g.angle);   // down the straight
        float cx = g.position[0] + 80 * fx, cz = g.position[2] + 80 * fz;
        float meet = 10;   // ft each rides to the meeting point
        send_off(0, cx - meet * fx, cz - meet * fz, fx, fz, speed);
        if (c.side)
            send_off(1, cx - meet * fz, cz + meet * fx, fz, -fx, speed);
        else
            send_off(1, cx + meet * fx, cz + meet * fz, -fx, -fz, speed);
        pair_joints = 0;
        race_tick_step = count_pair_joints;
        float closest = 1e9f;
        int contact_ticks = 0;
        for (int i = 0; i < 160; i++) {
            race_tick();
            closest = std::fmin(closest, frame_distance());
            if (rider_slot_at(0)->last_rider_contact_tic == race_state.current_tick - 1) contact_ticks++;
        }
        race_tick_step = nullptr;
        printf("%s: closest %.2f ft, %d contact ticks, %d joints\n", c.name, closest, contact_ticks, pair_joints);
        // They touch for a good while, and every tick of it joins them (no contact dropped to a
        // penalty force or to nothing).
        EXPECT_GT(contact_ticks, 10);
        EXPECT_GE(pair_joints, contact_ticks);
        EXPECT_GT(closest, c.bound);
    }
    bike_hooks = {};
}
