// What the editor lays over its top view: the marker primitives, gradients with their profile
// graph, the brush, the Snap block, checkpoints, billboard and statue markers, decals near the
// pointer, statue outlines and collision spheres.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

#include "bike/shape.h"
#include "editor/draw.h"
#include "editor/state.h"
#include "gfx/font.h"
#include "gfx/model.h"
#include "gfx/texture.h"
#include "race/objects.h"
#include "race/timing.h"
#include "race/track.h"
#include "terrain/decal.h"
#include "terrain/terrain.h"

static const float TWO_PI = 6.28318530718f;
static const float CHECKPOINT_TEXT_SCALE = 25.0f;
static const float DECAL_REACH = 100.0f;       // world units around the pointer
static const float PROFILE_BAND_HEIGHT = 100.0f;
static const float PROFILE_STEP = 0.25f;       // distance between a curve's drawn points
static const float PROFILE_SEGMENT_STEPS_MAX = 4096;   // ... on a segment longer than 1024 units
static const float PROFILE_GRID_LINES_MAX = 4096;
static const float ARROW_FEW_PIXELS = 6.0f;       // radius up to which an arrow's ring
static const float COLLIDABLE_FEW_PIXELS = 2.0f;  // ... or a collision circle
static const int RING_SEGMENTS_MIN = 8;           // has fewer sides, down to this many,
static const float RING_SAG_PIXELS = 1.0f / 16;   // falling inside it by at most this

static void colour(float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
}

// Plain colours with alpha, no texture.
static void begin_flat() {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void line(float x0, float z0, float x1, float z1) {
    glBegin(GL_LINES);
    glVertex3f(x0, 0, z0);
    glVertex3f(x1, 0, z1);
    glEnd();
}

void editor_draw_ring(float x, float z, float radius, float width) {
    float inner = radius - width / 2, outer = radius + width / 2;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= EDITOR_RING_SEGMENTS; i++) {
        float a = TWO_PI * (float)i / EDITOR_RING_SEGMENTS, c = std::cos(a), s = std::sin(a);
        glVertex3f(x + inner * c, 0, z + inner * s);
        glVertex3f(x + outer * c, 0, z + outer * s);
    }
    glEnd();
}

void editor_draw_circle(float x, float y, float z, float radius, int segments) {
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < segments; i++) {
        float a = TWO_PI * (float)i / (float)segments;
        glVertex3f(x + radius * std::cos(a), y, z + radius * std::sin(a));
    }
    glEnd();
}

// A quad at y 0 over x0..x1, z0..z1.
static void flat_quad(float x0, float z0, float x1, float z1) {
    glBegin(GL_QUADS);
    glVertex3f(x0, 0, z0);
    glVertex3f(x0, 0, z1);
    glVertex3f(x1, 0, z1);
    glVertex3f(x1, 0, z0);
    glEnd();
}

// The corners of the full ring (of EDITOR_RING_SEGMENTS) a ring or circle reaching radius
// pixels is drawn through: every one, or for one of at most few pixels every (64 / n)th, with n
// the fewest sides that stay within RING_SAG_PIXELS of the circle.
static int ring_step(float radius, float few) {
    if (radius > few) return 1;
    int n = RING_SEGMENTS_MIN;
    while (n < EDITOR_RING_SEGMENTS && radius * (1 - std::cos(TWO_PI / 2 / (float)n)) > RING_SAG_PIXELS) n *= 2;
    return EDITOR_RING_SEGMENTS / n;
}

// The triangles of the arrow marker (rings of radius r and width t at the origin and at
// (0, 0, -d), through every step-th corner, the bar and the head) as (x, z) pairs, made once
// for each width and step asked.
static const std::vector<float> &arrow_triangles(float r, float d, float t, int step = 1) {
    struct shape {
        float r, d, t;
        int step;
        std::vector<float> xz;
    };
    static std::vector<shape> made;
    for (const shape &s : made)
        if (s.r == r && s.d == d && s.t == t && s.step == step) return s.xz;
    std::vector<float> xz;
    auto quad = [&](float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
        xz.insert(xz.end(), {ax, az, bx, bz, cx, cz, ax, az, cx, cz, dx, dz});
    };
    float inner = r - t / 2, outer = r + t / 2;
    for (float centre : {0.0f, -d})
        for (int i = 0; i < EDITOR_RING_SEGMENTS; i += step) {
            float a0 = TWO_PI * (float)i / EDITOR_RING_SEGMENTS, a1 = TWO_PI * (float)(i + step) / EDITOR_RING_SEGMENTS;
            float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
            quad(inner * c0, centre + inner * s0, outer * c0, centre + outer * s0, outer * c1,
                 centre + outer * s1, inner * c1, centre + inner * s1);
        }
    quad(-t / 2, -r, -t / 2, -(d - r), t / 2, -(d - r), t / 2, -r);
    xz.insert(xz.end(), {-2 * t, -(d + r), 0, -(d + r + 3 * t), 2 * t, -(d + r)});
    made.push_back({r, d, t, step, xz});
    return made.back().xz;
}

