// The editor's object tools and keys: picking and dragging timing gates, statues, billboards and
// decals, painting ground tiles, the "Pressed" status with the key tables, and the names the
// scene export gives textures and models. The input skeleton reaches them through the slots of
// objects.h (the key slots live in editor_keys.cpp); the tests call them directly. (x, z) is the
// pointer's world point.
#pragma once

#include <string>

struct decal;
struct file_stream;

// ---- Shared (editor_objects.cpp) ----------------------------------------------------------

// At every editor start: the editor's own random source seeded again (the race's is left to the
// robots and the roost).
void editor_tools_start();
// A uniform angle in -pi..pi, and a uniform whole number in 0..n-1 (n >= 1), from that source.
double editor_random_angle();
int editor_random_below(int n);
// The pick radius: half the marker unit. Picks test distance < this.
float editor_pick_radius();
// After removing a statue or billboard row: the selections that named later rows move down, a
// removed selection becomes the first file row (-1 when none is left).
void editor_statue_removed(int row);
void editor_billboard_removed(int row);

// ---- Timing gates (editor_objects.cpp) ----------------------------------------------------

// Picks a checkpoint's centre (drag state 1) or direction handle (2), else selects the
// checkpoint whose passing side the point lies on (0), else none.
void editor_pick_gate(float x, float z);
// One step of the drag: the centre, or the direction and radius, follows the point.
void editor_drag_gate(float x, float z);

// ---- Statues (editor_objects.cpp) ---------------------------------------------------------

// Picks a file statue by its position (drag state 1), else by its turn handle (2), else none.
void editor_pick_statue(float x, float z);
// One step of the drag: the selected statue moves to the point, or turns toward it.
void editor_drag_statue(float x, float z);
// Removes the first file statue under the point.
void editor_delete_statue(float x, float z);
// A copy of the selected statue at the point ("Too many statues" at the file's limit).
void editor_duplicate_statue(float x, float z);
// Spaces the statues between the selected one and the last evenly along the line between them
// ("Bad match for interpolate!" when one differs in model or texture).
void editor_interpolate_statues();

// ---- Billboards (editor_objects.cpp) ------------------------------------------------------

// The press: picks the next file billboard under the point, else adds a copy of the selected
// one there, which starts the stroke.
void editor_press_billboard(float x, float z);
// One step of the drag: copies of the selected billboard a spacing apart along the stroke.
void editor_paint_billboards(float x, float z);
// Removes the file billboard under the point (Delete, "x").
void editor_delete_billboard(float x, float z);

// ---- Tiles (editor_tiles.cpp) -------------------------------------------------------------

// Paints the Tile slider's kind along the segment with the radius (feet); the transitions
// around every painted cell follow.
void editor_paint_tiles(float x0, float z0, float x1, float z1, float radius);
// Makes the corners in the mask of one cell show a material (the first kind with those
// corners); nothing for a cell outside the map.
void editor_fix_tile_transition(int column, int row, int material, int mask);
// One step of the Tilemap Edit drag: a stroke from the line anchor to the point.
void editor_tile_step(float x, float z);

// ---- Decals (editor_decals.cpp) -----------------------------------------------------------

// Decals are alike when they show the same image with the same normal map.
int editor_decals_alike(const decal &a, const decal &b);
// Picks a decal (drag state 1) or its turn handle (2), else stamps a copy of the selected one.
void editor_pick_decal(float x, float z);
// A copy of the selected decal (with copies of its group, placed as the group lies about it):
// at the point, or duplicating (key "d") a decal length on from the selected one toward it.
// The copy becomes the selected decal and the copies the group.
void editor_stamp_decal(int duplicating, float x, float z);
// Where a copy of decal i goes in the list, by the Level choice.
int editor_decal_insert_index(int i);
// Carries the decal group from pose a to pose b, scaled about b: 1, or 0 with nothing moved when
// a decal would leave the reach of the decal file.
int editor_move_decal_group(const decal &a, const decal &b, float scale);
// Adds the decals near the point to the group (and takes out those in it, when allowed).
void editor_select_decals(int remove_allowed, float radius, float x, float z);
// Deletes the decals within the radius of the point (the pick radius for 0).
void editor_delete_decals(float radius, float x, float z);
// One step of the Decals drag: move, turn or stamp.
void editor_drag_decal(float x, float z);
// The group shrinks or grows about the selected decal ("{", "}").
void editor_scale_decal_group(float scale);

// ---- Scene export names (editor_names.cpp) ------------------------------------------------

// The scene-description name of a file name: a leading "@" dropped, only the part from the last
// "/" on (the "/" included), the part from the last "." on dropped, "_" first when it then
// starts with a digit, every character but a letter or digit written as "_"; "_" when nothing
// is left.
std::string editor_pov_identifier(const char *file_name);
// Writes editor_pov_identifier(file_name) to the stream: 1, or 0 when the write failed.
int editor_pov_name(file_stream *s, const char *file_name);
// Whether a file name may stand inside quotes in the scene: only letters, digits and "_-./",
// not empty. The scene language reads directives, so nothing else is ever written there.
bool editor_pov_safe_file_name(const char *file_name);

constexpr float EDITOR_ZOOM_KEY_MIN = -3;     // "-" stops here
constexpr float EDITOR_ZOOM_KEY_MAX = 16;     // "=" stops here
constexpr float EDITOR_DECAL_SHRINK = 0.9375f;
constexpr float EDITOR_DECAL_GROW = 16.0f / 15.0f;
constexpr unsigned EDITOR_RANDOM_SEED = 5489u;
