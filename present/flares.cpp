// Lens flares over the finished frame: the on-screen test, the single-pixel colour and depth
// reads of the buffer being drawn (through a pixel buffer object, looked at a frame later, or
// directly), the edge fade and the chain of additive glow quads.
#include "present/flares.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/settings.h"
#include "core/widget_data.h"
#include "gfx/shader.h"
#include "present/scene.h"
#include "race/track.h"

long flare_pixel_reads = 0;
int flare_read_mode = FLARE_READ_BUFFERED;

int flare_bright(const unsigned char rgb[3]) {
    return rgb[0] >= 224 && rgb[1] >= 224 && rgb[2] >= 224;
}

int flare_project(const flare *f, const float eye[3], const float rotation[9], float hx, float hy,
                  float *sx, float *sy, float *z) {
    float v[3];
    for (int i = 0; i < 3; i++) v[i] = f->kind == 1 ? f->position[i] : f->position[i] - eye[i];
    float c[3];
    for (int k = 0; k < 3; k++)
        c[k] = v[0] * rotation[k] + v[1] * rotation[3 + k] + v[2] * rotation[6 + k];
    *z = c[2];
    // In front of the eye (a point at the eye has no direction) and inside the view.
    if (!(-c[2] > 1e-6f) || !std::isfinite(c[0]) || !std::isfinite(c[1])) return 0;
    if (!(std::fabs(c[0]) <= -c[2] * hx) || !(std::fabs(c[1]) <= -c[2] * hy)) return 0;
    *sx = -c[0] / c[2];
    *sy = -c[1] / c[2];
    return 1;
}

int flare_pixel(float sx, float sy, float hx, float hy, int width, int height, int *px, int *py) {
    if (!(hx > 0) || !(hy > 0)) return 0;
    float fx = std::clamp((sx + hx) / (2 * hx), 0.0f, 1.0f);
    float fy = std::clamp((sy + hy) / (2 * hy), 0.0f, 1.0f);
    *px = (int)(fx * width);
    *py = (int)(fy * height);
    return *px >= 0 && *px < width && *py >= 0 && *py < height;
}

// Within l of an edge of -h..h the fade falls linearly to 0 at the edge.
static float edge_fade(float s, float h, float l) {
    if (s < -h + l) return std::clamp((s + h) / l, 0.0f, 1.0f);
    if (s > h - l) return std::clamp((h - s) / l, 0.0f, 1.0f);
    return 1;
}

float flare_edge_fade(float sx, float sy, float hx, float hy) {
    float l = std::min(hx, hy) / 32;
    if (!(l > 0)) return 0;
    return std::min(edge_fade(sx, hx, l), edge_fade(sy, hy, l));
}

float flare_depth_fraction(float depth, double near_plane, double far_plane) {
    double n = near_plane, f = far_plane;
    double distance = -n * f / ((f - n) * depth - f);
    double d = (distance - n) / (f - n);
    return std::isfinite(d) ? (float)d : 1.0f;
}

int flare_unhidden(int kind, float d, float z, double near_plane, double far_plane) {
    if (kind == 1) return d >= 0.4f;
    double own = (-z - near_plane) / (far_plane - near_plane);
    own = std::clamp(own, 0.0, 1.0);
    return d >= own;
}