void editor_draw_arrow(float r, float d, float t) {
    const std::vector<float> &xz = arrow_triangles(r, d, t);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 1 < xz.size(); i += 2) glVertex3f(xz[i], 0, xz[i + 1]);
    glEnd();
}

void editor_draw_tile_swatch(uint32_t texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);
}

// A ring pair at a point: an outer colour, wide, then an inner colour, narrow.
static void ring_pair(float x, float z, float radius, const float outer[4], const float inner[4]) {
    float u = editor_marker_unit();
    glColor4fv(outer);
    editor_draw_ring(x, z, radius, 0.375f * u);
    glColor4fv(inner);
    editor_draw_ring(x, z, radius, 0.25f * u);
}

// Arrow markers gathered over one overlay and drawn in one call: a track has many statues, and
// one call each was most of the Statues mode's frame.
struct marker_batch {
    std::vector<float> xyz, rgba;
};
static marker_batch arrow_batch;

// Whether a marker reaching `reach` around (x, z) shows in the window.
static int in_view(float x, float z, float reach) {
    float w = editor_world_per_pixel();
    float half_x = view_state.width / 2 * w + reach, half_z = view_state.height / 2 * w + reach;
    return std::fabs(x - editor_state.view_centre_x) <= half_x && std::fabs(z - editor_state.view_centre_z) <= half_z;
}

// The arrow of width t, turned by angle (radians) about y and scaled by u, at (x, z).
static void batch_arrow(float x, float z, float angle, float u, float t, const float colour[4]) {
    // The head's tip is the farthest point: 4.5 + 3t marker units from the pick point.
    if (!in_view(x, z, (4.5f + 3 * t) * u)) return;
    float w = editor_world_per_pixel();
    int step = ring_step(w > 0 ? (0.5f + t / 2) * u / w : 0, ARROW_FEW_PIXELS);
    const std::vector<float> &xz = arrow_triangles(0.5f, 4, t, step);
    // As glRotatef(angle, 0, 1, 0): x' = x cos + z sin, z' = z cos - x sin.
    float c = std::cos(angle) * u, s = std::sin(angle) * u;
    for (size_t i = 0; i + 1 < xz.size(); i += 2) {
        arrow_batch.xyz.insert(arrow_batch.xyz.end(),
                               {x + xz[i] * c + xz[i + 1] * s, 0, z + xz[i + 1] * c - xz[i] * s});
        arrow_batch.rgba.insert(arrow_batch.rgba.end(), colour, colour + 4);
    }
}

static void draw_arrow_batch() {
    marker_batch &b = arrow_batch;
    if (!b.xyz.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, b.xyz.data());
        glColorPointer(4, GL_FLOAT, 0, b.rgba.data());
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(b.xyz.size() / 3));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    b.xyz.clear();
    b.rgba.clear();
}

// A marker arrow at (x, z) turned by angle (radians), in two colours (drawn with the batch at
// the end of the overlay, in the order given).
static void arrow_pair(float x, float z, float angle, const float outer[4], const float inner[4]) {
    float u = editor_marker_unit();
    batch_arrow(x, z, angle, u, 0.375f, outer);
    batch_arrow(x, z, angle, u, 0.25f, inner);
}

static const float BLACK[4] = {0, 0, 0, 1}, WHITE[4] = {1, 1, 1, 1}, GREY[4] = {0.5f, 0.5f, 0.5f, 1};
static const float YELLOW[4] = {1, 0.85f, 0, 1}, CYAN[4] = {0, 0.8f, 1, 1};

// ---- Gradients -----------------------------------------------------------------------------

static void draw_gradient(const editor_gradient &g, int selected, int mode) {
    float u = editor_marker_unit();
    float a = selected && mode == EDITOR_MODE_GRADIENT_PLACEMENT ? 1.0f : 0.25f;
    colour(1, 1, 1, a);
    line(g.start_x, g.start_z, g.end_x, g.end_z);
    float arm = 4 * 0.5f * u;
    line(g.start_x - arm, g.start_z, g.start_x + arm, g.start_z);
    line(g.start_x, g.start_z - arm, g.start_x, g.start_z + arm);
    const float black[4] = {0, 0, 0, a}, white[4] = {1, 1, 1, a};
    ring_pair(g.start_x, g.start_z, 0.5f * u, black, white);
    ring_pair(g.end_x, g.end_z, 0.5f * u, black, white);
    if (selected && !(mode == EDITOR_MODE_GRADIENT_EDIT && editor_state.selected_point >= 0)) {
        colour(1, 1, 1, 0.25f);
        editor_draw_circle(g.start_x, 0, g.start_z, editor_gradient_length(&g), EDITOR_RING_SEGMENTS);
    }
}

