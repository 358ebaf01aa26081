// The gradients' marks drawn on the processor into one picture the size of the window, laid
// over the top view in one quad: tens of thousands of lines a pixel wide cost the renderer far
// more than the pixels they cover. The window is split into bands of rows, each counted and
// composed on a thread of its own; only the rows holding marks, now or in the last picture, are
// composed and sent, and none while the marks are those of the last picture. The picture is grey
// and alpha alone: every mark is grey.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "editor/draw.h"
#include "gfx/texture.h"

static const int MARK_PHASES = 4;   // sub-pixel steps of a ring's centre, each way
static const int MARK_BANDS = 4;    // bands of rows, one thread each
static const int MARK_BAND_ROWS = 32;   // the fewest rows worth a thread

// A ring pair's picture at one sub-pixel offset of its centre: luminance and alpha
// (premultiplied) of side x side pixels.
struct mark_sprite {
    std::vector<uint8_t> la;
};

struct mark_layer {
    int width = 0, height = 0;
    std::vector<uint8_t> counts;       // the lines over each pixel (rows low to high only)
    std::vector<uint8_t> picture;      // grey and alpha (premultiplied) of each pixel
    std::vector<float> lines;          // x0, y0, x1, y1 of each line, in pixels
    std::vector<float> rings;          // x, y of each ring pair's centre, in pixels
    std::vector<float> shown_lines, shown_rings;   // the marks the picture holds
    int shown_known = 0;               // 1 while shown_lines and shown_rings are those marks
    int low = 0, high = 0;             // the rows the marks may touch, high not included
    int shown_low = 0, shown_high = 0; // the rows of the picture that are not clear
    int composed = 0;                  // 1 from the picture's composition to its sending
    int unsent_low = 0, unsent_high = 0;   // the rows composed since the texture last had them
    float unit = 0;                    // the marker unit in pixels the sprites were made for
    int side = 0, origin = 0;          // the sprites' side, and their first pixel from the centre's
    mark_sprite sprites[MARK_PHASES * MARK_PHASES];
    uint32_t texture = 0;
    int texture_width = 0, texture_height = 0;
    uint32_t texture_bytes = 0;
};
static mark_layer layer;

void editor_marks_begin(int width, int height, float unit) {
    mark_layer &m = layer;
    width = width > 0 ? width : 0;
    height = height > 0 ? height : 0;
    if (width != m.width || height != m.height) {
        m.width = width, m.height = height;
        m.counts.assign((size_t)m.width * m.height, 0);
        m.picture.assign((size_t)m.width * m.height * 2, 0);
        m.shown_low = 0, m.shown_high = m.height;   // the texture's rows not known clear
        m.shown_known = 0;
    }
    m.lines.clear();
    m.rings.clear();
    m.composed = 0;
    m.low = m.height, m.high = 0;
    if (unit != m.unit) {
        m.unit = unit;
        m.side = 0;
        m.shown_known = 0;
    }
}