static void draw_flare(const flare &f) {
    int n = std::clamp(f.element_count, 0, 8);
    for (int k = 0; k < n; k++) {
        if (f.textures[k] == 0) continue;   // an untextured quad would be a bright square
        glBindTexture(GL_TEXTURE_2D, (GLuint)f.textures[k]);
        render_stats.texture_binds++;
        float across = f.pairs[k][0], along = f.pairs[k][1];
        float cx = across * f.screen_y + along * f.screen_x;
        float cy = -across * f.screen_x + along * f.screen_y;
        float h = f.half_sizes[k];
        const float *c = f.colours[k];
        glColor4f(f.visibility * c[0], f.visibility * c[1], f.visibility * c[2], 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        glVertex3f(cx - h, cy + h, -1);
        glTexCoord2f(0, 0);
        glVertex3f(cx - h, cy - h, -1);
        glTexCoord2f(1, 0);
        glVertex3f(cx + h, cy - h, -1);
        glTexCoord2f(1, 1);
        glVertex3f(cx + h, cy + h, -1);
        glEnd();
    }
}

// The view a frame's flares were tested in.
struct flare_view {
    float hx, hy;
    double near_plane, far_plane;
    int width, height;
};

// A flare's brightness from its pixel's colour and depth, where it stood in the view.
static float seen(const flare &f, const unsigned char *rgb, float depth, float sx, float sy, float z,
                  const flare_view &v) {
    if (!flare_bright(rgb)) return 0;
    float d = flare_depth_fraction(depth, v.near_plane, v.far_plane);
    if (!flare_unhidden(f.kind, d, z, v.near_plane, v.far_plane)) return 0;
    return flare_edge_fade(sx, sy, v.hx, v.hy);
}

// Where a flare's pixel lies this frame: 1 with its screen position (also kept on the flare for
// its glow), else 0.
static int flare_on_screen(flare &f, const float eye[3], const float rotation[9], const flare_view &v, float *sx,
                           float *sy, float *z, int *px, int *py) {
    if (!flare_project(&f, eye, rotation, v.hx, v.hy, sx, sy, z)) return 0;
    f.screen_x = *sx;
    f.screen_y = *sy;
    return flare_pixel(*sx, *sy, v.hx, v.hy, v.width, v.height, px, py);
}

// The direct read: the driver finishes the scene drawn so far before the pixels come back.
static void test_direct(flare *rows, int count, const float eye[3], const float rotation[9], const flare_view &v) {
    for (int i = 0; i < count; i++) {
        flare &f = rows[i];
        f.visibility = 0;
        float sx, sy, z, depth = 0;
        int px, py;
        if (!flare_on_screen(f, eye, rotation, v, &sx, &sy, &z, &px, &py)) continue;
        unsigned char rgb[4] = {0, 0, 0, 0};
        glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        flare_pixel_reads++;
        if (!flare_bright(rgb)) continue;   // the depth only behind a bright pixel
        glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        flare_pixel_reads++;
        f.visibility = seen(f, rgb, depth, sx, sy, z, v);
    }
}

// The buffered read: each frame's pixels go into a pixel buffer object without waiting and are
// looked at in the next frame, where they set the flares' brightness.
struct flare_sample {
    int read;                 // 1: the flare's colour and depth are in the buffer
    float position[3];        // the flare it was read for
    int kind;
    float sx, sy, z;
};

static struct {
    GLuint buffer;            // 0: none made in this context yet
    int bytes;                // allocated
    int failed;               // the buffer could not be used: read directly from now on
    const void *rows;         // the flare list the samples were read for
    flare_view view;
    std::vector<flare_sample> samples;
} pending;

static const int SAMPLE_BYTES = 8;   // the colour (3 bytes, one spare), then the depth (a float)

static bool same_flare(const flare_sample &s, const flare &f) {
    return s.kind == f.kind && memcmp(s.position, f.position, sizeof s.position) == 0;
}

// The brightness each flare had in the previous frame; 0 where it was not read then.
static void take_samples(flare *rows, int count, const flare_view &v) {
    for (int i = 0; i < count; i++) rows[i].visibility = 0;
    const flare_view &p = pending.view;
    bool same_view = pending.rows == rows && p.width == v.width && p.height == v.height;
    int n = std::min(count, (int)pending.samples.size());
    bool any = false;
    for (int i = 0; i < n && same_view; i++) any |= pending.samples[i].read != 0;
    if (!any) return;
    gl_ext.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, pending.buffer);
    const unsigned char *bytes = (const unsigned char *)gl_ext.glMapBufferARB(GL_PIXEL_PACK_BUFFER_ARB, GL_READ_ONLY_ARB);
    if (!bytes) {
        gl_ext.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
        pending.failed = 1;
        return;
    }
    for (int i = 0; i < n; i++) {
        const flare_sample &s = pending.samples[i];
        if (!s.read || !same_flare(s, rows[i])) continue;
        float depth;
        memcpy(&depth, bytes + SAMPLE_BYTES * i + 4, sizeof depth);
        rows[i].visibility = seen(rows[i], bytes + SAMPLE_BYTES * i, depth, s.sx, s.sy, s.z, p);
    }
    gl_ext.glUnmapBufferARB(GL_PIXEL_PACK_BUFFER_ARB);
}

// This frame's pixels into the buffer, for the next frame; false when no buffer can be had.
static bool read_samples(flare *rows, int count, const float eye[3], const float rotation[9], const flare_view &v) {
    if (!pending.buffer || !gl_ext.glIsBufferARB(pending.buffer)) {
        pending.buffer = 0;
        gl_ext.glGenBuffersARB(1, &pending.buffer);
        pending.bytes = 0;
        if (!pending.buffer) return false;
    }
    gl_ext.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, pending.buffer);
    if (pending.bytes < SAMPLE_BYTES * count) {
        pending.bytes = SAMPLE_BYTES * count;
        gl_ext.glBufferDataARB(GL_PIXEL_PACK_BUFFER_ARB, pending.bytes, nullptr, GL_STREAM_READ_ARB);
    }
    pending.rows = rows;
    pending.view = v;
    pending.samples.assign((size_t)count, flare_sample{});
    for (int i = 0; i < count; i++) {
        flare &f = rows[i];
        flare_sample &s = pending.samples[i];
        memcpy(s.position, f.position, sizeof s.position);
        s.kind = f.kind;
        int px, py;
        if (!flare_on_screen(f, eye, rotation, v, &s.sx, &s.sy, &s.z, &px, &py)) {
            f.visibility = 0;   // nowhere to draw its glow this frame
            continue;
        }
        s.read = 1;
        auto at = [](int offset) { return (void *)(intptr_t)offset; };
        glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, at(SAMPLE_BYTES * i));
        glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, at(SAMPLE_BYTES * i + 4));
        flare_pixel_reads += 2;
    }
    gl_ext.glBindBufferARB(GL_PIXEL_PACK_BUFFER_ARB, 0);
    return true;
}

void scene_draw_lens_flares(const float eye[3], const float rotation[9]) {
    flare *rows = (flare *)scene_flares.items;
    int count = rows ? scene_flares.count : 0;
    if (count == 0 || !settings.lens_flare.current) {
        pending.samples.clear();
        return;
    }
    flare_view v = {view_state.half_x, view_state.half_y, 0, 0, view_state.width, view_state.height};
    scene_clip_planes(&v.near_plane, &v.far_plane);
    GLint buffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &buffer);
    glReadBuffer((GLenum)buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool buffered = flare_read_mode == FLARE_READ_BUFFERED && gl_info.arb_pixel_buffer_object && !pending.failed;
    if (buffered) {
        take_samples(rows, count, v);
        buffered = !pending.failed && read_samples(rows, count, eye, rotation, v);
        if (!buffered) pending.failed = 1;
    }
    if (!buffered) {
        pending.samples.clear();
        test_direct(rows, count, eye, rotation, v);
    }
    int any = 0;
    for (int i = 0; i < count; i++) any |= rows[i].visibility > 0;
    if (!any) return;
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int i = 0; i < count; i++)
        if (rows[i].visibility > 0) draw_flare(rows[i]);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
}