// The marks of the gradients in view, gathered over the frame and drawn in two calls: the lines
// and cross arms as quads a pixel wide, then the ring pairs at the ends as squares of one
// picture. A track may hold 65,536 gradients, and calls of their own for each (or rings of
// triangles) took seconds a frame. Zoomed out, where the rings are a few pixels across, the
// screen is cut into cells of GRADIENT_CELL_PIXELS, and only gradients with an end in a cell
// that holds no mark yet are drawn. The selected gradient is drawn on its own, over them.
struct gradient_batch {
    std::vector<float> lines;                  // x, y, z of each quad's corners
    std::vector<float> rings;                  // x, y, z, u, v of each corner
    std::vector<uint32_t> cells_taken;         // one bit per screen cell, zoomed out
    uint32_t ring_texture;                     // the ring pair's picture, made at first use
    uint32_t ring_bytes;                       // what it added to texture_memory_bytes
};
static gradient_batch gradient_marks;
// Zoomed out, the marks are gathered and composed on a thread of their own while the ground and
// the statues are drawn.
static std::thread marks_worker;
static const int GRADIENT_RING_TEXELS = 64;
static const float GRADIENT_RING_REACH = 0.75f;      // marker units from a square's centre to its side
static const float GRADIENT_CELL_PIXELS = 16.0f;
static const float GRADIENT_CELL_RINGS_MAX = 8.0f;   // ring radius in pixels up to which cells thin

void editor_ring_sample(float d, float *colour, float *alpha) {
    const float a = 0.25f;
    *colour = *alpha = 0;
    if (d >= 0.375f && d <= 0.625f) {
        *colour = a, *alpha = 1 - (1 - a) * (1 - a);
    } else if (d >= 0.3125f && d <= EDITOR_RING_REACH) {
        *alpha = a;
    }
}

// One texel of a side x side picture of the ring pair at 0.25 alpha, as the black ring (0.3125
// to 0.6875 marker units) and the white one (0.375 to 0.625) over it leave the ground: 4 x 4
// samples.
static void ring_texel(int x, int y, int side, unsigned char out[4]) {
    float colour = 0, alpha = 0;   // premultiplied
    for (int sy = 0; sy < 4; sy++)
        for (int sx = 0; sx < 4; sx++) {
            float px = ((float)x + (sx + 0.5f) / 4) / (float)side * 2 - 1;
            float py = ((float)y + (sy + 0.5f) / 4) / (float)side * 2 - 1;
            float c, a;
            editor_ring_sample(std::sqrt(px * px + py * py) * GRADIENT_RING_REACH, &c, &a);
            colour += c, alpha += a;
        }
    colour /= 16, alpha /= 16;
    unsigned char c = (unsigned char)std::lround(alpha > 0 ? 255 * colour / alpha : 0);
    out[0] = out[1] = out[2] = c;
    out[3] = (unsigned char)std::lround(255 * alpha);
}

// The ring pair's picture with every smaller level drawn the same way.
static uint32_t ring_texture() {
    gradient_batch &b = gradient_marks;
    if (!b.ring_texture) {
        std::vector<unsigned char> chain;
        for (int side = GRADIENT_RING_TEXELS; side >= 1; side /= 2)
            for (int y = 0; y < side; y++)
                for (int x = 0; x < side; x++) {
                    unsigned char texel[4];
                    ring_texel(x, y, side, texel);
                    chain.insert(chain.end(), texel, texel + 4);
                }
        uint32_t before = texture_memory_bytes;
        b.ring_texture = tex_create(chain.data(), GRADIENT_RING_TEXELS, GRADIENT_RING_TEXELS, 4);
        b.ring_bytes = texture_memory_bytes - before;
    }
    return b.ring_texture;
}

// A collision sphere's circle in the world.
struct collidable_circle {
    float x, y, z, radius;
};

// What Show Collidable gathers each frame: the circles in view and their line segments (x, y, z
// of each end), the memory kept for the next frame.
struct collidable_batch {
    std::vector<collidable_circle> circles;
    std::vector<float> lines;
};
static collidable_batch collidable;

void editor_overlays_free() {
    collidable = collidable_batch{};
    if (marks_worker.joinable()) marks_worker.join();
    gradient_batch &b = gradient_marks;
    if (b.ring_texture) {
        glDeleteTextures(1, &b.ring_texture);
        texture_memory_bytes -= b.ring_bytes;
    }
    b = gradient_batch{};
    editor_marks_free();
}

// How one frame gathers the gradients' marks: the marker unit, world units per pixel and,
// zoomed out, the screen cells (cell 0: none) with the marks going to the layer drawn on the
// processor.
struct gradient_frame {
    float u, w, cell;
    int columns, rows;
};

