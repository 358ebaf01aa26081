// Plain rides on the fixture ground never need the physics engine's fallback: from the first
// step after a placement the exact solver reports nothing, with the player's aids or without,
// seated or standing, turning, on its side or dropped (a light rider: ride_test.cpp).
#include <algorithm>

#include "tests/bike/riding_test_support.h"

TEST_F(bike_riding, FixtureRidesLogNoSolverMessage) {
    enum ride_kind { STANDING, TURN, ON_ITS_SIDE, DROPPED };
    struct ride_case {
        const char *name;
        bool aids;   // the player's riding aids, else the tests' setup with the dab at sit
        float sit;
        ride_kind kind;
    };
    const ride_case cases[] = {
        {"standing, the tests' setup", false, 0, STANDING},
        {"standing seated, dab held", false, 1, STANDING},
        {"a left turn at 30 ft/s with the player's aids", true, 0, TURN},
        {"on its side", true, 0, ON_ITS_SIDE},
        {"dropped from 64 ft", true, 0, DROPPED},
    };
    for (const ride_case &c : cases) {
        SCOPED_TRACE(c.name);
        rider_table_init();
        make_field();
        int messages = physics_message_count, fallbacks = physics_fallback_steps;
        ASSERT_NE(c.aids ? place_player() : place(), nullptr);
        if (!c.aids) {
            bike_set_auto_dab(s, 0);
            rider_set_sit_dab(s, c.sit);
        }
        float lowest = 1e9f;
        auto watch = [&](int) {
            for (int b = 0; b < BIKE_BODIES; b++)
                lowest = std::min(lowest, test_body_position(bike_body_of(s, b)).y);
        };
        run(128, watch);
        if (c.kind == TURN) {
            run(2 * 128, [&](int i) {
                hold_speed(30);
                watch(i);
            });
            run(2 * 128, [&](int i) {
                hold_speed(30);
                rider_set_steer(s, -0.5f);
                watch(i);
            });
        } else if (c.kind == ON_ITS_SIDE) {
            riding_turn_bike(s, {0, 0, 1}, 3.14159265f / 2, true);
            riding_lift(s, 0.5f);
            riding_stop_bike(s);
            run(4 * 128);
        } else if (c.kind == DROPPED) {
            riding_lift(s, 64);
            run(4 * 128);
        } else {
            run(3 * 128, watch);
        }
        EXPECT_EQ(physics_message_count, messages);
        EXPECT_EQ(physics_fallback_steps, fallbacks);
        // Nothing sank through the ground (at height 10) while the bike stood on its wheels.
        EXPECT_GT(lowest, 10.5f);
        expect_sound();
    }
}
