// The ground tools: the height brushes, Snap, the gradient drags, panning, commit and undo, and
// the height sampling they share. Each function is the editor's slot for one step; the input
// skeleton (input.cpp) calls them by mode.
#pragma once

struct terrain_field;

// A press of the edit button in the view, in modes 0..10 (the press state is 1 and the tick
// counter 0 already).
void editor_ground_press(int mode);
// Its release, in modes 0..10, when the press was in the view.
void editor_ground_release(int mode);
// One tick of the held press in modes 0..10, with the pointer's world point (the tick counter
// counts the steps before this one).
void editor_ground_step(int mode, float x, float z);
// The pan button pressed (1) or released (0).
void editor_pan_button(int pressed);
// The keys of the ground tools (Backspace, "u"): 1 when used.
int editor_ground_key(int code, int pressed);
// The first steps of every tick: the edits of tools collected for the next commit, then (after
// the focus) the pan.
void editor_collect_pending();
void editor_pan_step();
// Ends a pending height edit; sets the status "OK".
void editor_commit();
// At the editor's start: the undo ring and reference heights made for the track, and the first
// commit forced (the load becomes the first snapshot). At its end: freed.
void editor_undo_start(terrain_field *f);
void editor_undo_free();
// The height at world (x, z) on the mesh of detail level `level` (level k is the full grid).
float editor_sample_height(const terrain_field *f, int level, float x, float z);