// Zoomed out: 1 when the screen cell of (x, z) was free (and is now taken), else 0. Always 1
// with cells off (cell 0) or off the screen.
static int take_cell(float x, float z, const gradient_frame &f) {
    if (f.cell <= 0) return 1;
    float fx = (x - editor_state.view_centre_x) / f.w / f.cell + f.columns / 2.0f;
    float fz = (z - editor_state.view_centre_z) / f.w / f.cell + f.rows / 2.0f;
    if (!(fx >= 0 && fz >= 0 && fx < f.columns && fz < f.rows)) return 1;
    size_t i = (size_t)fz * (size_t)f.columns + (size_t)fx;
    uint32_t bit = 1u << (i % 32);
    if (gradient_marks.cells_taken[i / 32] & bit) return 0;
    gradient_marks.cells_taken[i / 32] |= bit;
    return 1;
}

// A world point's window pixel (x right, y down).
static float pixel_x(float x, const gradient_frame &f) {
    return (x - editor_state.view_centre_x) / f.w + view_state.width / 2.0f;
}
static float pixel_y(float z, const gradient_frame &f) {
    return (z - editor_state.view_centre_z) / f.w + view_state.height / 2.0f;
}
static float pixel_x_to_world(int x, const gradient_frame &f) {
    return editor_state.view_centre_x + (x - view_state.width / 2.0f) * f.w;
}
static float pixel_y_to_world(int y, const gradient_frame &f) {
    return editor_state.view_centre_z + (y - view_state.height / 2.0f) * f.w;
}

// A line from (x0, z0) to (x1, z1) a pixel wide: zoomed out into the layer, else as a quad (w
// world units wide) into the batch: drawn among many, quads fill far faster than lines.
static void batch_line(float x0, float z0, float x1, float z1, const gradient_frame &f) {
    if (f.cell > 0) {
        editor_marks_line(pixel_x(x0, f), pixel_y(z0, f), pixel_x(x1, f), pixel_y(z1, f));
        return;
    }
    float dx = x1 - x0, dz = z1 - z0, l = std::sqrt(dx * dx + dz * dz), h = f.w / 2;
    float nx = l > 0 ? -dz / l * h : h, nz = l > 0 ? dx / l * h : 0;
    gradient_marks.lines.insert(gradient_marks.lines.end(), {x0 + nx, 0, z0 + nz, x1 + nx, 0, z1 + nz, x1 - nx, 0,
                                                             z1 - nz, x0 - nx, 0, z0 - nz});
}

// A gradient's line, the cross at its start and the ring pairs at its ends, into the batch.
// Zoomed out, an end whose screen cell already holds a mark gets none, and a gradient neither
// of whose ends is marked is left out: where thousands crowd a few pixels, one in each cell
// shows them.
static void batch_gradient(const editor_gradient &g, const gradient_frame &f) {
    float arm = 4 * 0.5f * f.u, r = GRADIENT_RING_REACH * f.u;
    int marked[2] = {take_cell(g.start_x, g.start_z, f), take_cell(g.end_x, g.end_z, f)};
    if (!marked[0] && !marked[1]) return;
    batch_line(g.start_x, g.start_z, g.end_x, g.end_z, f);
    for (int end = 0; end < 2; end++) {
        if (!marked[end]) continue;
        float x = end ? g.end_x : g.start_x, z = end ? g.end_z : g.start_z;
        if (!end) {
            batch_line(x - arm, z, x + arm, z, f);
            batch_line(x, z - arm, x, z + arm, f);
        }
        if (f.cell > 0)
            editor_marks_ring(pixel_x(x, f), pixel_y(z, f));
        else
            gradient_marks.rings.insert(gradient_marks.rings.end(), {x - r, 0, z - r, 0, 0, x + r, 0, z - r, 1, 0,
                                                                     x + r, 0, z + r, 1, 1, x - r, 0, z + r, 0, 1});
    }
}

// The gathered marks, and the lists emptied (their memory kept for the next frame).
static void draw_gradient_batch() {
    gradient_batch &b = gradient_marks;
    glEnableClientState(GL_VERTEX_ARRAY);
    if (!b.lines.empty()) {
        colour(1, 1, 1, 0.25f);
        glVertexPointer(3, GL_FLOAT, 0, b.lines.data());
        glDrawArrays(GL_QUADS, 0, (GLsizei)(b.lines.size() / 3));
    }
    if (!b.rings.empty()) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, ring_texture());
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        colour(1, 1, 1, 1);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, 5 * sizeof(float), b.rings.data());
        glTexCoordPointer(2, GL_FLOAT, 5 * sizeof(float), b.rings.data() + 3);
        glDrawArrays(GL_QUADS, 0, (GLsizei)(b.rings.size() / 5));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    b.lines.clear();
    b.rings.clear();
}

// Whether a gradient's ends are not both beyond one side of the box (left, top, right, bottom).
static int box_meets(const editor_gradient &g, const double box[4]) {
    return !(g.start_x < box[0] && g.end_x < box[0]) && !(g.start_z < box[1] && g.end_z < box[1]) &&
           !(g.start_x > box[2] && g.end_x > box[2]) && !(g.start_z > box[3] && g.end_z > box[3]);
}

