// A bike on the ground: the tick's terrain contacts of wheels and parts, and placing a bike
// clear of the ground.
#include <cmath>

#include "bike/bike_step.h"
#include "bike/physics.h"
#include "bike/riding.h"
#include "core/console.h"
#include "core/util.h"
#include "terrain/terrain.h"

bool rider_is_solid(const rider_slot *s) {
    return s && s->rider_presence > RIDER_PRESENCE_GHOST;
}

int bike_no_op(rider_slot *s) {
    (void)s;
    return 0;
}

// A part's shape on the terrain: its bit when it touched.
static int part_on_ground(rider_slot *s, collision_shape *shape, int body, int bit) {
    dBodyID b = bike_body_of(s, body);
    if (!shape || !b) return 0;
    return contact_shape_terrain(shape, b, shape_transform_from_body(b), terrain_current) ? bit : 0;
}

// Returns a bit set of the terrain contacts found this tick: 2 front wheel, 4 rear wheel, 1 frame,
// 8 upper fork, 16 lower fork, 32 swingarm and 64 rider. It returns 0 when there is no frame body
// or no current terrain.
int bike_ground_contacts(rider_slot *s) {
    dBodyID frame = bike_frame_body(s);
    if (!frame || !terrain_current) return 0;
    float grip = 1;
    // In arcade mode the wheel grip falls as the frame tilts. For example, a tilt of pi/8 makes
    // the clamped term 0.5, so grip is 1 - 0.1875 = 0.8125. From a tilt of pi/4 on, grip stays at
    // 0.625.
    if (s->arcade) {
        float t = bike_body_tilt(frame);
        grip = 1 - 0.375f * util_clamp(4 * std::fabs(t) / 3.14159265358979f, 0, 1);
    }
    int bits = 0;
    if (contact_wheel_ground(terrain_current, &s->front_contact, grip)) bits |= 2;
    if (contact_wheel_ground(terrain_current, &s->rear_contact, grip)) bits |= 4;
    // The records now hold this tick's contacts: the refresh leaves them.
    s->contact_tick = bike_current_tick();
    bits |= part_on_ground(s, s->frame_shape, BIKE_BODY_FRAME, 1);
    bits |= part_on_ground(s, s->fork_upper_shape, BIKE_BODY_FORK_UPPER, 8);
    bits |= part_on_ground(s, s->fork_lower_shape, BIKE_BODY_FORK_LOWER, 16);
    bits |= part_on_ground(s, s->swingarm_shape, BIKE_BODY_SWINGARM, 32);
    bits |= part_on_ground(s, s->rider_shape, BIKE_BODY_RIDER, 64);
    // A rider touching the ground falls off only when two things hold. First, r[5] is negative: in
    // ODE's row-major 3x4 rotation this is the world y part of the body's own y axis, so the body
    // is upside down. Second, its squared speed is above 25.
    if (bits & 64) {
        dBodyID rider = bike_rider_body(s);
        const dReal *r = dBodyGetRotation(rider);
        const dReal *v = dBodyGetLinearVel(rider);
        if (r[5] < 0 && v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 25) rider_fall_off(s);
    }
    // Any contact other than the two wheels (bits 2 and 4, hence the mask ~6) marks the bike as
    // down. This function only ever sets the flag.
    if ((bits & ~6) && !s->down_flag) s->down_flag = 1;
    return bits;
}

int bike_ground_contacts_at(int slot) {
    return rider_has_bike(slot) ? bike_ground_contacts(&rider_table[slot]) : 0;
}

// Zeroes force and torque on each of the BIKE_BODIES bodies.
static void clear_forces(rider_slot *s) {
    for (int b = 0; b < BIKE_BODIES; b++) {
        dBodyID body = bike_body_of(s, b);
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
    }
}

static void empty_group() {
    if (physics_contact_group) dJointGroupEmpty(physics_contact_group);
}

// Raises the bike by BIKE_LIFT_STEP until no contact remains and returns 1 when clear. It returns
// 0 when the slot has no bike, the frame height isn't finite, or the step limit is reached.
int bike_lift_clear(int slot) {
    if (!rider_has_bike(slot)) return 0;
    rider_slot *s = &rider_table[slot];
    double start = dBodyGetPosition(bike_frame_body(s))[1];
    if (!std::isfinite(start)) return 0;
    double top = terrain_current ? terrain_current->max_height : start;
    if (!std::isfinite(top)) top = start;
    // The step count reaches the terrain's max height from the frame, never below zero, plus
    // BIKE_LIFT_EXTRA, capped so the int cast can't overflow. For example, a frame 3.2 steps below
    // the top gives ceil 4, so 4 + BIKE_LIFT_EXTRA tries.
    double raises = std::ceil((top - start) / BIKE_LIFT_STEP);
    raises = (raises > 0 ? raises : 0) + BIKE_LIFT_EXTRA;
    if (raises > 1e6) raises = 1e6;
    int limit = (int)raises;
    // Placing the bike is no fall: what the contacts mark is put back.
    int down = s->down_flag;
    int clear = 1;
    // Each pass re-runs the contact check, which also refreshes the wheel records and may set
    // down_flag. The group is emptied and forces cleared before each move, so nothing from the
    // probe acts on the bike.
    for (int i = 0; bike_ground_contacts(s); i++) {
        empty_group();
        clear_forces(s);
        if (i >= limit) {
            console_printf("Warning: can't place bike in slot %d clear of the ground\n", slot);
            clear = 0;
            break;
        }
        bike_translate(slot, 0, BIKE_LIFT_STEP, 0);
    }
    empty_group();
    clear_forces(s);
    s->down_flag = down;
    s->front_contact.contact_depth = s->rear_contact.contact_depth = 0;
    // The wheel depths are zeroed and the tick mark is set to -1, so the probe's records are not
    // read as this tick's contacts.
    s->contact_tick = -1;
    return clear;
}

// Resets the bike with the function, turns it, puts it on the height grid and lifts it clear.
static int place(int slot, float x, float z, float yaw, void (*reset)(rider_slot *)) {
    if (!rider_has_bike(slot)) return 0;
    // Returns 0 and changes nothing for a non-finite position or yaw.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(yaw)) return 0;
    rider_slot *s = &rider_table[slot];
    float h = 0;
    const terrain_field *f = terrain_current;
    // The height comes from the grid cell holding (x, z), clamped to the grid's edge; with no
    // grid, or a non-finite height, it is 0. For example, spacing 2 and x = 7.5 give column 3,
    // while a negative x gives column 0. Heights are stored row by row at ix + n*iz.
    if (f && f->heights && f->n > 0 && f->spacing > 0) {
        double gx = std::floor(x / f->spacing), gz = std::floor(z / f->spacing);
        int ix = (int)util_clamp((float)gx, 0, (float)(f->n - 1));
        int iz = (int)util_clamp((float)gz, 0, (float)(f->n - 1));
        h = f->heights[ix + (size_t)f->n * iz];
        if (!std::isfinite(h)) h = 0;
    }
    // The order is reset, then the turn about y, then the move by (x, h, z), so the move applies
    // to the fresh pose. The lift then raises the bike clear of the ground.
    reset(s);
    bike_set_orientation(s, 0, 1, 0, yaw);
    bike_translate(slot, x, h, z);
    return bike_lift_clear(slot);
}

int bike_drop_to_ground(int slot, float x, float z, float yaw) {
    return place(slot, x, z, yaw, bike_reset);
}

// Differs from bike_drop_to_ground only in the reset function passed in.
int bike_put_back(int slot, float x, float z, float yaw) {
    return place(slot, x, z, yaw, bike_reset_bike);
}
