// The scene export "track.pov": the track's statues, billboards and ground as POV-Ray text, and
// what it needs to know of the heights the track's "terrain.png" holds.
#pragma once

struct terrain_field;

// Writes "@<track>/track.pov" through a temporary file renamed into place: the statues' models
// (each model declared once) and the statues, the billboards other than flying particles as
// calls of a macro named after their texture, and the ground over "terrain.png". 1, or 0 with
// the old file whole and "Can't open 'track.pov'" or "Warning: couldn't write 'track.pov'" on the
// console. When the heights changed since they were loaded or saved, or the track's folder in
// the home folder holds no "terrain.png", the console says so.
int editor_export_pov();
// terrain_save for the editor's Save: on success the heights are those "terrain.png" holds.
int editor_save_terrain(terrain_field *f);
// At the editor's start: the heights are those the track's files hold.
void editor_note_file_heights(const terrain_field *f);
