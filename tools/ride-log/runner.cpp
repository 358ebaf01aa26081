// ride-log's runner: the hidden window, start-up's first race on the chosen track, one tick with
// scripted controls, and the rider's usual line.
#include <cstdio>
#include <cstring>

#include "bike/physics.h"
#include "bike/rider.h"
#include "core/folders.h"
#include "game/config.h"
#include "game/entry.h"
#include "present/scene.h"
#include "race/catalogue.h"
#include "race/race.h"
#include "race/race_world.h"
#include "race/track.h"
#include "terrain/terrain.h"
#include "tools/ride-log/ride_log.h"
#include "tools/tool_window.h"

// The hidden window that ride_log_open opens; ride_log_close closes it and sets it back to null,
// so a second close leaves it alone.
static window_context *window = nullptr;

// Each failure returns 0 without undoing earlier steps; the script subcommand calls ride_log_close
// after a 0 to free what was opened.
int ride_log_open(const char *track) {
    window = tool_window_open("ride-log", 320, 240);
    if (!window) return 0;
    startup_install_hooks();
    if (!track_scan_catalogue()) {
        fputs("No tracks found\n", stderr);
        return 0;
    }
    // track_name carries the chosen track, or null, only into config_select_start_track; it is
    // cleared again before the race reset.
    track_name = track ? util_intern(track) : nullptr;
    if (!config_select_start_track()) return 0;
    race_world_open();
    scene_lists_create();
    // Every slot starts with status 1 and out of the lineup; then only slot 0 joins it.
    for (int i = 0; i < RIDER_SLOTS; i++) {
        rider_status[i] = 1;
        race_lineup[i] = 0;
    }
    race_lineup[0] = 1;
    track_name = nullptr;
    if (!race_reset(race_lineup, 0, 0, 0, 1000, settings.robot_skill.current)) {
        fputs("ride-log: the track did not load\n", stderr);
        return 0;
    }
    if (!rider_has_bike(0)) {
        fputs("ride-log: the rider's bike did not load\n", stderr);
        return 0;
    }
    return 1;
}

void ride_log_tick(const control_record &controls) {
    race_apply_controls(0, &controls);
    race_tick();
}

std::string ride_log_line(int slot) {
    rider_slot *s = rider_slot_at(slot);
    dBodyID frame = s ? bike_frame_body(s) : nullptr;
    // A missing slot and a slot without a bike frame both give "no rider".
    if (!frame) return "no rider";
    const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame);
    char line[200];
    // Speed is the length of the frame's velocity: (3, 0, 4) ft/s prints 5.00.
    snprintf(line, sizeof line, "tick %d at (%.2f, %.2f, %.2f) speed %.2f ft/s gear %d",
             race_state.current_tick, p[0], p[1], p[2], sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]),
             rider_get_gear(s));
    return line;
}

void ride_log_close() {
    // Leftover contact joints are emptied first; then every slot's engine sound and bike are
    // freed, whether or not the slot raced.
    if (physics_contact_group) dJointGroupEmpty(physics_contact_group);
    for (int i = 0; i < RIDER_SLOTS; i++) {
        if (race_hooks.engine_sound_free) race_hooks.engine_sound_free(i);
        bike_free(i);
    }
    race_world_close();
    scene_lists_free();
    track_catalogue_free();
    if (window) tool_window_close(window);
    window = nullptr;
}