// Adds one to every pixel whose centre lies in the pixel-wide rectangle along (x0, y0)-(x1, y1)
// (x right, y down), taken across the columns when `across` is 0, else across the rows (the
// coordinates given swapped): the rule the renderer fills a quad by. Along the columns, the
// line leans at most 45 degrees.
// Only the window's rows from band_low up to band_high are counted, each pixel as the whole
// line would count it.
static void count_line(float x0, float y0, float x1, float y1, int across, long band_low, long band_high) {
    mark_layer &m = layer;
    int columns = across ? m.height : m.width, rows = across ? m.width : m.height;
    size_t column_step = across ? (size_t)m.width : 1, row_step = across ? 1 : (size_t)m.width;
    double dx = x1 - x0, dy = y1 - y0, l = std::sqrt(dx * dx + dy * dy);
    double tx = dx / l, ty = dy / l;   // along the line (|tx| >= |ty|); across it (-ty, tx)
    // In a column at x from x0: |(-ty, tx) . (x, y)| <= 0.5 holds for y within half of
    // 1 / |tx| of slope x; 0 <= (tx, ty) . (x, y) <= l between -tx x / ty and (l - tx x) / ty.
    double slope = ty / tx, half = 0.5 / std::fabs(tx);
    double first = std::fmin(x0, x1) - 0.5 * std::fabs(ty), last = std::fmax(x0, x1) + 0.5 * std::fabs(ty);
    long c0 = (long)std::ceil(first - 0.5), c1 = (long)std::floor(last - 0.5);
    if (c0 < 0) c0 = 0;
    if (c1 > columns - 1) c1 = columns - 1;
    double to_end = ty != 0 ? 1 / ty : 0, end_low = ty > 0 ? 0 : l, end_high = ty > 0 ? l : 0;
    if (across) {
        c0 = std::max(c0, band_low), c1 = std::min(c1, band_high - 1);
    } else if (slope != 0) {
        // The columns whose rows may reach the band, a column to spare each way.
        double a = (band_low - 1 - half - (y0 - 0.5)) / slope + x0 - 0.5;
        double b = (band_high + half - (y0 - 0.5)) / slope + x0 - 0.5;
        double from = std::floor(std::fmin(a, b)) - 1, to = std::ceil(std::fmax(a, b)) + 1;
        if (from > c0) c0 = from > c1 ? c1 + 1 : (long)from;
        if (to < c1) c1 = to < c0 ? c0 - 1 : (long)to;
    }
    for (long c = c0; c <= c1; c++) {
        // Each column's centre from the line's start, the same in whichever band counts it.
        double x = c + 0.5 - x0, centre = y0 - 0.5 + slope * x;
        double top = centre - half, bottom = centre + half;
        // The ends cut only the columns within half a pixel of them.
        if (std::fabs(x) < 1 || std::fabs(x - dx) < 1) {
            if (ty != 0) {
                top = std::fmax(top, (end_low - tx * x) * to_end + y0 - 0.5);
                bottom = std::fmin(bottom, (end_high - tx * x) * to_end + y0 - 0.5);
            } else if (tx * x < 0 || tx * x > l) {
                continue;
            }
        }
        // The rows from the first to the last centre inside, kept within the window (from -1
        // up, a value cut toward zero after a shift of one is its floor). A centre on the
        // line's side is the lower row's, or the left column's.
        top = std::fmax(top, -1.0), bottom = std::fmin(bottom, (double)rows);
        long r0 = (long)(top + 1) - 1, r1 = (long)(bottom + 1) - 1;
        if (!across) {
            r0++;
        } else {
            r0 += r0 < top;
            r1 -= r1 == bottom;
        }
        if (r0 < 0) r0 = 0;
        if (r1 > rows - 1) r1 = rows - 1;
        if (!across) r0 = std::max(r0, band_low), r1 = std::min(r1, band_high - 1);
        for (long r = r0; r <= r1; r++) {
            uint8_t &n = m.counts[(size_t)c * column_step + (size_t)r * row_step];
            if (n < 255) n++;
        }
    }
}

// Widens the rows the marks may touch to those from y0 to y1, kept within the window.
static void touch_rows(float y0, float y1) {
    mark_layer &m = layer;
    if (!(y1 >= 0 && y0 < m.height)) return;   // outside, or not a number
    m.low = std::min(m.low, y0 > 0 ? (int)y0 : 0);
    m.high = std::max(m.high, y1 < m.height - 1 ? (int)y1 + 1 : m.height);
}

void editor_marks_line(float x0, float y0, float x1, float y1) {
    if (x1 - x0 == 0 && y1 - y0 == 0) return;   // a quad without area
    layer.lines.insert(layer.lines.end(), {x0, y0, x1, y1});
    touch_rows(std::fmin(y0, y1) - 1, std::fmax(y0, y1) + 1);
}

void editor_marks_ring(float x, float y) {
    layer.rings.insert(layer.rings.end(), {x, y});
    float reach = std::ceil(EDITOR_RING_REACH * layer.unit) + 3;
    touch_rows(y - reach, y + reach);
}

