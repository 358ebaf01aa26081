// Bikes meeting on the practice track's start straight: two ridden into each other at 10 mph,
// head-on and into the side, and one pressed from both sides at once. The race tick's rider
// contacts (every part of every bike, each tick) keep them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bike/bike_step.h"
#include "bike/contact.h"
#include "bike/rider.h"
#include "bike/shape.h"
#include "race/race.h"
#include "race/tick_steps.h"
#include "race/timing.h"
#include "tests/race/practice_race.h"
#include "tools/ride-log/ride.h"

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

float frame_distance() {
    const dReal *a = dBodyGetPosition(bike_frame_body(rider_slot_at(0)));
    const dReal *b = dBodyGetPosition(bike_frame_body(rider_slot_at(1)));
    return (float)std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                            (a[2] - b[2]) * (a[2] - b[2]));
}

// A race of the player's bike and robots' (slots 0 to bikes - 1), every one simulated and
// driven by no one, so that they coast; 20 s after the drop, the bikes on the race's clock. The straight's direction and a
// point 80 ft down it go into `at`. False when the race did not start.
struct straight {
    float fx, fz;   // down the straight
    float cx, cz;
};

bool coasting_race(int bikes, straight *at) {
    // The race's clock as the game hands it to the bikes: without it every rider contact after
    // the first reads as a second one in the same tick.
    ride_race_clock();
    static int roles[RIDER_SLOTS];
    memset(roles, 0, sizeof roles);
    roles[0] = 1;
    for (int k = 1; k < bikes; k++) roles[k] = 2;
    if (race_reset(roles, 0, 0, 0, 3, 0) != 1) return false;
    for (int k = 1; k < bikes; k++) rider_status[k] = 0;
    race_state.current_tick = race_state.gate_drop_tick + 20 * 128;
    const starting_gate &g = starting_gates[0];
    at->fx = -std::sin(g.angle);
    at->fz = -std::cos(g.angle);
    at->cx = g.position[0] + 80 * at->fx;
    at->cz = g.position[2] + 80 * at->fz;
    return true;
}

}  // namespace