// Whether a gradient's start lies in the box (left, top, right, bottom): then it meets the box.
static int start_inside(const editor_gradient &g, const double box[4]) {
    return g.start_x >= box[0] && g.start_z >= box[1] && g.start_x <= box[2] && g.start_z <= box[3];
}

// The frame the view gathers its gradients' marks in: screen cells while the rings are small.
static gradient_frame view_frame() {
    gradient_frame f = {editor_marker_unit(), editor_world_per_pixel(), 0, 0, 0};
    float radius_pixels = f.w > 0 ? 0.5f * f.u / f.w : 0.0f;
    if (radius_pixels > 0 && radius_pixels <= GRADIENT_CELL_RINGS_MAX) {
        f.cell = GRADIENT_CELL_PIXELS;
        f.columns = (int)(view_state.width / f.cell) + 1;
        f.rows = (int)(view_state.height / f.cell) + 1;
    }
    return f;
}

// The marks of the gradients that reach into the window, all but the selected one, into the
// batch or, zoomed out, into the layer drawn on the processor: there, tens of thousands of lines
// a pixel wide and rings a few pixels across cost the renderer many frames' time.
static void gather_gradients(const gradient_frame &f) {
    const editor_gradient *list = (const editor_gradient *)editor_state.gradients.items;
    float half_x = view_state.width / 2 * f.w, half_z = view_state.height / 2 * f.w;
    // The cross arms and the end rings reach 2 and 0.6875 marker units from the line.
    float reach = 2 * f.u;
    if (f.cell > 0) {
        gradient_marks.cells_taken.assign(((size_t)f.columns * f.rows + 31) / 32, 0);
        editor_marks_begin(view_state.width, view_state.height, f.u / f.w);
    }
    // The box as the view test takes it. Most gradients lie wholly to one side of the window,
    // which their ends alone show; zoomed out most lie inside, which their start alone shows.
    const double box[4] = {(double)editor_state.view_centre_x - half_x - reach,
                           (double)editor_state.view_centre_z - half_z - reach,
                           (double)editor_state.view_centre_x + half_x + reach,
                           (double)editor_state.view_centre_z + half_z + reach};
    for (int i = 0; list && i < editor_state.gradients.count; i++)
        if (i != editor_state.selected_gradient && box_meets(list[i], box) &&
            (start_inside(list[i], box) ||
             editor_gradient_in_view(&list[i], editor_state.view_centre_x, editor_state.view_centre_z, half_x, half_z,
                                     reach)))
            batch_gradient(list[i], f);
}

// 1 when the mode's overlay shows the gradients.
static int shows_gradients(int mode) {
    switch (mode) {
    case EDITOR_MODE_SNAP:
    case EDITOR_MODE_TIMING_GATE:
    case EDITOR_MODE_BILLBOARDS:
    case EDITOR_MODE_STATUES:
    case EDITOR_MODE_DECALS: return 0;
    default: return 1;
    }
}

void editor_overlay_begin(int mode) {
    if (marks_worker.joinable()) marks_worker.join();
    if (!shows_gradients(mode)) return;
    gradient_frame f = view_frame();
    if (f.cell <= 0) return;
    try {
        marks_worker = std::thread([f] {
            gather_gradients(f);
            editor_marks_compose();
        });
    } catch (const std::system_error &) {
        // No thread to spare: the overlay gathers them itself.
    }
}

// The gradients' marks, gathered now unless a thread did so, and the selected one with its
// circle over them.
static void draw_gradients(int mode) {
    gradient_frame f = view_frame();
    int gathered = marks_worker.joinable();
    if (gathered) marks_worker.join();
    if (!gathered || f.cell <= 0) gather_gradients(f);
    if (f.cell > 0)
        editor_marks_draw(pixel_x_to_world(0, f), pixel_y_to_world(0, f), pixel_x_to_world(view_state.width, f),
                          pixel_y_to_world(view_state.height, f));
    else
        draw_gradient_batch();
    int selected = editor_state.selected_gradient;
    if (editor_state.gradients.items && selected >= 0 && selected < editor_state.gradients.count)
        draw_gradient(((const editor_gradient *)editor_state.gradients.items)[selected], 1, mode);
}

