// The editor's drawing: the marker primitives, the overlays over the top view and the panel.
// The world parts draw in world units at y 0 under the top view's matrices (view.cpp).
#pragma once

#include <cstdint>

// A flat ring at y 0 from radius - width / 2 to radius + width / 2: a strip of 64 segments.
void editor_draw_ring(float x, float z, float radius, float width);
// A circle (a line loop) of the segments given, at height y.
void editor_draw_circle(float x, float y, float z, float radius, int segments);
// The marker of a statue or decal in its own turned frame: rings of radius r and width t at
// the origin and at (0, 0, -d), a bar of width t joining them and an arrow head at the far end.
void editor_draw_arrow(float r, float d, float t);
// A unit square with the texture, replacing the colour (white).
void editor_draw_tile_swatch(uint32_t texture);
// Every statue's model as black line outlines at its pose.
void editor_draw_statue_outlines();
// The spheres of every statue's collision shape, as black circles (one for each place and size
// in view: the highest of stacked spheres).
void editor_draw_collidable();
// Starts, at the frame's start, what the mode's overlay can make before the drawing reaches it
// (zoomed out, the gradients' marks, on a thread of their own while nothing else touches them).
void editor_overlay_begin(int mode);
// The overlay of the mode over the top view; (x, z) the pointer's world point.
void editor_draw_overlay(int mode, float x, float z);
// Lets go of what the overlays keep between frames (the gradients' ring picture, the lists'
// memory); at the editor's end, while the window's context is current.
void editor_overlays_free();
// A gradient end's ring pair at d marker units from its centre, as one sample of its picture:
// the colour (premultiplied) and alpha the black and white rings at a quarter alpha leave.
void editor_ring_sample(float d, float *colour, float *alpha);
// The gradients' marks of one frame drawn on the processor (mark_layer.cpp), in window pixels
// (x right, y down): begun for the window's size and the marker unit in pixels, lines a pixel
// wide, the ends' ring pairs (over all the lines), then laid over the view as one quad with the
// window's corners at the world's left, top, right and bottom. The picture may be composed
// ahead of the drawing, on any one thread while no other touches the layer (the drawing
// composes it when that was not done).
void editor_marks_begin(int width, int height, float unit);
void editor_marks_line(float x0, float y0, float x1, float y1);
void editor_marks_ring(float x, float y);
void editor_marks_compose();
void editor_marks_draw(float left, float top, float right, float bottom);
// Lets go of the layer's picture (the texture alone, or everything).
void editor_marks_free_texture();
void editor_marks_free();
// The panel over the window's left side, in the widgets' state under the scene's projection.
void editor_draw_panel();
// 1 when the text fits a row of the panel uncut (panel_draw.cpp cuts what does not).
int editor_row_fits(const char *text);

constexpr int EDITOR_RING_SEGMENTS = 64;
constexpr float EDITOR_RING_REACH = 0.6875f;   // a ring pair's outer edge, in marker units
constexpr int EDITOR_TEXTURE_LEVEL = 6;     // every fan drawn with the LOD textures
constexpr int EDITOR_TILE_PASSES = 8;       // ground-texture batches composed a frame
constexpr float EDITOR_PANEL_CELLS = 64;    // the window's height in panel cells
constexpr float EDITOR_BAND_CELLS = 21;     // the panel band's width
constexpr float EDITOR_ROW_WIDTH = 20;      // cells
constexpr float EDITOR_ROW_PITCH = 1.5f;    // cells from one row to the next
constexpr int EDITOR_HINT_ROW = 41;          // the last row: the key back to the race
