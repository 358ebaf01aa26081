// The start: line-up places, the gate drop draw, gate arms and the online start rules.
#include "race/start_gate.h"

#include <cmath>
#include <cstring>

#include "bike/drivetrain.h"
#include "bike/shape.h"
#include "core/console.h"
#include "core/digest.h"
#include "core/tick.h"
#include "race/race.h"
#include "race/statue.h"
#include "race/timing.h"
#include "terrain/terrain.h"

int race_false_start_penalty = 0;
float race_start_position[3];

int race_start_index(int slot, const int *roles, int server_race, int local_slot, int gates) {
    if (!server_race || !roles) return slot;
    if (roles[slot] != 5) return local_slot < RIDER_SLOTS ? local_slot : 0;
    int order = 0;
    for (int i = 0; i < slot; i++) order += roles[i] == 5;
    int k = gates + order;
    if (k >= local_slot && local_slot >= gates) k++;
    return k;
}

void race_start_place(int k, float point[3], float *yaw) {
    int gates = race_state.gate_count;
    if (gates > 0) {
        const starting_gate &g = starting_gates[k % gates];
        float back = 10.0f * ((float)(k / gates) + 1.0f / 16.0f);
        point[0] = g.position[0] + back * sinf(g.angle);
        point[1] = 0;
        point[2] = g.position[2] + back * cosf(g.angle);
        *yaw = g.angle;
        return;
    }
    float size = terrain_current ? terrain_current->extent : 0.0f;
    point[0] = size / 2 + 5.0f * (float)k;
    point[1] = 0;
    point[2] = size / 2;
    *yaw = 0;
}

int race_draw_gate_drop() {
    double u = (double)(mt_next() & 0x7fffffffu) * (1.0 / 2147483648.0);
    return (int)((13.0 + 2.0 * u) * TICKS_PER_SECOND);
}

void race_raise_gate_arms() {
    for (int i = 0; i < RIDER_SLOTS; i++) {
        starting_gates[i].arm_fraction = 1;
        starting_gates[i].arm_speed = 0;
    }
}

int race_gate_arms_solid() {
    return race_state.current_tick <= race_state.gate_drop_tick + RACE_GATE_WINDOW_TICKS;
}

// The box across the ground that holds every arm statue's shape widened by a bike's reach,
// worked out once a tick (a script may move statues) and after every race reset.
struct arms_box {
    int tick = -1, reset = -1;
    double x0, z0, x1, z1;
};
static arms_box arms_box_now;
static int arms_resets = 0;   // raised by race_set_gate_arms

static const arms_box &gate_arms_box() {
    arms_box &b = arms_box_now;
    if (b.tick == race_state.current_tick && b.reset == arms_resets) return b;
    b = {race_state.current_tick, arms_resets, INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int g = 0; g < race_state.gate_count && g < RIDER_SLOTS; g++) {
        const track_statue *arm = track_statue_at(starting_gates[g].statue);
        if (!arm || !arm->shape) continue;
        double r = RACE_BIKE_REACH_BOUND + arm->shape->bounding_radius;
        b.x0 = std::fmin(b.x0, arm->x - r), b.x1 = std::fmax(b.x1, arm->x + r);
        b.z0 = std::fmin(b.z0, arm->z - r), b.z1 = std::fmax(b.z1, arm->z + r);
    }
    return b;
}

int race_clear_of_gate_arms(double x, double z) {
    const arms_box &b = gate_arms_box();
    if (!(x >= b.x0 && x <= b.x1 && z >= b.z0 && z <= b.z1)) return 1;
    for (int g = 0; g < race_state.gate_count && g < RIDER_SLOTS; g++) {
        const track_statue *arm = track_statue_at(starting_gates[g].statue);
        if (!arm || !arm->shape) continue;
        double dx = arm->x - x, dz = arm->z - z, r = RACE_BIKE_REACH_BOUND + arm->shape->bounding_radius;
        if (!(dx * dx + dz * dz > r * r)) return 0;
    }
    return 1;
}

