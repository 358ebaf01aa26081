// The race benchmarks' start: the game window with the race's world (race/race_world.h), one
// track to choose and no roost.
#pragma once

#include "bench/bench.h"
#include "core/settings.h"
#include "race/race_world.h"
#include "ui/widget.h"

// The window, or null when it or the physics world could not be made. The track name must
// outlive the benchmark.
inline window_context *bench_race_window(const bench_dir &dir, const char **track) {
    window_context *w = bench_graphics_window(dir);
    if (!w || !race_world_open()) return nullptr;
    race_world_choose_tracks(track, 1);
    game_settings.roost_frequency = 0;
    return w;
}
