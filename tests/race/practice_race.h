// A race for tests: a home of its own, the game data, a small window, the physics world, an
// empty rider table, one track as the only choice and no roost; at the end every bike, the
// track and the world go.
#pragma once

#include <cstdlib>
#include <string>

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
