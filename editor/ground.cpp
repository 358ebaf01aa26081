// The ground tools' slots: what the ground's brushes, drags, keys and undo do. Until they are
// built a press, a drag or a key of theirs changes nothing, the commit only sets its status and
// heights are sampled on the full grid.
#include "editor/ground.h"

#include "editor/state.h"
#include "terrain/terrain.h"

void editor_ground_press(int mode) {
    (void)mode;
}

void editor_ground_release(int mode) {
    (void)mode;
}

void editor_ground_step(int mode, float x, float z) {
    (void)mode;
    (void)x;
    (void)z;
}

void editor_pan_button(int pressed) {
    (void)pressed;
}

int editor_ground_key(int code, int pressed) {
    (void)code;
    (void)pressed;
    return 0;
}

void editor_collect_pending() {}

void editor_pan_step() {}

void editor_commit() {
    editor_set_status("OK");
}

void editor_undo_start(terrain_field *f) {
    (void)f;
}

void editor_undo_free() {}

float editor_sample_height(const terrain_field *f, int level, float x, float z) {
    (void)level;
    return terrain_height_at(f, x, z);
}
