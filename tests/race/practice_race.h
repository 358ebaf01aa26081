// A race for tests: a home of its own, the game data, a small window, the physics world, an
// empty rider table, one track as the only choice and no roost; at the end every bike, the
// track and the world go.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "bike/bike_step.h"
#include "bike/physics.h"
#include "bike/rider.h"
#include "core/settings.h"
#include "core/vfs.h"
#include "race/race.h"
#include "race/race_world.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tests/support/gl_test_window.h"
#include "tests/support/test_support.h"

// The race's world for tests (race/race_world.h) on the tracks as the only choices (the array
// must outlive the race), with no hooks and no roost: 1 when the physics world opened.
inline int race_test_world_open(const char **tracks, int count) {
    int opened = race_world_open();
    race_world_choose_tracks(tracks, count);
    race_hooks = {};
    game_settings.roost_frequency = 0;
    return opened;
}

// A race on one track (the practice track unless named): a home of its own, the game data and
// a small window besides the world.
struct practice_race_fixture {
    temp_dir home;
    gl_test_window window{320, 320};
    const char *tracks[1];
    int physics = 0;
    explicit practice_race_fixture(const char *track = "tracks/practice") : tracks{track} {
        test_isolate_home(home);
        setenv("ZR_HOME", (test_binary_dir() + "/game").c_str(), 1);
        vfs_build_index();
        physics = race_test_world_open(tracks, 1);
    }
    ~practice_race_fixture() {
        race_world_close();
        vfs_shutdown();
    }
};

// The slot's bike set down at (x, z) heading along the unit (dx, dz), every body moving at speed
// that way, the wheels rolling (spun about their axles, the bodies' x axes, at speed over their
// radius) and the rider's velocity history filled to match. False when it could not be set down.
inline bool race_test_roll(int slot, float x, float z, float dx, float dz, float speed) {
    if (bike_drop_to_ground(slot, x, z, std::atan2(-dx, -dz)) != 1) return false;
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
        float spin = -speed / (w.ring_radius + w.section_radius);
        dBodySetAngularVel(bike_body_of(s, k), spin * axle[0], spin * axle[1], spin * axle[2]);
    }
    for (vec3 &r : s->rider_velocity_ring) r = {v[0], v[1], v[2]};
    return true;
}
