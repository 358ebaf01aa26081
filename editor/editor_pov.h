// The scene export "track.pov": the track's statues, billboards and ground as POV-Ray text, and
// what it needs to know of the heights the track's "terrain.png" holds.
#pragma once

struct terrain_field;

// Writes "@<track>/track.pov" through a temporary file renamed into place: the statues' models
// (each model declared once) and the statues, the billboards other than flying particles as
// calls of a macro named after their texture, and the ground over "terrain.png". 1, or 0 with
// the old file whole and "Can't open 'track.pov'" or "Warning: couldn't write 'track.pov'" on the
// console: EDITOR_POV_*. When the track's folder in the home folder holds no "terrain.png", or
// the heights changed since they were loaded or saved, the console says so too.
int editor_export_pov();
// The status line for an export's result.
const char *editor_pov_status(int result);
// terrain_save for the editor's Save: on success the heights are those "terrain.png" holds.
int editor_save_terrain(terrain_field *f);
// At the editor's start: the heights are those the track's files hold.
void editor_note_file_heights(const terrain_field *f);

// Results of the scene export.
constexpr int EDITOR_POV_FAILED = 0;
constexpr int EDITOR_POV_WRITTEN = 1;      // and "terrain.png" holds the heights
constexpr int EDITOR_POV_NO_GROUND = 2;    // written; the home folder holds no "terrain.png"
constexpr int EDITOR_POV_OLD_GROUND = 3;   // written; the heights changed since "terrain.png"
constexpr int EDITOR_POV_UNFLUSHED = 4;    // written, but its folder not flushed to the disk