// The arm statue turned by the fraction about its local x axis over its ground orientation.
static void orient_arm(track_statue *statue, float fraction) {
    float o[9];
    track_orient_to_ground(o, statue->x, statue->z, statue->yaw);
    float angle = fraction * 3.0f * (float)M_PI / 16.0f;
    float c = cosf(angle), s = sinf(angle);
    const float r[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            statue->orientation[i * 3 + j] =
                o[i * 3 + 0] * r[0 * 3 + j] + o[i * 3 + 1] * r[1 * 3 + j] + o[i * 3 + 2] * r[2 * 3 + j];
}

// What each gate's arm statue was last turned to from what: an arm whose fraction, place, turn
// and ground are as they were, and whose orientation nobody else has set since, keeps it (before
// the drop every arm stands still, and turning one reads the ground three times).
struct arm_turn {
    bool known;
    float fraction, x, z, yaw;
    const terrain_field *ground;
    int ground_generation;
    float orientation[9];
};
static arm_turn arm_turns[RIDER_SLOTS];

static void turn_arm(int gate, track_statue *statue, float fraction) {
    arm_turn &a = arm_turns[gate];
    const terrain_field *ground = terrain_current;
    int generation = ground ? ground->edit_generation : 0;
    if (a.known && a.fraction == fraction && a.x == statue->x && a.z == statue->z && a.yaw == statue->yaw &&
        a.ground == ground && a.ground_generation == generation &&
        memcmp(a.orientation, statue->orientation, sizeof a.orientation) == 0)
        return;
    orient_arm(statue, fraction);
    a = {true, fraction, statue->x, statue->z, statue->yaw, ground, generation, {}};
    memcpy(a.orientation, statue->orientation, sizeof a.orientation);
}

void race_set_gate_arms(float fraction) {
    arms_resets++;
    for (int i = 0; i < RIDER_SLOTS; i++) {
        starting_gates[i].arm_fraction = fraction;
        starting_gates[i].arm_speed = 0;
        arm_turns[i].known = false;
    }
    for (int i = 0; i < race_state.gate_count; i++) {
        track_statue *statue = track_statue_at(starting_gates[i].statue);
        if (starting_gates[i].statue >= 0 && statue) turn_arm(i, statue, fraction);
    }
}

void race_place_gate_arms() {
    for (int i = 0; i < race_state.gate_count && i < RIDER_SLOTS; i++) {
        const starting_gate &g = starting_gates[i];
        track_statue *statue = track_statue_at(g.statue);
        if (g.statue < 0 || !statue) continue;
        statue->y = track_ground_height(statue->x, statue->z) + statue->height_offset;
        turn_arm(i, statue, g.arm_fraction);
    }
}

int race_rider_drives(const rider_slot *s) {
    if (!s || !(s->controls.throttle > RACE_LEAN_THROTTLE)) return 0;
    // A history rider's records carry its throttle alone; a bike simulated here drives in gear
    // with the clutch let out.
    long slot = s - rider_table;
    if (slot >= 0 && slot < RIDER_SLOTS && rider_status[slot] == 1) return 1;
    return s->controls.clutch > 0.5f && bike_overall_ratio(s) > 0;
}

void race_update_gate_arms() {
    int now = race_state.current_tick;
    int drop = race_state.gate_drop_tick + race_state.view_delay;
    if (now > drop + RACE_GATE_WINDOW_TICKS) return;
    // Over the window's last ticks nothing holds an arm: one held up until then, falling from
    // rest, lies flat when the window ends, so nobody is kept at the gate for the race.
    int held_until = drop + RACE_GATE_WINDOW_TICKS - RACE_ARM_FALL_TICKS;
    int gates = race_state.gate_count;
    if (now < drop) race_raise_gate_arms();
    for (int i = 0; i < gates; i++) {
        starting_gate &g = starting_gates[i];
        track_statue *statue = track_statue_at(g.statue);
        if (g.statue < 0 || g.arm_fraction <= 0) continue;
        if (now > drop) {
            // Leaned on (a rider drives into it): it holds where it is. A bike that only rests
            // against it lets it fall.
            if (statue && statue->last_lean_tick == now && now <= held_until) {
                g.arm_speed = 0;
                continue;
            }
            float speed = g.arm_speed + 32.0f * TICK_SECONDS_F;
            float fraction = g.arm_fraction - TICK_SECONDS_F * speed;
            g.arm_fraction = fraction < 0 ? 0 : fraction;
            g.arm_speed = speed > 8 ? 8 : speed;
        }
        if (statue) turn_arm(i, statue, g.arm_fraction);
    }
}

void race_start_rules(rider_slot *s) {
    if (race_false_start_penalty > 0) {
        race_false_start_penalty--;
        rider_set_front_brake(s, 1);
        rider_set_rear_brake(s, 1);
        rider_set_back_up(s, 0);
        rider_set_clutch(s, 0);
        rider_set_throttle(s, 0);
        rider_set_sit_dab(s, 1);
        return;
    }
    if (race_state.current_tick > race_state.gate_drop_tick) return;
    rider_set_sit_dab(s, 1);
    dBodyID frame = bike_frame_body(s);
    if (!frame) return;
    const dReal *p = dBodyGetPosition(frame);
    double dx = p[0] - race_start_position[0], dy = p[1] - race_start_position[1],
           dz = p[2] - race_start_position[2];
    if (dx * dx + dy * dy + dz * dz >= 9) {
        race_false_start_penalty =
            RACE_FALSE_START_TICKS + (race_state.gate_drop_tick - race_state.current_tick);
        console_print("15 second false start penalty\n");
    }
}
