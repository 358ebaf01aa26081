// The physics world and contact group, and the handlers that keep the engine from aborting.
#include "bike/physics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/console.h"
#include "core/fatal.h"
#include "core/tick.h"
#include "platform/plyx.h"

dWorldID physics_world = nullptr;
dJointGroupID physics_contact_group = nullptr;
int physics_message_count = 0;

// Every body made through physics_body_create, in address order, so a failed step can be taken
// back and a joint's bodies found among them.
static std::vector<dBodyID> physics_bodies;

// Messages (such as the solver's "LCP internal error") are logged and the run goes on. A
// message that repeats every tick would flood the log: past the first 20, one in 1000.
static void physics_message(int number, const char *format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    physics_message_count++;
    if (physics_message_count <= 20 || physics_message_count % 1000 == 0)
        plyx_log("ODE message %d: %.900s\n", number, text);
}

// Errors and failed checks: the engine exits or aborts if the handler returns, so it never does.
[[noreturn]] static void physics_error(int number, const char *format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    fatal_error("ODE error %d: %.900s", number, text);
}

int physics_open() {
    if (physics_world) return 1;
    dSetMessageHandler(physics_message);
    dSetErrorHandler(physics_error);
    dSetDebugHandler(physics_error);
    if (!dInitODE2(0)) {
        plyx_log("Can't start ODE\n");
        return 0;
    }
    physics_world = dWorldCreate();
    dWorldSetGravity(physics_world, 0, PHYSICS_GRAVITY, 0);
    physics_contact_group = dJointGroupCreate(0);
    return 1;
}

void physics_close() {
    if (!physics_world) return;
    // The group goes before the world: a world destroyed with grouped joints warns.
    dJointGroupDestroy(physics_contact_group);
    dWorldDestroy(physics_world);
    physics_bodies.clear();
    physics_contact_group = nullptr;
    physics_world = nullptr;
    dCloseODE();
}

// What the world step changes in a body, kept to take a failed step back.
struct body_state {
    dReal p[3], q[4], v[3], w[3], f[3], t[3];
};

static body_state body_save(dBodyID b) {
    body_state k;
    memcpy(k.p, dBodyGetPosition(b), sizeof k.p);
    memcpy(k.q, dBodyGetQuaternion(b), sizeof k.q);
    memcpy(k.v, dBodyGetLinearVel(b), sizeof k.v);
    memcpy(k.w, dBodyGetAngularVel(b), sizeof k.w);
    memcpy(k.f, dBodyGetForce(b), sizeof k.f);
    memcpy(k.t, dBodyGetTorque(b), sizeof k.t);
    return k;
}

static void body_restore(dBodyID b, const body_state &k) {
    dBodySetPosition(b, k.p[0], k.p[1], k.p[2]);
    dBodySetQuaternion(b, k.q);
    dBodySetLinearVel(b, k.v[0], k.v[1], k.v[2]);
    dBodySetAngularVel(b, k.w[0], k.w[1], k.w[2]);
    dBodySetForce(b, k.f[0], k.f[1], k.f[2]);
    dBodySetTorque(b, k.t[0], k.t[1], k.t[2]);
}

// Whether every body the world holds is disabled, as when only a demo's riders are loaded: a
// step would move nothing then, since joints and contacts wake a body only from an enabled one.
// Known only when bodies were made here; a world of none made here is always stepped.
static bool only_disabled_bodies() {
    for (dBodyID b : physics_bodies)
        if (dBodyIsEnabled(b)) return false;
    return !physics_bodies.empty();
}

int physics_fallback_steps = 0;
int physics_split_steps = 0;
int physics_largest_rows = 0;
int physics_iterative_bodies = 0;
static bool fallback_said = false;

void physics_new_race() {
    fallback_said = false;
}

// The iterative step of the islands with `rows` of at least `cut`, the others held still. Its
// constraint order is shuffled from the engine's own seed: set here, so that the step hangs on the
// world alone (a demo replays it exactly), and put back after.
static void iterative_step(const std::vector<int> &island, const std::vector<int> &rows, int cut,
                           std::vector<dBodyID> &held) {
    static std::vector<dBodyID> parked;
    parked.clear();
    for (size_t i = 0; i < physics_bodies.size(); i++) {
        dBodyID b = physics_bodies[i];
        if (rows[island[i]] < cut && dBodyIsEnabled(b)) {
            dBodyDisable(b);
            parked.push_back(b);
        }
    }
    for (dBodyID b : held) dBodyEnable(b);
    unsigned long seed = dRandGetSeed();
    int iterations = dWorldGetQuickStepNumIterations(physics_world);
    dRandSetSeed(0);
    dWorldSetQuickStepNumIterations(physics_world, PHYSICS_ITERATIONS);
    dWorldQuickStep(physics_world, TICK_SECONDS);
    dWorldSetQuickStepNumIterations(physics_world, iterations);
    dRandSetSeed(seed);
    for (dBodyID b : parked) dBodyEnable(b);
}

