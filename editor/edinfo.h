// The editor's own file of a track, "edinfo": its gradients, one line each and one line per
// profile point, read and written over streams.
#pragma once

struct file_stream;

// Writes "@<track>/edinfo" through a temporary file renamed into place: 1, or 0 with the old
// file whole and "Can't open 'edinfo'" or "Warning: couldn't write 'edinfo'" on the console.
int editor_save_edinfo();
// Reads the track's "edinfo" into the gradients at the editor's start (a missing file is no
// error: the track starts without gradients and the terrain's flag word becomes 0).
void editor_read_edinfo();
// Appends the gradients of an "edinfo" stream to the editor's, the last one selected: lines of
// at most EDINFO_LINE_MAX bytes (LF or CR LF), leading blanks skipped, a keyword followed by a
// blank. A keyword line that is bad (too few or unbounded numbers, a point before its gradient
// or below its predecessor's distance, too long) is skipped with "Warning: bad line N in
// '<shown>'"; a gradient left with fewer than two points gets the flat profile. The gradients
// appended.
int editor_read_edinfo(file_stream *s, const char *shown);
// The editor's gradients as "edinfo" lines: 1, or 0 when a write failed.
int editor_write_edinfo(file_stream *s);

constexpr int EDINFO_LINE_MAX = 1000;           // bytes of a line before its end
constexpr int EDINFO_GRADIENTS_MAX = 65536;
constexpr int EDINFO_POINTS_MAX = 1048576;      // in all gradients together
constexpr float EDINFO_DISTANCE_MAX = 1000000;  // feet, of a point's distance or height
