// The ground tools: the height brushes, Snap, the gradient drags, panning, commit and undo, and
// the height sampling they share. Each function is the editor's slot for one step; the input
// skeleton (input.cpp) calls them by mode.
#pragma once

#include <cstddef>

struct terrain_field;
struct editor_gradient;

// ---- The slots (ground.cpp) ----------------------------------------------------------------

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

// ---- Commit and undo (undo.cpp) ------------------------------------------------------------

// Ends a pending height edit: the heights become the reference and a snapshot of the ring;
// sets the status "OK".
void editor_commit();
// Backspace: back to the snapshot before the newest ("Undo!"), or "No more undo levels!".
void editor_undo();
// At the editor's start: the undo ring and reference heights made for the track, and the first
// commit forced (the load becomes the first snapshot). At its end: freed.
void editor_undo_start(terrain_field *f);
void editor_undo_free();
// The snapshots a ring keeps for an n x n field (with or without a normal map) under the byte
// cap: 8, or as many as fit but at least 2.
int editor_undo_levels_for(int n, int normal_map, size_t cap);
// The snapshots the current ring keeps (0 before a start).
int editor_undo_capacity();
// The cap on the ring's bytes (tests lower it).
extern size_t editor_undo_cap;

// ---- The brushes and Snap (brush.cpp) ------------------------------------------------------

// One brush step of mode 0..3 or 5..8 toward the world point (x, z).
void editor_brush_step(int mode, float x, float z);
// One Snap step: the block under (x, z) onto its coarse mesh.
void editor_snap_step(float x, float z);
// The Snap block under (x, z): its level (cells 2^level a side) and the sample bounds
// c0, r0, c1, r1 (inclusive).
int editor_snap_block(const terrain_field *f, float x, float z, int bounds[4]);
// Puts the track's own statues and billboards (the file rows) whose x, z lie in the world
// rectangle back on the ground (all of them for a null rectangle), and every start gate arm and
// flagger.
void editor_replace_objects(const float *rect);

// ---- Gradient picks and drags (gradient_drags.cpp) -----------------------------------------

// The pick radius: half the marker unit.
float editor_pick_radius();
// Selects the last gradient with an end within the pick radius of the pointer.
void editor_pick_gradient();
// A press in Gradient Placement: the selected gradient's start (drag state 1) or end (2) under
// the pointer, else another gradient picked.
void editor_press_gradient();
// Picks the profile point under the pointer, or inserts one between two points.
void editor_pick_profile_point();
// The held drags of Gradient Placement and Gradient Edit toward the world point (x, z).
void editor_drag_gradient(float x, float z);
void editor_drag_profile_point(float x, float z);
// At most two points, all at height 0: its ends may move freely.
int editor_gradient_is_plain(const editor_gradient *g);

// ---- Heights (heights.cpp) -----------------------------------------------------------------

// Sets one height sample (the terrain's own edit: inside the grid, unlocked, finite).
void editor_set_height(terrain_field *f, int column, int row, float height);
// The height at grid point (column, row) on the mesh of detail level `level` (level k is the
// full grid), and at world (x, z).
float editor_lod_height_at_point(const terrain_field *f, int level, int column, int row);
float editor_sample_height(const terrain_field *f, int level, float x, float z);
// The selected gradient's profile at distance d along it (0 without one).
float editor_profile_height(float d);
// The height the selected gradient gives a map point in the linear and in the radial modes.
float editor_linear_gradient_height(float x, float z);
float editor_radial_gradient_height(float x, float z);

constexpr int EDITOR_UNDO_SLOTS = 8;
constexpr size_t EDITOR_UNDO_CAP = (size_t)512 << 20;
constexpr int EDITOR_BRUSH_TICKS = 32;       // a brush step every 32nd tick of a press
constexpr int EDITOR_SNAP_TICKS = 16;
constexpr int EDITOR_SMOOTH_RADIUS_MAX = 1024;   // cells