// The ring pair's sprites for the layer's marker unit: each pixel the mean of 4 x 4 samples,
// the centre offset by a fraction of a pixel in steps of 1 / MARK_PHASES.
static void make_sprites() {
    mark_layer &m = layer;
    int reach = (int)std::ceil(EDITOR_RING_REACH * m.unit) + 1;
    m.origin = -reach;
    m.side = 2 * reach + 1;
    for (int py = 0; py < MARK_PHASES; py++)
        for (int px = 0; px < MARK_PHASES; px++) {
            std::vector<uint8_t> &la = m.sprites[py * MARK_PHASES + px].la;
            la.assign((size_t)m.side * m.side * 2, 0);
            for (int y = 0; y < m.side; y++)
                for (int x = 0; x < m.side; x++) {
                    float colour = 0, alpha = 0;
                    for (int sy = 0; sy < 4; sy++)
                        for (int sx = 0; sx < 4; sx++) {
                            float ox = m.origin + x + (sx + 0.5f) / 4 - (float)px / MARK_PHASES;
                            float oy = m.origin + y + (sy + 0.5f) / 4 - (float)py / MARK_PHASES;
                            float c, a;
                            editor_ring_sample(std::sqrt(ox * ox + oy * oy) / m.unit, &c, &a);
                            colour += c, alpha += a;
                        }
                    la[((size_t)y * m.side + x) * 2] = (uint8_t)std::lround(255 * colour / 16);
                    la[((size_t)y * m.side + x) * 2 + 1] = (uint8_t)std::lround(255 * alpha / 16);
                }
        }
}

static uint16_t coverage[256];   // the alpha of n quarter-alpha layers, the byte in both places

// The picture's rows from band_low up to band_high: the lines counted, their white at the alpha
// their count leaves, then each ring pair over it, in the order given.
static void compose_band(int band_low, int band_high) {
    mark_layer &m = layer;
    size_t row = (size_t)m.width;
    memset(m.counts.data() + band_low * row, 0, (band_high - band_low) * row);
    for (size_t k = 0; k + 3 < m.lines.size(); k += 4) {
        const float *l = &m.lines[k];
        if (std::fmax(l[1], l[3]) + 1 < band_low || std::fmin(l[1], l[3]) - 1 > band_high) continue;
        if (std::fabs(l[2] - l[0]) >= std::fabs(l[3] - l[1]))
            count_line(l[0], l[1], l[2], l[3], 0, band_low, band_high);
        else
            count_line(l[1], l[0], l[3], l[2], 1, band_low, band_high);
    }
    uint8_t *p = m.picture.data();
    for (size_t i = band_low * row; i < band_high * row; i++) memcpy(p + 2 * i, &coverage[m.counts[i]], 2);
    for (size_t k = 0; k + 1 < m.rings.size(); k += 2) {
        float fx = std::floor(m.rings[k]), fy = std::floor(m.rings[k + 1]);
        if (fx + m.origin > m.width || fy + m.origin > m.height || fx - m.origin < -1 || fy - m.origin < -1)
            continue;   // wholly outside the window
        int qx = (int)std::lround((m.rings[k] - fx) * MARK_PHASES), qy = (int)std::lround((m.rings[k + 1] - fy) * MARK_PHASES);
        long cx = (long)fx + qx / MARK_PHASES, cy = (long)fy + qy / MARK_PHASES;
        if (cy + m.origin + m.side <= band_low || cy + m.origin >= band_high) continue;   // another band's
        const uint8_t *s = m.sprites[(qy % MARK_PHASES) * MARK_PHASES + qx % MARK_PHASES].la.data();
        for (int y = 0; y < m.side; y++) {
            long py = cy + m.origin + y;
            if (py < band_low || py >= band_high) continue;
            for (int x = 0; x < m.side; x++) {
                long px = cx + m.origin + x;
                if (px < 0 || px >= m.width) continue;
                const uint8_t *src = s + ((size_t)y * m.side + x) * 2;
                if (!src[1]) continue;
                uint8_t *d = &m.picture[((size_t)py * m.width + px) * 2];
                int keep = 255 - src[1];
                d[0] = (uint8_t)(src[0] + (d[0] * keep + 127) / 255);
                d[1] = (uint8_t)(src[1] + (d[1] * keep + 127) / 255);
            }
        }
    }
}