// The selected gradient's profile as a graph from its start: distance right, height up.
static void draw_profile(const editor_gradient &g) {
    int n = g.points.count < g.types.count ? g.points.count : g.types.count;
    if (n < 1) return;
    const editor_point *p = editor_gradient_points(&g);
    const uint8_t *types = editor_gradient_types(&g);
    float ox = g.start_x, oz = g.start_z, first = p[0].distance, last = p[n - 1].distance;
    colour(1, 1, 1, 0.25f);
    flat_quad(ox + first, oz, ox + last, oz - PROFILE_BAND_HEIGHT);
    // The grid: every 2.5 units faint, every 10 stronger (the faint lines only while they stay
    // few enough to tell apart).
    float grid = (last - first) / 2.5f > PROFILE_GRID_LINES_MAX ? 10.0f : 2.5f;
    if ((last - first) / 10.0f <= PROFILE_GRID_LINES_MAX) {
        for (float d = std::ceil(first / grid) * grid; d <= last; d += grid) {
            colour(0, 0, 0, std::fmod(d, 10.0f) == 0 ? 0.25f : 0.0625f);
            line(ox + d, oz, ox + d, oz - PROFILE_BAND_HEIGHT);
        }
    }
    for (float h = 0; h <= PROFILE_BAND_HEIGHT; h += 2.5f) {
        colour(0, 0, 0, std::fmod(h, 10.0f) == 0 ? 0.25f : 0.0625f);
        line(ox + first, oz - h, ox + last, oz - h);
    }
    colour(0, 0, 0, 1);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; i++) {
        glVertex3f(ox + p[i].distance, 0, oz - p[i].height);
        if (i + 1 >= n || types[i] != EDITOR_CURVE) continue;
        float span = p[i + 1].distance - p[i].distance;
        float step = std::max(PROFILE_STEP, span / PROFILE_SEGMENT_STEPS_MAX);
        for (float d = step; d < span; d += step)
            glVertex3f(ox + p[i].distance + d, 0, oz - editor_gradient_curve(i, d / span));
    }
    glEnd();
    float u = editor_marker_unit();
    for (int i = 0; i < n; i++) {
        const float *inner = i == editor_state.selected_point ? YELLOW : types[i] == EDITOR_CURVE ? CYAN : WHITE;
        ring_pair(ox + p[i].distance, oz - p[i].height, 0.375f * u, BLACK, inner);
    }
}

// ---- The brush and the Snap block ----------------------------------------------------------

// A circle around the pointer, or the capsule around the stroke from the line anchor.
static void brush_outline(float x, float z, float radius) {
    const editor_state_record &s = editor_state;
    if (s.line_anchor_x < 0) {
        editor_draw_circle(x, 0, z, radius, EDITOR_RING_SEGMENTS);
        return;
    }
    float ax = s.line_anchor_x, az = s.line_anchor_z;
    float heading = std::atan2(z - az, x - ax);
    glBegin(GL_LINE_LOOP);
    // Half circles around the pointer's end, then the anchor's, joined by the straight sides.
    for (int i = 0; i <= EDITOR_RING_SEGMENTS / 2; i++) {
        float a = heading - TWO_PI / 4 + TWO_PI * (float)i / EDITOR_RING_SEGMENTS;
        glVertex3f(x + radius * std::cos(a), 0, z + radius * std::sin(a));
    }
    for (int i = 0; i <= EDITOR_RING_SEGMENTS / 2; i++) {
        float a = heading + TWO_PI / 4 + TWO_PI * (float)i / EDITOR_RING_SEGMENTS;
        glVertex3f(ax + radius * std::cos(a), 0, az + radius * std::sin(a));
    }
    glEnd();
}

static void draw_brush(float x, float z) {
    float w = editor_world_per_pixel(), radius = (float)editor_rows.radius.value;
    float focus = (float)editor_rows.focus.value;
    colour(1, 1, 1, 1);
    brush_outline(x, z, radius * w);
    if (focus > 0) brush_outline(x, z, radius * focus * w);
}