// A step the exact solver reports a message on (its "LCP internal error" leaves the forces of
// the rows it had not reached out, and a bike sinks into the ground) is taken back and run again
// with the iterative solver, which always gives an answer. The bike's own joints and springs
// never need it: it is the last resort for a world the exact solver can't solve, said once a
// race.
//
// The exact solver's cost grows with the cube of an island's rows: a pile-up of 20 bikes would
// take longer than a tick. Islands past the size physics_iterative_rows sets are stepped
// iteratively: the exact step runs first with their bodies disabled (the engine steps islands
// apart, so the others move exactly as in a step of the whole world), then the iterative one with
// the others disabled. Every body's enabled state ends as one step of the whole world leaves it.
int physics_step() {
    if (only_disabled_bodies()) {
        dJointGroupEmpty(physics_contact_group);
        return 1;
    }
    static std::vector<body_state> saved;
    saved.clear();
    for (dBodyID b : physics_bodies) saved.push_back(body_save(b));

    // The live islands (those holding an enabled body: the engine steps no other) and the cut.
    static std::vector<int> island, rows, live_rows;
    static std::vector<char> live;
    int cut = 0;
    physics_largest_rows = physics_iterative_bodies = 0;
    if (physics_islands(physics_bodies, &island, &rows)) {
        live.assign(rows.size(), 0);
        for (size_t i = 0; i < physics_bodies.size(); i++)
            if (dBodyIsEnabled(physics_bodies[i])) live[island[i]] = 1;
        live_rows.clear();
        for (size_t k = 0; k < rows.size(); k++)
            if (live[k]) {
                live_rows.push_back(rows[k]);
                physics_largest_rows = std::max(physics_largest_rows, rows[k]);
            } else {
                rows[k] = 0;   // never given to the iterative solver
            }
        cut = physics_iterative_rows(live_rows);
    }
    static std::vector<dBodyID> held;
    held.clear();
    if (cut > 0) {
        physics_split_steps++;
        for (size_t i = 0; i < physics_bodies.size(); i++) {
            dBodyID b = physics_bodies[i];
            if (rows[island[i]] < cut) continue;
            physics_iterative_bodies++;
            if (dBodyIsEnabled(b)) {
                dBodyDisable(b);
                held.push_back(b);
            }
        }
    }

    int before = physics_message_count;
    int ok = dWorldStep(physics_world, TICK_SECONDS);
    if (!ok) {
        plyx_log("ODE world step failed: out of memory\n");
        for (dBodyID b : held) dBodyEnable(b);
    } else if (physics_message_count != before) {
        for (size_t i = 0; i < physics_bodies.size(); i++) body_restore(physics_bodies[i], saved[i]);
        for (dBodyID b : held) dBodyEnable(b);
        dWorldQuickStep(physics_world, TICK_SECONDS);
        physics_fallback_steps++;
        if (!fallback_said)
            console_print("Warning: the exact physics solver failed; the step was run with the iterative solver");
        fallback_said = true;
    } else if (cut > 0) {
        iterative_step(island, rows, cut, held);
    }
    dJointGroupEmpty(physics_contact_group);
    return ok;
}

int physics_live_bodies = 0;
int physics_live_joints = 0;

dBodyID physics_body_create() {
    dBodyID b = dBodyCreate(physics_world);
    if (b) {
        physics_live_bodies++;
        physics_bodies.insert(std::lower_bound(physics_bodies.begin(), physics_bodies.end(), b), b);
    }
    return b;
}

void physics_body_destroy(dBodyID body) {
    if (!body) return;
    auto at = std::lower_bound(physics_bodies.begin(), physics_bodies.end(), body);
    if (at != physics_bodies.end() && *at == body) physics_bodies.erase(at);
    dBodyDestroy(body);
    physics_live_bodies--;
}

static dJointID counted(dJointID j) {
    if (j) physics_live_joints++;
    return j;
}

dJointID physics_hinge_create() {
    return counted(dJointCreateHinge(physics_world, nullptr));
}

dJointID physics_hinge2_create() {
    return counted(dJointCreateHinge2(physics_world, nullptr));
}

dJointID physics_slider_create() {
    return counted(dJointCreateSlider(physics_world, nullptr));
}

void physics_joint_destroy(dJointID joint) {
    if (!joint) return;
    dJointDestroy(joint);
    physics_live_joints--;
}

void physics_set_mass(dBodyID body, dMass *mass) {
    mass->c[0] = mass->c[1] = mass->c[2] = 0;
    dBodySetMass(body, mass);
}
