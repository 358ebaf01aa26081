// The rows the stock scripts move, for the script tests and bench_script_hooks: the windsock
// (statue 0, no shape) and 16 flags (billboards 0..15), and a race whose gates drop at tick 700.
#pragma once

#include "race/objects.h"
#include "race/race.h"
#include "race/track.h"

inline void script_fixture_rows() {
    track_loaders = {nullptr, nullptr, nullptr, nullptr};
    track_lists_create();
    track_add_statue(100, 0, 100, -7.5f, nullptr, nullptr, nullptr);
    for (int i = 0; i < 16; i++) track_add_billboard(50.0f + i, 0, 60, 10, 0.5f, nullptr);
    race_state = {};
    race_state.gate_drop_tick = 700;
    race_state.laps = 3;
}
