// A pile-up: bikes in a row at the gate, every neighbour's parts joined every tick, so that they
// make one island; the world step's choice of solver and how the pile holds together.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bike/contact.h"
#include "bike/shape.h"
#include "tests/bike/ride_test_support.h"

namespace {

const int PARTS = 5;
const int PART_BODIES[PARTS] = {BIKE_BODY_FRAME, BIKE_BODY_FORK_UPPER, BIKE_BODY_FORK_LOWER, BIKE_BODY_SWINGARM,
                                BIKE_BODY_RIDER};

collision_shape *part_shape(rider_slot *s, int k) {
    collision_shape *shapes[PARTS] = {s->frame_shape, s->fork_upper_shape, s->fork_lower_shape, s->swingarm_shape,
                                      s->rider_shape};
    return shapes[k];
}

// How far the parts of two bikes reach into each other: the deepest overlap of their spheres.
float deepest_overlap(rider_slot *a, rider_slot *b) {
    float deepest = 0;
    for (int i = 0; i < PARTS; i++)
        for (int j = 0; j < PARTS; j++) {
            collision_shape *sa = part_shape(a, i), *sb = part_shape(b, j);
            if (!sa || !sb) continue;
            shape_place(sa, shape_transform_from_body(bike_body_of(a, PART_BODIES[i])));
            shape_place(sb, shape_transform_from_body(bike_body_of(b, PART_BODIES[j])));
            for (int p = 0; p < sa->count; p++)
                for (int q = 0; q < sb->count; q++) {
                    const collision_sphere &x = sa->rows[p], &y = sb->rows[q];
                    float d = x.radius + y.radius - std::sqrt(vec3_length2(y.centre - x.centre));
                    deepest = std::max(deepest, d);
                }
        }
    return deepest;
}

struct pile_figures {
    int ticks_split = 0;    // ticks whose step took the iterative solver
    int ticks_over = 0;     // ticks with an island past the exact solver's limit
    int over_direct = 0;    // of them, stepped without the iterative solver
    int iterative_most = 0; // bodies stepped iteratively in one tick, at most
    float lowest = 1e9f;    // the lowest body centre above the ground
    float overlap = 0;      // the deepest overlap of neighbours, after the first second
    std::vector<dReal> end; // every body's position at the end
};

class pile_up : public bike_ride {
  protected:
    // n bikes 2.5 ft apart in a row across the track; 1 s standing, then 2 s at half throttle.
    pile_figures ride(int n) {
        pile_figures f;
        for (int slot = 0; slot < n; slot++) {
            if (!place(256 + 2.5f * (slot - n / 2.0f), 256, 0, slot)) {
                ADD_FAILURE() << "slot " << slot;
                return f;
            }
        }
        for (int t = 0; t < 3 * 128; t++) {
            if (t == 128)
                for (int slot = 0; slot < n; slot++) rider_set_throttle(&rider_table[slot], 0.5f);
            for (int slot = 0; slot < n; slot++) bike_ground_contacts(&rider_table[slot]);
            for (int slot = 0; slot + 1 < n; slot++) {
                rider_slot *a = &rider_table[slot], *b = &rider_table[slot + 1];
                for (int i = 0; i < PARTS; i++)
                    for (int j = 0; j < PARTS; j++) {
                        collision_shape *sa = part_shape(a, i), *sb = part_shape(b, j);
                        if (!sa || !sb) continue;
                        dBodyID ba = bike_body_of(a, PART_BODIES[i]), bb = bike_body_of(b, PART_BODIES[j]);
                        contact_shape_shape(sa, ba, shape_transform_from_body(ba), sb, bb,
                                            shape_transform_from_body(bb), 0);
                    }
            }
            int splits = physics_split_steps;
            if (physics_step() != 1) ADD_FAILURE() << "tick " << t;
            if (physics_split_steps != splits) f.ticks_split++;
            if (physics_largest_rows > PHYSICS_DIRECT_ROWS) {
                f.ticks_over++;
                if (physics_split_steps == splits) f.over_direct++;
            }
            f.iterative_most = std::max(f.iterative_most, physics_iterative_bodies);
            for (int slot = 0; slot < n; slot++) bike_check_finite(slot);
            for (int slot = 0; slot < n; slot++) bike_step(&rider_table[slot]);
            race_state.current_tick++;
            check_bodies();
            for (int slot = 0; slot < n; slot++)
                for (int b = 0; b < BIKE_BODIES; b++)
                    f.lowest = std::min(f.lowest, test_body_position(bike_body_of(&rider_table[slot], b)).y - 10.0f);
            if (t >= 128)
                for (int slot = 0; slot + 1 < n; slot++)
                    f.overlap = std::max(f.overlap, deepest_overlap(&rider_table[slot], &rider_table[slot + 1]));
        }
        for (int slot = 0; slot < n; slot++)
            for (int b = 0; b < BIKE_BODIES; b++) {
                const dReal *p = dBodyGetPosition(bike_body_of(&rider_table[slot], b));
                f.end.insert(f.end.end(), p, p + 3);
            }
        rider_table_init();
        dJointGroupEmpty(physics_contact_group);
        race_state.current_tick = 0;
        return f;
    }
};

}  // namespace

// A pack of 10 stays with the exact solver; one of 40 goes to the iterative solver on every tick
// its island is past the exact solver's limit, by its size alone, and holds together: nothing
// leaves the finite or sinks into the ground, and neighbours reach into each other at most twice
// as deep as the exact solver lets the small pack's (pushed by more bikes, a larger pack presses
// harder). Ridden again from the same start, it ends in the same place to the bit, as a demo's
// replay needs.
TEST_F(pile_up, ALargePackStepsIterativelyAndHoldsTogether) {
    make_field();
    pile_figures small = ride(10);
    EXPECT_EQ(small.ticks_split, 0);
    pile_figures large = ride(40);
    EXPECT_GT(large.ticks_over, 128);
    EXPECT_EQ(large.over_direct, 0);
    EXPECT_EQ(large.iterative_most, 40 * BIKE_BODIES);
    expect_sound();
    SCOPED_TRACE(testing::Message() << "lowest body centre above ground: 10 bikes " << small.lowest << " ft, 40 bikes "
                                    << large.lowest << " ft; deepest overlap of neighbours: 10 bikes " << small.overlap
                                    << " ft, 40 bikes " << large.overlap << " ft");
    EXPECT_GT(large.lowest, 0.5f * small.lowest);
    EXPECT_LE(large.overlap, 2 * small.overlap);
    pile_figures again = ride(40);
    ASSERT_EQ(again.end.size(), large.end.size());
    EXPECT_EQ(memcmp(again.end.data(), large.end.data(), large.end.size() * sizeof(dReal)), 0);
}
