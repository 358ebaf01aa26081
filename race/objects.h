// Trackside objects: statues (solid models on the ground), billboards (camera-facing pictures:
// trees, spectators, flaggers, particles), their track files and their pose on the terrain.
#pragma once

#include <cstdint>

#include "platform/plyx.h"

struct model_mesh;
struct collision_shape;
struct file_stream;

// The values a statue's file row gave, kept by every editor edit: what the writer writes back.
// Scripts move only the live pose, so a script's animation never reaches the file.
struct statue_file_values {
    float x, height_offset, z, yaw;
    const char *model, *texture, *shape;   // the names it was made with (interned; null none),
                                           // written back when a load failed
};

// The same of a billboard: its place, size and colour as its file gave them.
struct billboard_file_values {
    float x, height_offset, z;
    float size, aspect;
    uint8_t r, g, b;
    const char *texture;          // the name it was made with, less its colour tag (interned; null
                                  // none), written back when the load failed
};

// One statue row of track_statues.
struct statue {
    model_mesh *model;            // none: not drawn
    collision_shape *shape;       // private copy; none: not solid
    int32_t texture, normal_map, specular_map;
    float x, y, z;                // y = ground height + height_offset
    float height_offset;
    float yaw;                    // >= 3.25: unrotated; <= -2 pi: turned but not tilted
    float orientation[9];         // row-major; columns right, up, forward
    float rotation_free;          // 2^yaw when yaw >= 3.25, else 0
    int32_t last_hit_tick;
    int32_t last_lean_tick;       // a rider touched it driving into it (race_rider_drives)
    int32_t joint_count;
    float *joint_centres;         // joint_count x 3, owned
    float *joint_translations;    // joint_count x 3, owned
    float *joint_rotations;       // joint_count x 9, owned
    float facing[9];              // a facing statue's drawn turn toward the eye (zero until first turned)
    statue_file_values file;      // set when the row is added
};

// One billboard row of track_billboards.
struct billboard {
    float x, y, z;                // the foot; y = ground height + height_offset
    float size;                   // height, feet
    float height_offset;
    float aspect;                 // width as a fraction of the height
    int32_t depth_key;            // written by the scene
    int32_t texture;              // 0: not drawn
    uint8_t r, g, b, a;
    billboard_file_values file;   // set when the row is added
};

// How rows get their textures and models: the texture and model caches in the game; tests and
// fuzz targets put loaders here that need no graphics context.
struct track_loader_table {
    uint32_t (*texture)(const char *name);
    model_mesh *(*model)(const char *name);
    const char *(*texture_name)(uint32_t texture);   // as loaded, or null
    const char *(*model_name)(const model_mesh *model);
};
extern track_loader_table track_loaders;

// Two int entries per billboard row, the scene's depth sort space.
extern growable_array billboard_order;
// The first row the "statues" and "billboards" files hold (rows before it are the gate arms,
// the particles and the flaggers, never written back).
extern int track_first_file_statue;
extern int track_first_file_billboard;

// The ground height under (x, z); 0 without a loaded field.
float track_ground_height(float x, float z);

// 0 when the statue and billboard tables exist; else 1 after an "Error: " line saying that the
// kind of object was added with no tables.
int track_objects_missing(const char *kind);
// Appends a billboard (the texture text may carry a "#rrggbb#" colour tag): its row, or -1 when
// the table could not grow. Without the tables (race_world_open makes them) it adds nothing and
// prints an "Error: " line saying so.
int track_add_billboard(float x, float height_offset, float z, float size, float aspect,
                        const char *texture);
// Appends a statue (each name may be null): its row, or -1 when the table could not grow or
// does not exist (an "Error: " line, as for billboards).
int track_add_statue(float x, float height_offset, float z, float yaw, const char *model,
                     const char *texture, const char *shape);
// Removes a row (a statue freed first, a billboard with its two billboard_order entries); later
// rows move down one place. Nothing for a row out of range.
void track_remove_statue(int row);
void track_remove_billboard(int row);
// Recomputes y and the orientation from x, z and yaw after the row was moved.
void track_place_statue(int row);
// Frees the row's shape copy and joint arrays (the model and textures belong to the caches).
void track_free_statue(int row);
// Frees every statue's own parts and empties the statue and billboard tables.
void track_objects_clear();
// While on (a track's load), the normal and specular maps a statue looks for are looked for once
// per texture and model and remembered; off forgets them. Either way starts afresh.
void track_statue_maps_remember(int on);
// The texture whose name is name with its ending suffix replaced by new_suffix, or 0.
uint32_t track_load_texture_variant(const char *name, const char *suffix, const char *new_suffix);
// The statue's pose on the ground (row-major 3 x 3) at (x, z) for the yaw.
void track_orient_to_ground(float out[9], float x, float z, float yaw);
// The colour tag of a billboard texture text: 1 with the colour and the name after the tag.
int track_billboard_colour_tag(const char *text, uint8_t rgb[3], const char **name);

// The "statues" and "billboards" files of a stream: rows appended until the first line that
// does not parse ("Warning: bad line N in '<file_name>'; the rest is ignored"); a row with a
// non-finite number is skipped with a warning. Either way the file is noted as read in part
// (partial_read_note), so that no Save writes it over. The rows read.
int track_read_statues(file_stream *s, const char *file_name);
int track_read_billboards(file_stream *s, const char *file_name);
// Writes the file rows' file values over "@<track>/statues" or "/billboards" (a temporary file
// renamed into place): 1, or 0 with the old file whole. Each row is written with the names it
// was made with when its model, texture or shape did not load.
int track_write_statues();
int track_write_billboards();
// Writes "@<track>/<file>" through write into a temporary file renamed into place (with the
// others of the editor's Save when one is open, terrain_journal_write): 1 (on its own,
// PATH_REPLACED_UNFLUSHED when its folder was not flushed after the rename), or 0 with
// the old file whole and "Can't open '<file>'" (no temporary file could be made) or "Warning:
// couldn't write '<file>'" (write returned 0, or a flush, close or rename failed) on the console.
// A file that did not read whole (track_file_bad_line) is left as it is: 0 with a warning.
int track_write_file(const char *file, int (*write)(file_stream *s));
// The 1-based line where reading "@<track>/<file>" went wrong, 0 when it read whole.
int track_file_bad_line(const char *file);

constexpr float STATUE_ROTATION_FREE_YAW = 3.25f;
constexpr int TRACK_FILE_ROWS_MAX = 65536;
