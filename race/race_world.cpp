// The race's world: the object tables, the terrain field, the physics world and the rider table.
#include "race/race_world.h"

#include "bike/physics.h"
#include "bike/rider.h"
#include "core/settings.h"
#include "race/track.h"
#include "terrain/terrain.h"

int race_world_open() {
    if (!track_statues.items) track_lists_create();
    terrain_use_main_field();
    if (!physics_world && !physics_open()) return 0;
    rider_table_init();
    return 1;
}

void race_world_close() {
    for (int i = 0; i < RIDER_SLOTS; i++) bike_free(i);
    if (track_name) track_unload();
    physics_close();
    track_lists_free();
}

void race_world_choose_tracks(const char **tracks, int count) {
    settings.track.options = tracks;
    settings.track.option_count = count;
    settings.track.current = 0;
}