// The block of grid cells Snap levels under the pointer.
static void draw_snap_block(float x, float z) {
    const terrain_field *f = editor_state.terrain;
    double s = f->spacing, amount = std::exp2(editor_rows.strength.value);
    int level = 0;
    while (s * std::exp2(level) < amount && level < 30) level++;
    long d = 1L << level, last = f->n - 1;
    auto first_of = [&](float p) {
        long c = (long)std::floor(p / s);
        c = (long)std::floor((double)c / d) * d;
        return c < 0 ? 0 : c > last ? last : c;
    };
    long c0 = first_of(x), r0 = first_of(z), c1 = std::min(c0 + d, last), r1 = std::min(r0 + d, last);
    colour(1, 1, 1, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3f((float)(c0 * s), 0, (float)(r0 * s));
    glVertex3f((float)(c1 * s), 0, (float)(r0 * s));
    glVertex3f((float)(c1 * s), 0, (float)(r1 * s));
    glVertex3f((float)(c0 * s), 0, (float)(r1 * s));
    glEnd();
}

// ---- Track objects -------------------------------------------------------------------------

static void draw_checkpoints() {
    float u = editor_marker_unit();
    timing_file_view timing = timing_file();
    for (int i = 0; i < timing.count; i++) {
        const checkpoint &c = timing.checkpoints[i];
        const float *ink = i == editor_state.selected_gate ? WHITE : BLACK;
        float bx = c.b[0], bz = c.b[2], length = std::hypot(bx, bz);
        ring_pair(c.a[0], c.a[2], 0.5f * u, ink, ink);
        // A checkpoint without a direction has no side to draw its half circle on.
        if (length > 0) {
            float ux = bx / length, uz = bz / length;
            // The half circle away from the direction, closed back to the centre.
            float away = std::atan2(-uz, -ux);
            glColor4fv(ink);
            glBegin(GL_LINE_LOOP);
            glVertex3f(c.a[0], 0, c.a[2]);
            for (int k = 0; k <= EDITOR_RING_SEGMENTS / 2; k++) {
                float a = away - TWO_PI / 4 + TWO_PI * (float)k / EDITOR_RING_SEGMENTS;
                glVertex3f(c.a[0] + c.value * std::cos(a), 0, c.a[2] + c.value * std::sin(a));
            }
            glEnd();
            ring_pair(c.a[0] + ux * c.value, c.a[2] + uz * c.value, 0.5f * u, ink, ink);
        }
        char number[16];
        snprintf(number, sizeof number, "%d", i);
        glPushMatrix();
        glTranslatef(c.a[0], 0, c.a[2]);
        glRotatef(-90, 1, 0, 0);   // the text lies flat, its top toward -z (up on the screen)
        glScalef(CHECKPOINT_TEXT_SCALE, CHECKPOINT_TEXT_SCALE, CHECKPOINT_TEXT_SCALE);
        font_draw_white(number);
        glPopMatrix();
        begin_flat();
    }
}

static void draw_billboard_markers() {
    const billboard *rows = (const billboard *)track_billboards.items;
    float u = editor_marker_unit();
    for (int i = track_first_file_billboard; rows && i < track_billboards.count; i++) {
        int selected = i == editor_state.selected_billboard;
        ring_pair(rows[i].x, rows[i].z, 0.5f * u, selected ? GREY : WHITE, selected ? WHITE : GREY);
    }
}

// The statues' arrows in row order, the selected one's last. An arrow with a later statue at the
// same x, z and yaw is left out: that one's arrow lands on the same pixels after it (bales
// stacked on one another).
static void draw_statue_markers() {
    const statue *rows = (const statue *)track_statues.items;
    if (!rows) return;
    static std::vector<int> order;
    order.resize((size_t)std::max(track_statues.count, 0));
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    auto same_arrow = [&](int a, int b) {
        return rows[a].x == rows[b].x && rows[a].z == rows[b].z && rows[a].yaw == rows[b].yaw;
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const statue &p = rows[a], &q = rows[b];
        if (p.x != q.x) return p.x < q.x;
        if (p.z != q.z) return p.z < q.z;
        if (p.yaw != q.yaw) return p.yaw < q.yaw;
        return a < b;
    });
    static std::vector<uint8_t> covered;
    covered.assign(order.size(), 0);
    for (size_t k = 0; k + 1 < order.size(); k++)
        if (same_arrow(order[k], order[k + 1])) covered[(size_t)order[k]] = 1;
    // The selected statue's arrow last, over any stacked on it, so a bale under others shows as picked.
    int selected = editor_state.selected_statue;
    for (int i = 0; i < track_statues.count; i++)
        if (!covered[(size_t)i] && i != selected) arrow_pair(rows[i].x, rows[i].z, rows[i].yaw, GREY, WHITE);
    if (selected >= 0 && selected < track_statues.count)
        arrow_pair(rows[selected].x, rows[selected].z, rows[selected].yaw, GREY, YELLOW);
}

static int decal_alike(const decal &a, const decal &b) {
    return a.texture == b.texture && a.pixels == b.pixels && a.normal_texture == b.normal_texture;
}

static int in_decal_group(int i) {
    const int *group = (const int *)editor_state.decal_group.items;
    for (int k = 0; group && k < editor_state.decal_group.count; k++)
        if (group[k] == i) return 1;
    return 0;
}

// The decals near the pointer (only those alike to the selected one with Hide different).
static void draw_decals(float x, float z) {
    terrain_field *f = editor_state.terrain;
    if (!f->decals.items) return;
    int count = 0, selected = editor_state.selected_decal, total = f->decals.count;
    const int *near = decal_bins_query(f, x - DECAL_REACH, z - DECAL_REACH, x + DECAL_REACH, z + DECAL_REACH, &count);
    int hide = editor_rows.hide_different.current == 1 && selected >= 0 && selected < total;
    for (int k = 0; near && k < count; k++) {
        int i = near[k];
        if (i < 0 || i >= total) continue;
        const decal &d = *decal_at(f, i);
        if (std::hypot(d.x - x, d.z - z) > DECAL_REACH) continue;
        if (hide && !decal_alike(d, *decal_at(f, selected))) continue;
        if (i == selected)
            arrow_pair(d.x, d.z, d.angle, BLACK, WHITE);
        else if (in_decal_group(i))
            arrow_pair(d.x, d.z, d.angle, BLACK, GREY);
        else
            arrow_pair(d.x, d.z, d.angle, GREY, BLACK);
    }
}

