// The race's world: what the game, the race runner, the tests and the benchmarks open before a
// first race and take down after the last.
#pragma once

// Makes the track's object tables (statues with the gate arms, billboards with the particles,
// flaggers) unless they exist, uses the main terrain field, opens the physics world unless it is
// open and empties the rider table: 1, or 0 when the physics world could not be made.
int race_world_open();
// Every bike, the loaded track with its lines, the physics world and the object tables go.
void race_world_close();
// The given tracks as the only choices of the track setting, the first chosen; the array must
// outlive the races.
void race_world_choose_tracks(const char **tracks, int count);