// The picture's rows that may hold marks, in bands on threads of their own; the rows that held
// marks in the last picture and hold none now cleared, and added to the rows to send.
void editor_marks_compose() {
    mark_layer &m = layer;
    if (m.composed) return;
    m.composed = 1;
    if (m.shown_known && m.lines == m.shown_lines && m.rings == m.shown_rings) return;   // the picture holds them
    m.shown_lines = m.lines;
    m.shown_rings = m.rings;
    m.shown_known = 1;
    if (!coverage[1])
        for (int n = 0; n < 256; n++) coverage[n] = (uint16_t)(0x0101u * std::lround(255 * (1 - std::pow(0.75, n))));
    if (!m.rings.empty() && !m.side) make_sprites();
    int low = m.low, high = std::max(m.low, m.high);
    size_t row = (size_t)m.width * 2;
    if (m.shown_low < low) memset(m.picture.data() + m.shown_low * row, 0, (std::min(low, m.shown_high) - m.shown_low) * row);
    if (m.shown_high > high) {
        int from = std::max(high, m.shown_low);
        memset(m.picture.data() + from * row, 0, (m.shown_high - from) * row);
    }
    int bands = std::clamp((high - low) / MARK_BAND_ROWS, 1, MARK_BANDS);
    std::thread threads[MARK_BANDS];
    for (int b = 1; b < bands; b++) {
        int from = low + (high - low) * b / bands, to = low + (high - low) * (b + 1) / bands;
        try {
            threads[b] = std::thread(compose_band, from, to);
        } catch (const std::system_error &) {
            compose_band(from, to);   // no thread to spare: this one does it
        }
    }
    compose_band(low, low + (high - low) / bands);
    for (int b = 1; b < bands; b++)
        if (threads[b].joinable()) threads[b].join();
    int send_low = std::min(low, m.shown_low), send_high = std::max(high, m.shown_high);
    if (high <= low) send_low = m.shown_low, send_high = m.shown_high;
    if (send_high > send_low) {
        if (m.unsent_high > m.unsent_low)
            send_low = std::min(send_low, m.unsent_low), send_high = std::max(send_high, m.unsent_high);
        m.unsent_low = send_low, m.unsent_high = send_high;
    }
    m.shown_low = low, m.shown_high = high;
}

void editor_marks_draw(float left, float top, float right, float bottom) {
    mark_layer &m = layer;
    if (!m.width || !m.height) return;
    editor_marks_compose();
    m.composed = 0;
    int send_low = m.unsent_low, send_high = m.unsent_high;
    m.unsent_low = m.unsent_high = 0;
    if (!m.texture || m.texture_width != m.width || m.texture_height != m.height) {
        editor_marks_free_texture();
        glGenTextures(1, &m.texture);
        glBindTexture(GL_TEXTURE_2D, m.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE8_ALPHA8, m.width, m.height, 0, GL_LUMINANCE_ALPHA,
                     GL_UNSIGNED_BYTE, nullptr);
        m.texture_width = m.width, m.texture_height = m.height;
        m.texture_bytes = (uint32_t)((size_t)m.width * m.height * 2);
        texture_memory_bytes += m.texture_bytes;
        send_low = 0, send_high = m.height;   // a new texture holds nothing yet
    }
    glBindTexture(GL_TEXTURE_2D, m.texture);
    if (send_high > send_low) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, send_low, m.width, send_high - send_low, GL_LUMINANCE_ALPHA,
                        GL_UNSIGNED_BYTE, m.picture.data() + (size_t)send_low * m.width * 2);
    }
    // Premultiplied: the picture over the view as the marks one by one would have left it.
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);   // the pixels without a mark left alone
    glAlphaFunc(GL_GREATER, 0);
    // The marks lie over everything: the depth they would leave is nobody's.
    GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(left, 0, top);
    glTexCoord2f(1, 0);
    glVertex3f(right, 0, top);
    glTexCoord2f(1, 1);
    glVertex3f(right, 0, bottom);
    glTexCoord2f(0, 1);
    glVertex3f(left, 0, bottom);
    glEnd();
    if (depth) glEnable(GL_DEPTH_TEST);
    glDisable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void editor_marks_free_texture() {
    mark_layer &m = layer;
    if (m.texture) {
        glDeleteTextures(1, &m.texture);
        texture_memory_bytes -= m.texture_bytes;
    }
    m.texture = 0;
    m.texture_width = m.texture_height = 0;
    m.texture_bytes = 0;
}

void editor_marks_free() {
    editor_marks_free_texture();
    layer = mark_layer{};
}