// Model-view at a statue's pose.
static void push_statue_pose(const statue &s) {
    glPushMatrix();
    glTranslatef(s.x, s.y, s.z);
    const float *r = s.orientation;
    GLfloat m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0, r[2], r[5], r[8], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
}

void editor_draw_statue_outlines() {
    const statue *rows = (const statue *)track_statues.items;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    for (int i = 0; rows && i < track_statues.count; i++) {
        if (!rows[i].model) continue;
        push_statue_pose(rows[i]);
        for (const model_mesh *m = rows[i].model; m; m = m->next) model_draw_outline(m);
        glPopMatrix();
    }
}

// The circles of the statues' spheres that reach into the window, one for each place and size:
// the top view looks straight down, so circles of one x, z and radius at several heights (bales
// stacked on one another) fall on the same pixels, and the highest of them passes the depth
// test wherever a lower one would. Sorted by place, size and height, highest first.
static void gather_circles(std::vector<collidable_circle> *out) {
    const statue *rows = (const statue *)track_statues.items;
    // A line a pixel wide reaches past its circle.
    float margin = 2 * editor_world_per_pixel();
    out->clear();
    for (int i = 0; rows && i < track_statues.count; i++) {
        const statue &s = rows[i];
        if (!s.shape) continue;
        // The body-frame centres of the cached shape (a copy's rows move to the world in contacts).
        const collision_shape *body = s.shape->source_shape ? s.shape->source_shape : s.shape;
        const float *o = s.orientation;
        vec3 c;
        float radius;
        for (int k = 0; shape_sphere(body, k, &c, &radius); k++) {
            float x = s.x + o[0] * c.x + o[1] * c.y + o[2] * c.z;
            float y = s.y + o[3] * c.x + o[4] * c.y + o[5] * c.z;
            float z = s.z + o[6] * c.x + o[7] * c.y + o[8] * c.z;
            if (in_view(x, z, radius + margin)) out->push_back({x, y, z, radius});
        }
    }
    std::sort(out->begin(), out->end(), [](const collidable_circle &a, const collidable_circle &b) {
        if (a.x != b.x) return a.x < b.x;
        if (a.z != b.z) return a.z < b.z;
        if (a.radius != b.radius) return a.radius < b.radius;
        return a.y > b.y;
    });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const collidable_circle &a, const collidable_circle &b) {
                               return a.x == b.x && a.z == b.z && a.radius == b.radius;
                           }),
               out->end());
}

void editor_draw_collidable() {
    // One batch of line segments for every circle: a shape holds many spheres.
    static float unit[EDITOR_RING_SEGMENTS + 1][2];
    for (int i = 0; i <= EDITOR_RING_SEGMENTS; i++) {
        float a = TWO_PI * (float)i / EDITOR_RING_SEGMENTS;
        unit[i][0] = std::cos(a), unit[i][1] = std::sin(a);
    }
    std::vector<float> &lines = collidable.lines;
    gather_circles(&collidable.circles);
    float w = editor_world_per_pixel();
    lines.clear();
    for (const collidable_circle &k : collidable.circles) {
        int step = ring_step(w > 0 ? k.radius / w : 0, COLLIDABLE_FEW_PIXELS);
        for (int j = 0; j < EDITOR_RING_SEGMENTS; j += step)
            for (int e = j; e <= j + step; e += step) {
                lines.push_back(k.x + k.radius * unit[e][0]);
                lines.push_back(k.y);
                lines.push_back(k.z + k.radius * unit[e][1]);
            }
    }
    if (lines.empty()) return;
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glColor4f(0, 0, 0, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    glDrawArrays(GL_LINES, 0, (GLsizei)(lines.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void editor_draw_overlay(int mode, float x, float z) {
    begin_flat();
    switch (mode) {
    case EDITOR_MODE_SNAP: draw_snap_block(x, z); break;
    case EDITOR_MODE_GRADIENT_PLACEMENT: draw_gradients(mode); break;
    case EDITOR_MODE_GRADIENT_EDIT: {
        draw_gradients(mode);
        const editor_gradient *g = editor_selected_gradient();
        if (g) draw_profile(*g);
        break;
    }
    case EDITOR_MODE_TIMING_GATE: draw_checkpoints(); break;
    case EDITOR_MODE_BILLBOARDS: draw_billboard_markers(); break;
    case EDITOR_MODE_STATUES: draw_statue_markers(); break;
    case EDITOR_MODE_DECALS: draw_decals(x, z); break;
    default:
        draw_gradients(mode);
        draw_brush(x, z);
        break;
    }
    draw_arrow_batch();
    glDisable(GL_BLEND);
}
