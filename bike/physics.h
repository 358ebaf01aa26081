// The physics world and its one contact group: starting and ending the engine, the world step.
#pragma once

#include <ode/ode.h>

#include <vector>

#include "core/vec3.h"

extern dWorldID physics_world;              // null while closed
extern dJointGroupID physics_contact_group; // every one-tick joint lives here

// Installs the engine's message, error and debug handlers, starts the engine, makes the world
// with gravity (0, PHYSICS_GRAVITY, 0) and the contact group. 1, or 0 when the engine can't start.
int physics_open();
// Empties and destroys the contact group, destroys the world and closes the engine; nothing
// when closed.
void physics_close();
// One world step of a tick (TICK_SECONDS), then the contact group emptied. 1, or 0 when the step
// ran out of memory (logged). A step whose exact solver reports a message is taken back for the
// bodies made through physics_body_create and run again with the iterative solver, a last
// resort counted in physics_fallback_steps and said once a race with a "Warning: " line. When
// there are such bodies and all of them are disabled, nothing could move and the step is left
// out. Islands of those bodies past the size physics_iterative_rows sets are stepped with the
// iterative solver, the rest exactly as by one exact step of the whole world (a body made
// elsewhere and joined to none of them would be stepped by both).
int physics_step();
// A new race: the next fallback to the iterative solver is said again.
void physics_new_race();
// The engine's messages (such as the solver's "LCP internal error") since the start.
extern int physics_message_count;
// Steps run again with the iterative solver since the start.
extern int physics_fallback_steps;
// Steps whose largest islands went to the iterative solver since the start; of the last step,
// the rows of its largest live island and the bodies it stepped iteratively.
extern int physics_split_steps;
extern int physics_largest_rows;
extern int physics_iterative_bodies;

// The islands of the bodies (sorted by address) as the engine forms them: bodies joined by an
// enabled joint share one. Fills each body's island number and each island's rows (the sum of
// physics_joint_rows of its joints). 0 when a joint reaches a body not in the list (the islands
// are unknown then).
int physics_islands(const std::vector<dBodyID> &bodies, std::vector<int> *island, std::vector<int> *rows);
int physics_joint_rows(dJointID joint);
// The rows from which the live islands of these sizes are stepped iteratively (0: none is): the
// largest sizes go, each size whole, until none left is past PHYSICS_DIRECT_ROWS and their cubes
// add up to at most PHYSICS_DIRECT_COST.
int physics_iterative_rows(const std::vector<int> &live_rows);

// An engine vector (a body's position or velocity, say) in the program's single precision.
inline vec3 physics_vec3(const dReal *v) {
    return {(float)v[0], (float)v[1], (float)v[2]};
}

constexpr double PHYSICS_GRAVITY = -32.0;
// The exact solver's limits (see physics_iterative_rows) and the iterative solver's passes.
constexpr int PHYSICS_DIRECT_ROWS = 600;
constexpr double PHYSICS_DIRECT_COST = 600.0 * 600 * 600;
constexpr int PHYSICS_ITERATIONS = 40;

// Bodies and permanent joints made and destroyed through these are counted (leak checks: ODE
// keeps no count). Joints are made in the world, outside the contact group.
extern int physics_live_bodies;
extern int physics_live_joints;
dBodyID physics_body_create();
void physics_body_destroy(dBodyID body);
dJointID physics_hinge_create();
dJointID physics_hinge2_create();
dJointID physics_slider_create();
void physics_joint_destroy(dJointID joint);
// Sets the mass on the body with its centre moved to the origin first (ODE insists on it; the
// offsets left by adding and rotating masses are rounding noise).
void physics_set_mass(dBodyID body, dMass *mass);