// Judged by how near their frames come (head-on the two front wheels and forks stand between
// them, side-on the front wheel and the other bike's side) and by the contact joints made
// between the two bikes.
TEST(race_rider_pair_hit, BikesRiddenIntoEachOtherStayApart) {
    practice_race_fixture f;
    ASSERT_NE(f.window.w, nullptr);
    ASSERT_EQ(f.physics, 1);
    const float speed = 14.6667f;   // 10 mph
    const struct {
        const char *name;
        float side;        // slot 1 comes from the side (1) or straight ahead (0)
        float bound;       // ft the frames keep between them
    } cases[] = {{"head-on", 0, 5.0f}, {"side-on", 1, 2.5f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        straight at;
        ASSERT_TRUE(coasting_race(2, &at));
        float fx = at.fx, fz = at.fz, cx = at.cx, cz = at.cz;
        float meet = 10;   // ft each rides to the meeting point
        ASSERT_TRUE(race_test_roll(0, cx - meet * fx, cz - meet * fz, fx, fz, speed));
        if (c.side)
            ASSERT_TRUE(race_test_roll(1, cx - meet * fz, cz + meet * fx, fz, -fx, speed));
        else
            ASSERT_TRUE(race_test_roll(1, cx + meet * fx, cz + meet * fz, -fx, -fz, speed));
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
        SCOPED_TRACE(testing::Message() << "closest " << closest << " ft, " << contact_ticks << " contact ticks, "
                                        << pair_joints << " joints");
        // They touch for a good while, and every tick of it joins them (no contact dropped to a
        // penalty force or to nothing).
        EXPECT_GT(contact_ticks, 10);
        EXPECT_GE(pair_joints, contact_ticks);
        EXPECT_GT(closest, c.bound);
    }
    bike_hooks = {};
}

namespace {

// Every sphere of the bike's parts where it stands, the tyres as rings of spheres.
std::vector<collision_sphere> bike_spheres(rider_slot *s) {
    std::vector<collision_sphere> out;
    const struct { collision_shape *shape; int body; } parts[] = {
        {s->frame_shape, BIKE_BODY_FRAME}, {s->fork_upper_shape, BIKE_BODY_FORK_UPPER},
        {s->fork_lower_shape, BIKE_BODY_FORK_LOWER}, {s->swingarm_shape, BIKE_BODY_SWINGARM},
        {s->rider_shape, BIKE_BODY_RIDER}};
    for (const auto &p : parts) {
        if (!p.shape) continue;
        shape_place(p.shape, shape_transform_from_body(bike_body_of(s, p.body)));
        for (int i = 0; i < p.shape->count; i++) out.push_back(p.shape->rows[i]);
    }
    for (const wheel_contact *w : {&s->front_contact, &s->rear_contact}) {
        vec3 c, axle;
        if (!wheel_world_frame(*w, &c, &axle)) continue;
        // Two directions across the axle span the tyre's plane.
        vec3 across = std::fabs(axle.y) < 0.9f ? vec3{0, 1, 0} : vec3{1, 0, 0};
        vec3 u = across - axle * vec3_dot(axle, across);
        u = u * (1 / std::sqrt(vec3_length2(u)));
        vec3 v = {axle.y * u.z - axle.z * u.y, axle.z * u.x - axle.x * u.z, axle.x * u.y - axle.y * u.x};
        for (int k = 0; k < 32; k++) {
            float t = k * (float)M_PI / 16;
            out.push_back({c + (u * std::cos(t) + v * std::sin(t)) * w->ring_radius, w->section_radius, 0, 0, 0});
        }
    }
    return out;
}

// How far two bikes reach into each other: the deepest overlap of their spheres (the gap
// between the nearest two, negative, when they are apart).
float deepest_overlap(int slot_a, int slot_b) {
    std::vector<collision_sphere> a = bike_spheres(rider_slot_at(slot_a)), b = bike_spheres(rider_slot_at(slot_b));
    float deepest = -1e9f;
    for (const collision_sphere &x : a)
        for (const collision_sphere &y : b)
            deepest = std::fmax(deepest, x.radius + y.radius - std::sqrt(vec3_length2(y.centre - x.centre)));
    return deepest;
}

}  // namespace

// Three bikes side by side, the outer two pressed against the middle one (with no one holding
// them up, the three go over and lie against each other): the middle bike touches both, so its
// second contact in a tick is a penalty force pair rather than a joint. Neither neighbour may
// sink into it, and it must not shake (a force that overshoots in one tick pulls in the next).
namespace {

float squeeze_side[2];

void press_outer_bikes(int step, int) {
    if (step != TICK_STEP_WORLD) return;
    const float push = 400;   // lbf on each outer frame, towards the middle
    for (int slot : {0, 2}) {
        float towards = slot == 0 ? push : -push;
        dBodyAddForce(bike_frame_body(rider_slot_at(slot)), towards * squeeze_side[0], 0, towards * squeeze_side[1]);
    }
}

}  // namespace

TEST(race_rider_pair_hit, ABikePressedFromBothSidesHoldsBothOffSteadily) {
    practice_race_fixture f;
    ASSERT_NE(f.window.w, nullptr);
    ASSERT_EQ(f.physics, 1);
    straight at;
    ASSERT_TRUE(coasting_race(3, &at));
    float fx = at.fx, fz = at.fz, cx = at.cx, cz = at.cz;
    squeeze_side[0] = -fz;
    squeeze_side[1] = fx;
    for (int k = 0; k < 3; k++)
        ASSERT_TRUE(race_test_roll(k, cx + (k - 1) * 2.4f * squeeze_side[0], cz + (k - 1) * 2.4f * squeeze_side[1],
                                   fx, fz, 0));
    race_tick_step = press_outer_bikes;
    // Judged over the last two seconds of three: how deep each neighbour sits in the middle
    // bike, and how much the middle bike's bodies change speed from tick to tick.
    float deepest[2] = {-1e9f, -1e9f}, shake = 0;
    int touching[2] = {0, 0};
    dVector3 before[BIKE_BODIES] = {};
    const int ticks = 384, judged = 256;
    for (int i = 0; i < ticks; i++) {
        race_tick();
        float change = 0;
        for (int k = 0; k < BIKE_BODIES; k++) {
            const dReal *v = dBodyGetLinearVel(bike_body_of(rider_slot_at(1), k));
            for (int c = 0; c < 3; c++) {
                change += (float)std::fabs(v[c] - before[k][c]);
                before[k][c] = v[c];
            }
        }
        if (i < ticks - judged) continue;
        shake += change / judged;
        const int neighbours[2] = {0, 2};
        for (int p = 0; p < 2; p++) {
            float o = deepest_overlap(neighbours[p], 1);
            deepest[p] = std::fmax(deepest[p], o);
            touching[p] += o > -0.05f;   // within 0.6 in
        }
    }
    race_tick_step = nullptr;
    SCOPED_TRACE(testing::Message() << "deepest overlaps " << deepest[0] << " and " << deepest[1] << " ft, touching "
                                    << touching[0] << " and " << touching[1] << " ticks, shake " << shake
                                    << " ft/s a tick");
    for (int p = 0; p < 2; p++) {
        EXPECT_GE(touching[p], judged / 4) << p;   // the second contacts were made
        EXPECT_LT(deepest[p], 0.25f) << p;
    }
    // Joints alone shake the middle bike by about 1 ft/s a tick (all seven bodies together);
    // forces that overshoot and turn to pulls, nearly 20.
    EXPECT_LT(shake, 5.0f);
    bike_hooks = {};
}
