// Lens flares: each flare of the track's lighting tested against the finished frame (on screen,
// a bright pixel, nothing nearer in the depth buffer) and drawn as a chain of glow quads.
#pragma once

struct flare;

// How the flare tests read the frame. Buffered: a frame's pixels go into a pixel buffer object
// without waiting for the driver, and set the flares' brightness in the next frame (the direct
// read is taken where the driver has no such buffers). Direct: read mid-frame and used at once,
// the depth only behind a bright pixel.
enum flare_read_modes { FLARE_READ_BUFFERED = 0, FLARE_READ_DIRECT = 1 };

// Pixels read back from the frame buffer by flare tests since start-up (colour and depth reads
// each count one).
extern long flare_pixel_reads;
// FLARE_READ_BUFFERED unless a test or benchmark asks for the direct read.
extern int flare_read_mode;

// View coordinates of the flare from the eye with the view rotation (row-major, columns right,
// up, backward): 1 with the screen position at unit depth when it lies inside the half-extents
// in front of the eye, else 0.
int flare_project(const flare *f, const float eye[3], const float rotation[9], float hx, float hy,
                  float *sx, float *sy, float *z);
// The window pixel of a screen position: 0 when it falls outside the window.
int flare_pixel(float sx, float sy, float hx, float hy, int width, int height, int *px, int *py);
// The fade near the screen's edges: 1 inside, falling to 0 over min(hx, hy) / 32.
float flare_edge_fade(float sx, float sy, float hx, float hy);
// Whether a pixel is bright enough for a flare: every channel at least 224.
int flare_bright(const unsigned char rgb[3]);
// The fraction of the way from the near to the far plane of a depth-buffer value.
float flare_depth_fraction(float depth, double near_plane, double far_plane);
// Whether a flare with a bright pixel of depth fraction d is in view: a direction needs the
// sky (d >= 0.4), a point at view depth -z nothing nearer than itself.
int flare_unhidden(int kind, float d, float z, double near_plane, double far_plane);
