// The start: where each rider lines up, the gate drop, the falling gate arms and the online
// start rules (held at the gate, the false-start penalty).
#pragma once

#include "bike/rider.h"
#include "core/tick.h"

// The start rules' values of the local rider: ticks still held, and where it was placed.
extern int race_false_start_penalty;
extern float race_start_position[3];

// The start index of a slot: outside server races the slot number; in a server race the local
// slot for the local rider (0 while watching), and for a remote rider (role 5) the gate count
// plus its order among the remote riders, one further on once that reaches a local slot behind
// the first row.
int race_start_index(int slot, const int *roles, int server_race, int local_slot, int gates);
// The start point (on the ground plane; y 0) and yaw of start index k: at gate k mod G, row
// k div G, 10 (r + 1/16) ft behind the gate point; without gates in a row across the middle.
void race_start_place(int k, float point[3], float *yaw);
// The gate drop tick drawn from the race's generator: (13 + 2u) s, u in [0, 1).
int race_draw_gate_drop();
// Every gate arm up (fraction 1, speed 0).
void race_raise_gate_arms();
// Every gate arm at the fraction (1 up, 0 flat) and at rest, each arm statue turned to it: the
// race reset's arms, which the tick's update leaves alone in a time trial.
void race_set_gate_arms(float fraction);
// Every arm statue set on the ground as it now is and turned to its gate's fraction over it
// (after the ground under it moved).
void race_place_gate_arms();
// One tick of the gate arms: up before the drop, then falling unless a rider leans on it (drives
// into it in this tick's contacts: the statue's last lean tick), each arm statue turned to its
// fraction; over the last RACE_ARM_FALL_TICKS of the window every arm falls, so all lie flat
// 10 s after the visible drop, and then they are left alone.
void race_update_gate_arms();
// 1 while the rider drives its bike forward: the throttle open and, for a bike simulated here,
// in gear with the clutch let out (a history rider's records carry the throttle alone).
int race_rider_drives(const rider_slot *s);
// The start rules of an online local rider before its bike step.
void race_start_rules(rider_slot *s);
// 1 while history riders still touch the gate arms: up to 10 s after the drop.
int race_gate_arms_solid();
// 1 when a bike whose frame stands at (x, z) cannot reach any gate arm: every arm statue's
// shape lies more than RACE_BIKE_REACH_BOUND ft beyond it across the ground.
int race_clear_of_gate_arms(double x, double z);

constexpr int RACE_GATE_WINDOW_TICKS = 10 * TICKS_PER_SECOND;
// An arm falling from rest lies flat in this many ticks (1 - k(k + 1)/1024 after k).
constexpr int RACE_ARM_FALL_TICKS = 32;
constexpr float RACE_LEAN_THROTTLE = 0.05f;     // the least throttle that drives into an arm
// No part of a posed bike and its seated rider lies further from the frame: race_bike_reach of
// the stock bikes stays under 5.3 ft through a 40-robot race.
constexpr double RACE_BIKE_REACH_BOUND = 8.0;
constexpr int RACE_FALSE_START_TICKS = 1920;    // 15 s
