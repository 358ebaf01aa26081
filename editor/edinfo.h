// The editor's own file of a track, "edinfo": its gradients.
#pragma once

// Writes "@<track>/edinfo": 1 when written.
int editor_save_edinfo();
// Reads the track's "edinfo" into the gradients at the editor's start (a missing file is no
// error).
void editor_read_edinfo();
