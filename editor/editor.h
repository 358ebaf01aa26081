// The track editor as the frame loop and the track load see it: its view, its keys, its
// per-tick work, and its start and end with every track (only with --editor).
#pragma once

struct terrain_field;

// Draws the editor's view: the track from above, the mode's overlays and the side panel.
void editor_draw();
// Offers an input event (pressed 1, released 0): 1 when the editor used it.
int editor_handle_key(int code, int pressed);
// The editor's work of one tick: the panel focus, panning, the held button's drag.
void editor_update();
// The editor no longer hears its buttons (a page over it, its view left): a held edit or pan
// button counts as released, and nothing is edited, dragged or panned until a new press.
void editor_release_buttons();
// Starts the editor on a newly loaded track (its statue grid made).
void editor_load_edinfo(terrain_field *terrain);
// Releases what the editor keeps for the track; before the track is freed.
void editor_free();
